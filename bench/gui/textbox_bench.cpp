// The text box with large texts, in a shown window: one long line against many short lines
// of the same size, Encrypt! with both auto boxes on, start-up with a large clipboard, the
// peak memory of each, keys and wheel steps with a large text in the box, and what the undo
// history keeps of large replaces. Each goal is
// printed as a ratio to its floor measured in the same run: another program's clipboard
// transfer of the same text (`xclip` to `xclip -o`), the empty window's own memory, one frame.
// Prints the figures; nothing here fails on time.
//
//   textbox_bench                 the whole table (peak memory runs in child processes)
//   textbox_bench --quick         10 MB only (and the 1 MB word)
//   textbox_bench [--quick] --only PART[,PART...]  parts of the table: floor, set (set+get
//                                 and Encrypt!), start (start-up and peak memory), keys,
//                                 undo (the history's bytes after large replaces)
//   textbox_bench --child BYTES   one start-up plus Encrypt! with a text of BYTES on the
//                                 clipboard; prints the start-up's ms and the peak resident MB
//   textbox_bench --screenshots DIR  pictures of the box with a long line, unwrapped and
//                                 wrapped, with a selection; with characters above U+00FF
//                                 typed into a Latin-1 text; with text dragged over it; with
//                                 rows that mix Latin, CJK and emoji
//
// The window runs on Qt's offscreen platform; the floor needs an X server, which the
// benchmark starts for itself (tests/e2e/x-session) when there is no DISPLAY.
#include "app/hushpad_app.h"
#include "bench/gui/bench_text.h"
#include "bench/gui/floor.h"
#include "platform/clipboard/backend.h"
#include "platform/controls/text_view.h"
#include "platform/resources.h"
#include "platform/testing/testing.h"
#include "res/resource.h"
#include "res/resources.h"
#include "ui/hushpad_dlg.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

double Milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The process's own high-water mark (getrusage's would carry over the forking parent's), or
// what it holds now.
double StatusMegabytes(const char* field = "VmHWM:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
    return 0;
}

double PeakMegabytes() {
    return StatusMegabytes();
}

class Bench {
public:
    Bench() {
        m_config = (std::filesystem::temp_directory_path() / "hushpad-bench-XXXXXX").string();
        if (!mkdtemp(m_config.data()))
            std::exit(1);
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        // The start-up Quick Help would wait for an answer.
        std::filesystem::create_directories(m_config + "/Tallowmere");
        std::ofstream(m_config + "/Tallowmere/Hushpad.reg")
            << "[Settings]\n\"ShowQHelp\"=dword:00000000\n";
        AfxSetResourceTable(HushpadResources());
        LoadString(AFX_IDS_APP_TITLE, theApp.m_pszAppName);
        theApp.InitApplication();
    }
    ~Bench() {
        Close();
        std::filesystem::remove_all(m_config);
    }

    // Start-up as the user meets it: the window built (with the default Auto Paste and Auto
    // Copy it pastes and copies the clipboard), shown, the text that was on the clipboard
    // arrived and pasted, and painted.
    double Start() {
        Close();
        return Milliseconds([&] {
            m_window = new CHushpadDlg;
            m_window->ShowWindow(SW_SHOW);
            bool arrived = false;
            layer::clipboard::AfterCopyArrives([&] { arrived = true; });
            while (!arrived)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Paint();
        });
    }

    // What the text box holds, in bytes.
    std::size_t BoxBytes() const {
        CString text;
        m_window->m_editText.GetWindowText(text);
        return std::size_t(text.GetLength());
    }

    void Close() {
        if (m_window)
            m_window->DestroyWindow();
        m_window = nullptr;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Until the text box has been painted with what it holds now.
    void Paint() {
        QCoreApplication::processEvents();
        Edit()->viewport()->repaint();
    }

    double SetShowGet(const std::string& text) {
        CString readBack;
        return Milliseconds([&] {
            m_window->m_editText.SetWindowText(text);
            Paint();
            m_window->m_editText.GetWindowText(readBack);
        });
    }

    // Encrypt! on what the text box holds, until the result is painted.
    double Encrypt() {
        auto* button =
            qobject_cast<QAbstractButton*>(AfxWidgetOf(m_window->GetDlgItem(IDC_ENCRYPT)->m_hWnd));
        return Milliseconds([&] {
            button->click();
            Paint();
        });
    }

    // The text box as it is drawn, into a PNG file.
    void SaveBox(const QString& file, int selectFrom, int selectTo) {
        m_window->m_editText.SetSel(selectFrom, selectTo);
        Paint();
        const QPixmap picture = Edit()->grab();
        picture.save(file + ".png");
        // Three times as large, to look at the glyphs, the caret and the selection's edges.
        picture.copy(0, 0, picture.width() / 2, picture.height() / 2)
            .scaled(picture.size() * 3 / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(file + "-zoomed.png");
    }

    void PlaceCaret(int at) { m_window->m_editText.SetSel(at, at); }

    // Text of another program's dragged over the box, held at a point of its first line.
    void DragOver(const QString& text, int x) {
        const QPoint point(x, Edit()->fontMetrics().height() / 2 + 2);
        m_dragged.setText(text);
        QDragEnterEvent enter(point, Qt::CopyAction, &m_dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit()->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &m_dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit()->viewport(), &move);
    }
    void DragLeave() {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(Edit()->viewport(), &leave);
    }

    void ClickWordWrap() {
        qobject_cast<QAbstractButton*>(AfxWidgetOf(m_window->GetDlgItem(IDC_WORDWRAP)->m_hWnd))
            ->click();
        Paint();
    }

    void SetText(const std::string& text) {
        m_window->m_editText.SetWindowText(text);
        Paint();
    }

    // One key pressed and released in the text box, until painted.
    double Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
        return Milliseconds([&] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            QCoreApplication::sendEvent(Edit(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
            QCoreApplication::sendEvent(Edit(), &release);
            Paint();
        });
    }

    // One step of the mouse wheel over the text box, until painted.
    double Wheel(int steps) {
        return Milliseconds([&] {
            QWidget* viewport = Edit()->viewport();
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, -120 * steps}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            Paint();
        });
    }

    const layer::UndoHistory& History() const { return dynamic_cast<TextView*>(Edit())->History(); }

private:
    QAbstractScrollArea* Edit() const {
        return qobject_cast<QAbstractScrollArea*>(AfxWidgetOf(m_window->m_editText.m_hWnd));
    }

    std::string m_config;
    CHushpadDlg* m_window = nullptr;
    QMimeData m_dragged;
};

// Pictures of the box with a long line, unwrapped and wrapped, with a selection, and with
// right-to-left and combining text, to look at.
int Screenshots(const QString& folder) {
    Bench bench;
    bench.Start();
    std::string text =
        "Right-to-left \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d and "
        "combining e\xcc\x81 a\xcc\x88 o\xcc\x83, "
        "\xd8\xa7\xd9\x84\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\r\n";
    text += MakeText(2 << 20, Shape::Line);
    text += "\r\nthe last line";
    bench.SetText(text);
    bench.SaveBox(folder + "/unwrapped", 5, 40);
    bench.ClickWordWrap();
    bench.SetText(text);
    bench.SaveBox(folder + "/wrapped", 30, 200);
    // Characters above U+00FF typed into a text of one byte a character, which holds them aside.
    bench.ClickWordWrap();
    bench.SetText("Latin-1 only: caf\xc3\xa9, na\xc3\xafve, \xc3\xa5\xc3\xa6\xc3\xb8\r\n" +
                  MakeText(2 << 20, Shape::Line));
    bench.PlaceCaret(14);
    for (const QString& typed : {QStringLiteral("\u20ac "), QStringLiteral("\u4e2d\u6587 "),
                                 QStringLiteral("\U0001F600 "), QStringLiteral("\u05e9\u05dc ")})
        bench.Key(Qt::Key_unknown, Qt::NoModifier, typed);
    bench.SaveBox(folder + "/held-aside", 0, 0);
    // Text dragged over the box: the mark where it would go, beside the caret.
    bench.DragOver(QStringLiteral("dropped"), 60);
    bench.SaveBox(folder + "/drop-mark", 5, 5);
    bench.DragLeave();
    // Rows that mix scripts, each as high as the fonts its text takes: CJK and emoji between
    // Latin rows, with a selection across them; then a line too long to lay out whole, with
    // CJK at its start, which keeps its height and baseline whatever part is in view.
    const std::string mixed =
        "Latin only, the font's own row\r\n"
        "CJK \xe4\xb8\xad\xe6\x96\x87 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e "
        "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 in a Latin row\r\n"
        "Emoji \xf0\x9f\x98\x80 \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d"
        "\xf0\x9f\x91\xa7 \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd "
        "in a row\r\n"
        "\xe4\xb8\xad\xe6\x96\x87 and \xf0\x9f\x98\x80 together, gjpqy below\r\n"
        "Latin again, gjpqy below\r\n";
    bench.SetText(mixed + "the last row");
    bench.SaveBox(folder + "/mixed-scripts", 4, 120);
    bench.ClickWordWrap();
    bench.SetText(mixed + "the last row");
    bench.SaveBox(folder + "/mixed-scripts-wrapped", 4, 120);
    bench.ClickWordWrap();
    bench.SetText("\xe4\xb8\xad\xe6\x96\x87 at the start of a long line " +
                  MakeText(64 << 10, Shape::Line) + "\r\n" + mixed);
    bench.SaveBox(folder + "/mixed-scripts-long-line", 0, 0);
    return 0;
}

// In a process of its own, with the text on the clipboard (another program's, see ChildRun):
// start-up, and after it Encrypt!. Prints the start-up's time (ms) and the peak resident size
// (MB); fails when the text did not arrive in the box.
int ChildRun(std::size_t expected) {
    Bench bench;
    const double start = bench.Start();
    bench.Encrypt();
    // Before the check, which reads the box's text into a copy of its own.
    const double peak = PeakMegabytes();
    // Encrypt! keeps the text's length.
    const std::size_t inBox = bench.BoxBytes();
    if (inBox != expected) {
        std::fprintf(stderr, "the box holds %zu bytes after start-up and Encrypt!, not %zu\n",
                     inBox, expected);
        return 1;
    }
    bench.Close();
    std::printf("%.1f %.0f\n", start, peak);
    return 0;
}

const char* Name(Shape shape) {
    return shape == Shape::Line ? "one line" : "lines";
}

struct ChildFigures {
    double startMs = 0;
    double peakMegabytes = 0;
};

// Start-up with the text on the clipboard, owned by another program (xclip), then Encrypt!,
// in a process of its own: the start-up's time and the peak resident size; nothing when the
// run failed (it says so).
std::optional<ChildFigures> ChildRun(std::size_t megabytes, Shape shape) {
    const std::string text = megabytes ? MakeText(megabytes << 20, shape) : std::string();
    // The empty window's run too takes xclip's copy, of nothing: the clipboard may still hold
    // what an earlier part of this benchmark copied, which the window would paste.
    const XclipOwner owner(text);
    QProcess child;
    // The clipboard's line breaks are LF: each reads back from the box as CR LF.
    const auto lineFeeds = std::size_t(std::count(text.begin(), text.end(), '\n'));
    QStringList arguments{"--child", QString::number(text.size() + lineFeeds)};
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || figures.size() != 2) {
        std::fprintf(stderr, "the child run of %zu MB %s failed\n", megabytes, Name(shape));
        return std::nullopt;
    }
    return ChildFigures{figures[0].toDouble(), figures[1].toDouble()};
}

// Keys and wheel steps with this text in the box: the slowest step, until painted (ms).
double SlowestStep(const std::string& text, bool wrap) {
    Bench bench;
    bench.Start();
    if (wrap)
        bench.ClickWordWrap();
    bench.SetText(text);
    struct Step {
        const char* name;
        std::function<double()> run;
    };
    const std::vector<Step> steps{
        {"type a letter", [&] { return bench.Key(Qt::Key_A, Qt::NoModifier, "a"); }},
        {"type another", [&] { return bench.Key(Qt::Key_B, Qt::NoModifier, "b"); }},
        {"Backspace", [&] { return bench.Key(Qt::Key_Backspace); }},
        {"Right", [&] { return bench.Key(Qt::Key_Right); }},
        {"Down", [&] { return bench.Key(Qt::Key_Down); }},
        {"End", [&] { return bench.Key(Qt::Key_End); }},
        {"Home", [&] { return bench.Key(Qt::Key_Home); }},
        {"Page Down", [&] { return bench.Key(Qt::Key_PageDown); }},
        {"Shift+Page Down", [&] { return bench.Key(Qt::Key_PageDown, Qt::ShiftModifier); }},
        {"wheel down", [&] { return bench.Wheel(1); }},
        {"wheel up", [&] { return bench.Wheel(-1); }},
        {"Ctrl+End", [&] { return bench.Key(Qt::Key_End, Qt::ControlModifier); }},
        {"type at the end", [&] { return bench.Key(Qt::Key_C, Qt::NoModifier, "c"); }},
        {"Ctrl+Z", [&] { return bench.Key(Qt::Key_Z, Qt::ControlModifier); }},
        {"Ctrl+Shift+Z",
         [&] { return bench.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Ctrl+Home", [&] { return bench.Key(Qt::Key_Home, Qt::ControlModifier); }},
        // Last: in a text held one byte a character, the first character above U+00FF widens
        // the whole store to UTF-16.
        {"type a euro sign",
         [&] { return bench.Key(Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC))); }},
    };
    double slowest = 0;
    const char* which = "";
    std::string each;
    for (const Step& step : steps) {
        const double ms = step.run();
        char figure[64];
        std::snprintf(figure, sizeof figure, "%s%s %.1f", each.empty() ? "" : ", ", step.name, ms);
        each += figure;
        if (ms > slowest) {
            slowest = ms;
            which = step.name;
        }
    }
    std::printf("      each (ms): %s\n      slowest step: %s, %.1f ms\n", each.c_str(), which,
                slowest);
    return slowest;
}

// What the undo history keeps of large replaces, with this text: Encrypt! (which keeps the text
// before it), its undo and redo, a second Encrypt!, then two texts of UTF-16 units set (the
// second a step larger than the history's bound alone) and a letter typed after them. Each with
// its time until painted, the history's steps and bytes, and what the process holds.
void UndoFigures(const std::string& text) {
    Bench bench;
    bench.Start();
    std::string wide = text;
    for (std::size_t at = 500; at + 3 < wide.size(); at += 1000)
        wide.replace(at, 3, "\xe2\x82\xac");
    std::string wider = wide;
    wider[0] = 'x';
    struct Step {
        const char* name;
        std::function<double()> run;
    };
    const std::vector<Step> steps{
        {"set the text", [&] { return Milliseconds([&] { bench.SetText(text); }); }},
        {"Encrypt!", [&] { return bench.Encrypt(); }},
        {"Ctrl+Z", [&] { return bench.Key(Qt::Key_Z, Qt::ControlModifier); }},
        {"Ctrl+Shift+Z",
         [&] { return bench.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Encrypt! again", [&] { return bench.Encrypt(); }},
        {"set it in UTF-16", [&] { return Milliseconds([&] { bench.SetText(wide); }); }},
        {"set another in UTF-16", [&] { return Milliseconds([&] { bench.SetText(wider); }); }},
        {"type a letter", [&] { return bench.Key(Qt::Key_A, Qt::NoModifier, "a"); }},
    };
    std::printf("  %-22s %8s %6s %10s %10s\n", "", "ms", "steps", "kept (MB)", "held (MB)");
    for (const Step& step : steps) {
        const double ms = step.run();
        const layer::UndoHistory& history = bench.History();
        std::printf("  %-22s %8.1f %6zu %10.1f %10.0f\n", step.name, ms, history.StepCount(),
                    double(history.Bytes()) / (1 << 20), StatusMegabytes("VmRSS:"));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    NeedDisplay(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return ChildRun(std::strtoul(argv[2], nullptr, 10));

    if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0)
        return Screenshots(argv[2]);

    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
    }
    // Parts by name, several with commas between.
    auto part = [&](const char* name) {
        return only.empty() ||
               ("," + only + ",").find("," + std::string(name) + ",") != std::string::npos;
    };
    const std::vector<std::size_t> tableSizes =
        quick ? std::vector<std::size_t>{10} : std::vector<std::size_t>{10, 20};
    const std::size_t bigSize = quick ? 10 : 50;
    const std::vector<std::size_t> peakSizes =
        quick ? std::vector<std::size_t>{10} : std::vector<std::size_t>{10, 50};
    constexpr int RUNS = 3;
    constexpr double FRAME_MS = 16;
    std::map<std::string, double> figure;
    auto key = [](const char* what, std::size_t megabytes, Shape shape) {
        return std::string(what) + " " + std::to_string(megabytes) + " " + Name(shape);
    };

    if (part("floor"))
        std::printf("Floor: xclip -> xclip -o of the same text, fastest of 5 (ms)\n");
    for (std::size_t megabytes :
         part("floor") ? std::vector<std::size_t>{10, bigSize} : std::vector<std::size_t>{}) {
        for (Shape shape : {Shape::Lines, Shape::Line}) {
            if (figure.count(key("floor", megabytes, shape)))
                continue;
            const double floor = ClipboardFloorMilliseconds(MakeText(megabytes << 20, shape));
            figure[key("floor", megabytes, shape)] = floor;
            std::printf("%3zu MB %-9s %10.1f\n", megabytes, Name(shape), floor);
            std::fflush(stdout);
        }
    }

    if (part("set")) {
        std::printf("\nShown window, fastest of %d, times in ms (set+get: SetWindowText, paint, "
                    "GetWindowText; Encrypt!: with Auto Paste and Auto Copy, until painted)\n",
                    RUNS);
        std::printf("%-6s %-9s %10s %10s\n", "text", "shape", "set+get", "Encrypt!");
        {
            Bench bench;
            bench.Start();
            for (std::size_t megabytes : tableSizes) {
                for (Shape shape : {Shape::Lines, Shape::Line}) {
                    const std::string text = MakeText(megabytes << 20, shape);
                    double setGet = 1e300;
                    double encrypt = 1e300;
                    for (int run = 0; run < RUNS; ++run) {
                        bench.SetText("");
                        setGet = std::min(setGet, bench.SetShowGet(text));
                        encrypt = std::min(encrypt, bench.Encrypt());
                    }
                    figure[key("set", megabytes, shape)] = setGet;
                    figure[key("encrypt", megabytes, shape)] = encrypt;
                    std::printf("%3zu MB %-9s %10.0f %10.0f\n", megabytes, Name(shape), setGet,
                                encrypt);
                    std::fflush(stdout);
                }
            }
        }

        std::printf("\nWord Wrap on, one word of 1 MB without a space: set+get (ms)\n");
        {
            Bench bench;
            bench.Start();
            bench.ClickWordWrap();
            std::printf("  1 MB %-9s %10.0f\n", "word",
                        bench.SetShowGet(std::string(1u << 20, 'w')));
            std::fflush(stdout);
        }
    }

    if (part("start"))
        std::printf(
            "\nIn a process of its own each, with the text on the clipboard (xclip's): "
            "start-up until the text is pasted and painted (ms), and the peak resident size "
            "of start-up plus Encrypt! (MB)\n");
    // The empty window's own peak, which the peaks with a text are measured beside.
    std::optional<double> emptyPeak;
    if (part("start")) {
        if (const std::optional<ChildFigures> empty = ChildRun(0, Shape::Lines))
            emptyPeak = empty->peakMegabytes;
        std::printf("  empty  %-9s %10s %10.0f\n", "window", "", emptyPeak.value_or(0));
    }
    for (std::size_t megabytes : part("start") ? peakSizes : std::vector<std::size_t>{}) {
        for (Shape shape : {Shape::Lines, Shape::Line}) {
            // The fastest and smallest of the runs that worked; none leaves the figures out.
            double start = 1e300;
            double peak = 1e300;
            for (int run = 0; run < (megabytes > 10 ? 1 : RUNS); ++run) {
                if (const std::optional<ChildFigures> child = ChildRun(megabytes, shape)) {
                    start = std::min(start, child->startMs);
                    peak = std::min(peak, child->peakMegabytes);
                }
            }
            if (start == 1e300) {
                std::printf("%3zu MB %-9s no run worked\n", megabytes, Name(shape));
                continue;
            }
            figure[key("start", megabytes, shape)] = start;
            figure[key("peak", megabytes, shape)] = peak;
            std::printf("%3zu MB %-9s %10.0f %10.0f  (%.1fx the text)\n", megabytes, Name(shape),
                        start, peak, peak / static_cast<double>(megabytes));
            std::fflush(stdout);
        }
    }

    if (part("keys"))
        std::printf("\nKeys and wheel steps with %zu MB in the box, each until painted\n", bigSize);
    for (Shape shape :
         part("keys") ? std::vector<Shape>{Shape::Lines, Shape::Line} : std::vector<Shape>{}) {
        for (bool wrap : {false, true}) {
            std::printf("  %s, Word Wrap %s\n", Name(shape), wrap ? "on" : "off");
            std::fflush(stdout);
            const double slowest = SlowestStep(MakeText(bigSize << 20, shape), wrap);
            figure[key(wrap ? "step wrap" : "step", bigSize, shape)] = slowest;
        }
    }
    // Lines with a character above U+00FF now and then (a euro sign every 1000 bytes): the box
    // holds them in UTF-16, twice the bytes to move.
    for (bool wrap : part("keys") ? std::vector<bool>{false, true} : std::vector<bool>{}) {
        std::printf("  lines in UTF-16, Word Wrap %s\n", wrap ? "on" : "off");
        std::fflush(stdout);
        std::string text = MakeText(bigSize << 20, Shape::Lines);
        for (std::size_t at = 500; at + 3 < text.size(); at += 1000)
            text.replace(at, 3, "\xe2\x82\xac");
        figure[wrap ? "wide step wrap" : "wide step"] = SlowestStep(text, wrap);
    }

    if (part("undo")) {
        std::printf("\nThe undo history with %zu MB in the box (at most %zu steps and %zu MB; a "
                    "step larger alone is kept while it is the newest)\n",
                    bigSize, layer::UndoHistory::MOST_STEPS, layer::UndoHistory::MOST_BYTES >> 20);
        UndoFigures(MakeText(bigSize << 20, Shape::Lines));
    }

    std::printf("\nGoals (each against its floor from this run)\n");
    // Only those of the parts measured.
    auto PrintGoal = [&](const char* what, double value, double floor, double goal,
                         const char* unit = "ms") {
        if (value > 0 && floor > 0)
            ::PrintGoal(what, value, floor, goal, unit);
    };
    for (Shape shape : {Shape::Lines, Shape::Line}) {
        const std::string name = std::string("Encrypt! 10 MB ") + Name(shape) + " / xclip";
        PrintGoal(name.c_str(), figure[key("encrypt", 10, shape)], figure[key("floor", 10, shape)],
                  5);
    }
    PrintGoal("set+get 10 MB: one line / lines", figure[key("set", 10, Shape::Line)],
              figure[key("set", 10, Shape::Lines)], 1.5);
    PrintGoal("Encrypt! 10 MB: one line / lines", figure[key("encrypt", 10, Shape::Line)],
              figure[key("encrypt", 10, Shape::Lines)], 1.5);
    PrintGoal("start-up 10 MB: one line / lines", figure[key("start", 10, Shape::Line)],
              figure[key("start", 10, Shape::Lines)], 1.5);
    for (Shape shape : {Shape::Lines, Shape::Line}) {
        // The text's own share of the peak, in multiples of the text, beside the empty window's.
        const std::string name =
            std::string("peak 10 MB ") + Name(shape) + " - empty window, / text";
        if (figure.count(key("peak", 10, shape)) && emptyPeak)
            PrintGoal(name.c_str(), figure[key("peak", 10, shape)] - *emptyPeak, 10, 4, "MB");
    }
    {
        const std::string name =
            "start-up " + std::to_string(bigSize) + " MB one line / 2 s (xclip " +
            std::to_string(int(figure[key("floor", bigSize, Shape::Line)])) + " ms)";
        PrintGoal(name.c_str(), figure[key("start", bigSize, Shape::Line)], 2000, 1);
    }
    for (Shape shape : {Shape::Lines, Shape::Line}) {
        for (const char* mode : {"step", "step wrap"}) {
            const std::string name = "slowest key/wheel " + std::to_string(bigSize) + " MB " +
                                     Name(shape) + (mode[4] ? ", wrap" : "") + " / frame";
            PrintGoal(name.c_str(), figure[key(mode, bigSize, shape)], FRAME_MS, 1);
        }
    }
    for (const char* mode : {"wide step", "wide step wrap"}) {
        const std::string name = "slowest key/wheel " + std::to_string(bigSize) +
                                 " MB lines in UTF-16" + (mode[9] ? ", wrap" : "") + " / frame";
        PrintGoal(name.c_str(), figure[mode], FRAME_MS, 1);
    }
    return 0;
}
