#include "platform/clipboard/backend.h"

#include "common/translation.h"
#include "platform/clipboard/qt_clipboard.h"
#include "platform/clipboard/wayland_clipboard.h"
#include "platform/clipboard/x11_clipboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <utility>
#include <vector>

namespace layer::clipboard {

namespace {

std::unique_ptr<Backend> g_backend;
Backend::Listener g_listener;
bool g_lastCopySecret = false;

// One report on its way to the listener, and what is to run once it has been made.
struct Report {
    const News* news;
    std::vector<std::function<void()>> after;
};
Report* g_report = nullptr;

// Every backend reports through here.
void Deliver(const News& news) {
    Report report{&news, {}};
    Report* const outer = std::exchange(g_report, &report);
    if (g_listener)
        g_listener(news);
    g_report = outer;
    for (const std::function<void()>& function : report.after)
        function();
}

// Natively on Wayland the layer follows the clipboard through the compositor's data control;
// without it, Qt's own clipboard hears only of copies made while the program has the focus.
std::unique_ptr<Backend> WaylandClipboard() {
    if (std::unique_ptr<Backend> backend = wayland::ConnectDataControlClipboard())
        return backend;
    static bool said = false;
    if (!std::exchange(said, true)) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                     Tr("this compositor offers no data-control protocol, so Auto Paste follows "
                        "only copies made while Hushpad has the focus; after copying elsewhere, "
                        "press Paste"));
    }
    return std::make_unique<QtClipboard>();
}

} // namespace

Backend& DesktopClipboard() {
    if (!g_backend) {
        // Its timers and connections belong to the event loop, which ends with the application.
        static const bool released = (qAddPostRoutine([] { g_backend.reset(); }), true);
        (void)released;
        if (std::unique_ptr<x11::SelectionLink> link = x11::ConnectSelectionLink())
            g_backend = std::make_unique<x11::X11Clipboard>(std::move(link));
        else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            g_backend = WaylandClipboard();
        else
            g_backend = std::make_unique<QtClipboard>();
        g_backend->SetListener(&Deliver);
    }
    return *g_backend;
}

void UseBackend(std::unique_ptr<Backend> backend) {
    g_backend = std::move(backend);
    if (g_backend)
        g_backend->SetListener(&Deliver);
}

const News* NewsUnderWay() {
    return g_report ? g_report->news : nullptr;
}

void AfterNews(std::function<void()> function) {
    if (g_report)
        g_report->after.push_back(std::move(function));
    else
        function();
}

void LetClipboardTextGo() {
    DesktopClipboard().LetTextGo();
}

void SetClipboardText(std::shared_ptr<const std::string> bytes, CopyMark mark) {
    // Noted before the copy: the clipboard reports it at once, and Auto Paste may paste it back.
    g_lastCopySecret = mark == CopyMark::Secret;
    DesktopClipboard().SetText(std::move(bytes), mark);
}

bool HoldsOwnSecretCopy() {
    return g_lastCopySecret && DesktopClipboard().OwnCopy();
}

void AfterCopyArrives(std::function<void()> function) {
    DesktopClipboard().WhenSettled([function = std::move(function)] {
        // Never from inside the reader: function may copy, or bring up a dialog.
        QTimer::singleShot(0, qApp, function);
    });
}

void SayCopyIgnored(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                 Format(
                     // TRANSLATORS: %s says why the copy was not taken.
                     Tr("ignored a copy to the clipboard: %s"), why.c_str())
                     .c_str());
}

void SayPrimaryIgnored(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                 Format(
                     // TRANSLATORS: %s says why the selection was not taken.
                     Tr("ignored the primary selection: %s"), why.c_str())
                     .c_str());
}

void Listen(Backend::Listener listener) {
    g_listener = std::move(listener);
    DesktopClipboard();
}

} // namespace layer::clipboard
