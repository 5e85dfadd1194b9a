// What the GUI benchmarks compare against, measured in the same run: the time another
// program's clipboard transfer of the same text takes (an `xclip` owner read by `xclip -o`),
// and a private X server for it when the benchmark was started without one.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Without a display, the benchmark runs itself again inside a private X session (Xvfb, no
// window manager), which also stops every clipboard server it started.
inline void NeedDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY"))
        return;
    std::vector<char*> args{const_cast<char*>(HUSHPAD_X_SESSION), const_cast<char*>("--no-wm"),
                            const_cast<char*>("--timeout"), const_cast<char*>("3000"),
                            const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(HUSHPAD_X_SESSION, args.data());
    std::perror(HUSHPAD_X_SESSION);
    std::exit(1);
}

// An `xclip` that owns the clipboard with this text until it goes.
class XclipOwner {
public:
    explicit XclipOwner(const std::string& text) {
        // xclip reads the text from a file, all of it before it takes the clipboard.
        QTemporaryFile file;
        file.open();
        file.write(text.data(), qint64(text.size()));
        file.flush();
        // -quiet keeps it in the foreground, so that it is this object's to stop.
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start("xclip", {"-quiet", "-selection", "clipboard", "-i", file.fileName()});
        m_process.waitForStarted();
        // Owned once a reader gets the whole text.
        for (int tries = 0; tries < 500 && ReadBack() != text.size(); ++tries)
            usleep(10000);
    }
    ~XclipOwner() {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }

    // The bytes `xclip -o` reads from the clipboard now; 0 when it read nothing in time (a
    // reader can hang on a loaded machine, and the caller tries again).
    static std::size_t ReadBack() {
        QProcess reader;
        reader.start("xclip", {"-selection", "clipboard", "-o"});
        if (!FinishedInTime(reader))
            return 0;
        return std::size_t(reader.readAllStandardOutput().size());
    }

    // The fastest of some `xclip -o` transfers of the clipboard to a reader that drops it.
    static double TransferMilliseconds(int runs) {
        double best = 1e300;
        for (int i = 0; i < runs; ++i) {
            QProcess reader;
            reader.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            reader.start("xclip", {"-selection", "clipboard", "-o"});
            if (!FinishedInTime(reader)) {
                std::fprintf(stderr, "xclip -o hung; that transfer is left out\n");
                continue;
            }
            best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        }
        return best;
    }

private:
    // Whether a reader ended within 30 s; one that did not is killed.
    static bool FinishedInTime(QProcess& reader) {
        if (reader.waitForFinished(30000))
            return true;
        reader.kill();
        reader.waitForFinished(2000);
        return false;
    }

    QProcess m_process;
};

// The floor for a text: its transfer from one program to another through the clipboard.
inline double ClipboardFloorMilliseconds(const std::string& text) {
    XclipOwner owner(text);
    return XclipOwner::TransferMilliseconds(5);
}

// "1.23x (goal <= 5x)", and whether the goal is met.
inline void PrintGoal(const char* what, double value, double floor, double goal,
                      const char* unit = "ms") {
    const double ratio = floor > 0 ? value / floor : 0;
    std::printf("  %-44s %9.1f %s / %8.1f %s = %6.2fx  goal <= %.1fx  %s\n", what, value, unit,
                floor, unit, ratio, goal, ratio <= goal ? "met" : "NOT MET");
    std::fflush(stdout);
}
