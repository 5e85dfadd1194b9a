// Start-up as a user meets it: from exec until the program's window is mapped on the X
// server, for Hushpad against a bare Qt Widgets window (the floor) in the same run, with an
// empty clipboard, and, for reference, against a plain Qt window with the same controls that
// measures its font before it is shown (measured_window.cpp); and with large texts another program
// (xclip) holds on the clipboard, also until the program goes idle (the text arrives after the
// map). The map is seen as the server's MapNotify, not by polling a tool. Prints the figures;
// nothing fails on time.
//
//   startup_bench [--quick] [RUNS]   RUNS starts of each program with an empty clipboard
//                                    (default 30: on a shared machine a few ms of another's
//                                    work shift ten starts' median), three with each text;
//                                    --quick leaves out the 50 MB clipboard
//
// Without a DISPLAY it runs itself in a private X session; without a session bus it starts
// one of its own, so both programs meet the desktop services a session has.
#include "bench/gui/bench_text.h"
#include "bench/gui/floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Figures {
    double best = 0;
    double median = 0;
};

Figures Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// The processor time the process has used so far, in clock ticks.
long long CpuTicks(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    fields >> utime >> stime;
    return utime + stime;
}

struct Start {
    double mapped = -1;  // exec until one of its windows is mapped (ms)
    double settled = -1; // exec until it last used the processor before going idle (ms)
};

// One start of the program, until one of its windows is mapped and, with settle, until it
// has used no processor time for a while (a start-up that goes on after the map, such as a
// paste that comes in afterwards). The program is ended afterwards.
Start TimeStart(const QString& program, double allowedMs, bool settle) {
    Start start;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return start;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // A window of the program's is a child of the root (no window manager reparents it).
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_get_input_focus_reply_t* sync =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    std::free(sync);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, {});
    double& mapped = start.mapped;
    pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (mapped < 0 && double(timer.elapsed()) < allowedMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && mapped < 0) {
                mapped = double(timer.nsecsElapsed()) / 1e6;
            }
            std::free(event);
        }
        if (mapped < 0)
            poll(&watch, 1, 2);
    }
    if (mapped < 0)
        std::fprintf(stderr, "startup_bench: no window of %s was mapped (exit status %d, %s)\n",
                     qPrintable(program), child.exitCode(),
                     child.state() == QProcess::NotRunning ? "ended" : "running");
    xcb_disconnect(connection);
    if (settle && mapped >= 0) {
        // The ticks are coarse (10 ms): the end is the first poll that saw the last tick. A
        // second without any is idle (a read from the clipboard gives up after two).
        constexpr double IDLE_MS = 1000;
        long long ticks = CpuTicks(child.processId());
        double changed = double(timer.nsecsElapsed()) / 1e6;
        while (double(timer.elapsed()) < allowedMs) {
            usleep(2000);
            const double now = double(timer.nsecsElapsed()) / 1e6;
            const long long seen = CpuTicks(child.processId());
            if (seen != ticks) {
                ticks = seen;
                changed = now;
            } else if (now - changed > IDLE_MS) {
                break;
            }
        }
        start.settled = changed;
    }
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(2000);
    }
    return start;
}

// A private session bus, when the benchmark has none.
class SessionBus {
public:
    SessionBus() {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            return;
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(5000))
            return;
        const QByteArray address = m_daemon.readLine().trimmed();
        setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
    }
    ~SessionBus() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(2000);
        }
    }

private:
    QProcess m_daemon;
};

} // namespace

int main(int argc, char** argv) {
    NeedDisplay(argc, argv);
    QCoreApplication app(argc, argv);
    bool quick = false;
    int runs = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }

    // Fresh settings without the first start's Quick Help, and a runtime folder of its own.
    QTemporaryDir home;
    const std::string config = home.filePath("config").toStdString();
    const std::string runtime = home.filePath("runtime").toStdString();
    std::filesystem::create_directories(config + "/Tallowmere");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::ofstream(config + "/Tallowmere/Hushpad.reg")
        << "[Settings]\n\"ShowQHelp\"=dword:00000000\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    SessionBus bus;

    const QString bare = QStringLiteral(HUSHPAD_BENCH_BIN "/bare_window");
    const QString measured = QStringLiteral(HUSHPAD_BENCH_BIN "/measured_window");
    const QString hushpad = QStringLiteral(HUSHPAD_BIN "/hushpad");

    std::printf("Exec until the window is mapped, %d starts each, fastest/median (ms)\n", runs);
    std::vector<double> bareTimes;
    std::vector<double> measuredTimes;
    std::vector<double> ownTimes;
    // Taken in turns, so that a busy moment of the machine meets each alike.
    for (int run = 0; run < runs + 1; ++run) {
        const double floorMs = TimeStart(bare, 10000, false).mapped;
        const double measuredMs = TimeStart(measured, 10000, false).mapped;
        const double ownMs = TimeStart(hushpad, 10000, false).mapped;
        // The first start of each fills the file cache and is not counted.
        if (run == 0)
            continue;
        if (floorMs > 0)
            bareTimes.push_back(floorMs);
        if (measuredMs > 0)
            measuredTimes.push_back(measuredMs);
        if (ownMs > 0)
            ownTimes.push_back(ownMs);
    }
    if (bareTimes.empty() || measuredTimes.empty() || ownTimes.empty()) {
        std::printf("no window was mapped\n");
        return 1;
    }
    const Figures floor = Summary(bareTimes);
    const Figures reference = Summary(measuredTimes);
    const Figures own = Summary(ownTimes);
    std::printf("  %-34s %8.1f %8.1f\n", "bare Qt Widgets window", floor.best, floor.median);
    std::printf("  %-34s %8.1f %8.1f\n", "Qt window measuring its font first", reference.best,
                reference.median);
    std::printf("  %-34s %8.1f %8.1f\n", "Hushpad, empty clipboard", own.best, own.median);

    struct Case {
        std::size_t megabytes;
        Shape shape;
    };
    std::vector<Case> cases{{10, Shape::Lines}, {10, Shape::Line}};
    if (!quick) {
        cases.push_back({50, Shape::Lines});
        cases.push_back({50, Shape::Line});
    }
    std::vector<double> withText;
    for (const Case& c : cases) {
        const std::string text = MakeText(c.megabytes << 20, c.shape);
        XclipOwner owner(text);
        const double transfer = XclipOwner::TransferMilliseconds(3);
        std::vector<double> maps;
        std::vector<double> ends;
        for (int run = 0; run < std::min(runs, 3); ++run) {
            const Start start = TimeStart(hushpad, 120000, true);
            if (start.mapped >= 0) {
                maps.push_back(start.mapped);
                ends.push_back(start.settled);
            }
        }
        if (maps.empty()) {
            std::printf("no window was mapped\n");
            return 1;
        }
        const Figures map = Summary(maps);
        const Figures end = Summary(ends);
        withText.push_back(end.best);
        std::printf("  Hushpad, %2zu MB %-8s on the clipboard: mapped %6.1f %6.1f, idle after "
                    "%7.1f %7.1f  (xclip -o %.1f)\n",
                    c.megabytes, c.shape == Shape::Line ? "one line" : "of lines", map.best,
                    map.median, end.best, end.median, transfer);
        std::fflush(stdout);
    }

    std::printf("\nGoals (each against its floor from this run)\n");
    PrintGoal("empty clipboard, median: Hushpad / bare window", own.median, floor.median, 1.2);
    PrintGoal("empty clipboard, fastest: Hushpad / bare window", own.best, floor.best, 1.2);
    PrintGoal("10 MB until idle: one line / lines", withText[1], withText[0], 1.5);
    std::printf("  for reference, Hushpad / a Qt window measuring its font first: fastest %.2fx, "
                "median %.2fx\n",
                own.best / reference.best, own.median / reference.median);
    if (!quick) {
        PrintGoal("50 MB until idle: one line / lines", withText[3], withText[2], 1.5);
        PrintGoal("50 MB one line until idle / 2 s", withText[3], 2000, 1);
    }
    return 0;
}
