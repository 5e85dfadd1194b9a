// The program's start and end: Qt started on the layer's own choice of platform (or one line
// and exit 1 without a display), the meeting with the session's running instance, the
// session's end signals and requests, the application object's start-up and message loop,
// and the windows and deferred deletions left at the end.
#include "common/translation.h"
#include "platform/afxwin.h"

#include "platform/application/app_actions.h"
#include "platform/application/display_platform.h"
#include "platform/application/font_read_ahead.h"
#include "platform/application/quit.h"
#include "platform/application/worker_threads.h"
#include "platform/clipboard/backend.h"
#include "platform/dialogs/dialog_builder.h"
#include "platform/resources.h"
#include "platform/resources/resource_lookup.h"
#include "platform/session/end_signals.h"
#include "platform/session/instance.h"
#include "platform/session/startup_notice.h"
#include "platform/text/qt_text.h"
#include "platform/wayland/data_control_probe.h"
#include "platform/windows/window_system.h"
#include "platform/wnd.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

QString ExecutableTitle(const char* argv0) {
    return argv0 ? QFileInfo(QString::fromLocal8Bit(argv0)).completeBaseName() : QString();
}

// Qt keeps the argument count and vector for the application's life. It gets the program's
// name and the layer's own choice of platform only: the program takes no arguments, and none
// of the user's may act as Qt's options (-geometry, -reverse, -style and the rest).
int g_qtArgc = 1;
char* g_qtArgv[] = {nullptr, nullptr, nullptr, nullptr};

std::string ProgramName(const char* argv0) {
    std::string name = argv0 && *argv0 ? argv0 : "hushpad";
    return name.substr(name.find_last_of('/') + 1);
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

[[noreturn]] void FailWithoutDisplay(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(),
                 Format(
                     // TRANSLATORS: %s says why there is no display.
                     Tr("no display (%s); start it from a desktop session"), why.c_str())
                     .c_str());
    std::_Exit(1);
}

// Messages Qt gives while it connects to the display, held back: if it cannot connect, the
// user gets one line from the program instead of the plugin's pages and an abort.
std::vector<std::pair<QtMsgType, QString>> g_startupMessages;
QtMessageHandler g_previousHandler = nullptr;
std::string g_programName;
std::string g_startupId;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    (void)context;
    g_startupMessages.emplace_back(type, text);
    if (type == QtFatalMsg) {
        std::vector<std::string> said;
        for (const auto& [_, message] : g_startupMessages)
            said.push_back(message.toStdString());
        FailWithoutDisplay(g_programName,
                           DescribeDisplayFailure(said, CurrentDisplayEnvironment()));
    }
}

// From InitApplication until the message loop has ended.
bool g_running = false;

// Qt ends the process with exit(1) when the X server goes away or closes the program's
// connection, from inside whatever loop runs, and warns first; at the warning all of the
// toolkit is still there. Every window goes with the display, and the program hears of it as
// of any destroyed window, so it saves what it saves at its end. Not when it has posted its
// quit message: it has done its ending then.
void EndWithTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_previousHandler(type, context, text);
    if (type != QtWarningMsg || !text.startsWith(QLatin1String("The X11 connection broke")))
        return;
    if (!std::exchange(g_running, false) || layer::IsQuitPosted())
        return;
    WindowSystem::Instance().DestroyAllForExit();
    std::fflush(nullptr);
}

std::unique_ptr<QApplication> StartToolkit(const char* argv0) {
    // Large texts come and go whole (the box's, the clipboard's copies, a transform's): blocks
    // of 1 MiB and more are mapped, and given back as they are freed. glibc's own threshold
    // rises with each such block freed, and later ones then come from the heap, which keeps
    // them: each round of Encrypt! and copy raised the program's peak by up to another text.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    g_programName = ProgramName(argv0);
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        FailWithoutDisplay(g_programName, Tr("neither DISPLAY nor WAYLAND_DISPLAY is set"));
    static std::string name = g_programName;
    g_qtArgv[0] = name.data();
    // On a Wayland session the program runs natively where the compositor lets it follow the
    // clipboard in the background (data control), and otherwise on XWayland, where it can.
    // Given as an argument rather than set in the environment, so programs it starts (a
    // browser) keep the user's own choice.
    const auto offersDataControl = [] { return layer::wayland::CompositorOffersDataControl(); };
    if (const auto platform =
            ChooseDisplayPlatform(CurrentDisplayEnvironment(), offersDataControl)) {
        static std::string option = "-platform", value(*platform);
        g_qtArgv[1] = option.data();
        g_qtArgv[2] = value.data();
        g_qtArgc = 3;
    }
    g_startupId = layer::session::TakeStartupId();
    g_previousHandler = qInstallMessageHandler(HoldStartupMessage);
    layer::fonts::ReadAhead fontConfiguration(&layer::fonts::ReadFontConfiguration);
    auto application = std::make_unique<QApplication>(g_qtArgc, g_qtArgv);
    layer::LoadToolkitTranslations();
    // Qt's font database is read from it, once, when it is first asked.
    fontConfiguration.Wait();
    qInstallMessageHandler(EndWithTheDisplay);
    for (const auto& [type, text] : std::exchange(g_startupMessages, {}))
        qt_message_output(type, QMessageLogContext(), text);
    return application;
}

} // namespace

// ---- The session ----------------------------------------------------------------------------

namespace {

// The askers of the actions running, innermost last: an action's message box may run another.
struct ActionAsker {
    layer::session::RequestTell tell;
    // Told by AfxEndAppAction instead, once the action's work has ended.
    UINT_PTR held = 0;
};
std::vector<ActionAsker> g_actionAskers;
// The askers of actions that went on after OnAppAction returned, by their handles.
std::map<UINT_PTR, layer::session::RequestTell> g_heldAskers;
UINT_PTR g_lastHeld = 0;

// Until InitInstance has returned there is no main window to hand a request or an end to.
bool g_started = false;

// A signal asks for the end, on the event loop: the program ends as its Quit does.
void AskForTheEnd() {
    CWinApp* app = AfxGetApp();
    if (!g_started) {
        // The end comes once the start is done; a dialog of the start (Quick Help at a first
        // start) ends now, as the quit message ends it, and so does any the start opens after.
        layer::AskForTheEndAfterTheStart();
        return;
    }
    // Closing the main window is the program's own way to end: it saves on the way.
    if (app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd))
        app->m_pMainWnd->SendMessage(WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

} // namespace

void AfxRefuseAppAction(LPCTSTR lpszWhy) {
    if (!g_actionAskers.empty())
        g_actionAskers.back().tell(false, lpszWhy ? lpszWhy : "");
}

UINT_PTR AfxHoldAppAction() {
    if (g_actionAskers.empty())
        return 0;
    ActionAsker& asker = g_actionAskers.back();
    if (!asker.held) {
        asker.held = ++g_lastHeld;
        g_heldAskers.emplace(asker.held, asker.tell);
    }
    return asker.held;
}

void AfxEndAppAction(UINT_PTR hAction, BOOL bDone, LPCTSTR lpszNote) {
    const auto held = g_heldAskers.find(hAction);
    if (held == g_heldAskers.end())
        return;
    const layer::session::RequestTell tell = std::move(held->second);
    g_heldAskers.erase(held);
    tell(bDone != FALSE, lpszNote ? lpszNote : "");
}

namespace layer {

void RunAppAction(const std::string& action, const session::RequestTell& tell) {
    // An action works on the clipboard's text: on the copy made just before it was asked for,
    // and at start-up on what was on the clipboard already, which the reader is still fetching.
    clipboard::AfterCopyArrives([action, tell] {
        CWinApp* app = AfxGetApp();
        if (!app) {
            tell(false, Tr("Hushpad is ending"));
            return;
        }
        g_actionAskers.push_back({tell});
        CString note;
        const BOOL done = app->OnAppAction(CString(action), note);
        const UINT_PTR held = g_actionAskers.back().held;
        g_actionAskers.pop_back();
        if (!held)
            tell(done != FALSE, note.Str());
    });
}

} // namespace layer

namespace {

void FollowTheSession() {
    layer::session::HandleEndSignals([](int) { AskForTheEnd(); });
    // Once for each toolkit instance (tests run the program several times in one).
    static QCoreApplication* followed = nullptr;
    if (followed == qApp)
        return;
    followed = qApp;
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->SendMessage(WM_ENDSESSION, TRUE, 0);
        // Restarted in the next session as a plain start: the toolkit's own restart command
        // carries options the program does not take.
        manager.setRestartCommand({QCoreApplication::applicationFilePath()});
    });
    QObject::connect(qApp, &QGuiApplication::saveStateRequest, qApp, [](QSessionManager& manager) {
        manager.setRestartCommand({QCoreApplication::applicationFilePath()});
    });
}

std::string CheckAppAction(const std::string& action) {
    CWinApp* app = AfxGetApp();
    CString whyNot;
    if (app && app->CanRunAppAction(CString(action), whyNot))
        return {};
    return whyNot.IsEmpty() ? std::string(Tr("refused")) : whyNot.Str();
}

std::vector<UINT_PTR> HeldActions() {
    std::vector<UINT_PTR> held;
    for (const auto& [handle, tell] : g_heldAskers)
        held.push_back(handle);
    return held;
}

void Say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", g_programName.empty() ? "hushpad" : g_programName.c_str(),
                 line.c_str());
}

enum class Meeting { RunHere, Ended };

// Meets the session's running instance: this start becomes it, or hands it the request and
// ends with code.
Meeting MeetRunningInstance(CWinApp& app, int& code) {
    if (app.m_appId.IsEmpty())
        return Meeting::RunHere;
    const std::string action = app.m_startAction.Str();
    // The first window measures its dialog font before it is shown: the fonts are loaded
    // while the session bus answers.
    const layer::session::ClaimResult claim = layer::session::ClaimInstance(
        app.m_appId.Str(), CheckAppAction, layer::RunAppAction, &layer::LoadDialogFonts);
    if (claim.claim == layer::session::Claim::Ours && !app.m_startActionNeedsInstance)
        return Meeting::RunHere;
    if (claim.claim == layer::session::Claim::NoBus && action.empty())
        return Meeting::RunHere; // each start on its own, as without a bus any program is
    switch (claim.claim) {
    case layer::session::Claim::Ours:
        code = 0; // nothing runs that the action could act on
        break;
    case layer::session::Claim::HeldByAnother: {
        std::string said;
        code = layer::session::HandOver(app.m_appId.Str(), action, g_startupId, said);
        if (!said.empty())
            Say(said);
        break;
    }
    case layer::session::Claim::NoBus:
        // TRANSLATORS: %s is the session bus's reason.
        Say(Format(Tr("no running Hushpad can be reached: no session bus (%s)"),
                   claim.why.c_str()));
        code = 1;
        break;
    }
    // This start shows nothing: the launcher that started it stops showing it as starting.
    layer::session::EndStartupNotice(g_startupId);
    return Meeting::Ended;
}

// Start-up is done: the start's own request runs now.
void StartTakingRequests(CWinApp& app) {
    g_started = true;
    if (!app.m_startAction.IsEmpty()) {
        const std::string action = app.m_startAction.Str();
        QMetaObject::invokeMethod(
            qApp,
            [action] {
                // Nobody else asked: what the action answers goes to this start's own output.
                const auto sayWhy = [](bool, const std::string& text) {
                    if (!text.empty())
                        Say(text);
                };
                if (const std::string whyNot = CheckAppAction(action); !whyNot.empty())
                    Say(whyNot);
                else
                    layer::RunAppAction(action, sayWhy);
            },
            Qt::QueuedConnection);
    }
    if (layer::TakeEndAskedForDuringTheStart())
        QMetaObject::invokeMethod(
            qApp, [] { AskForTheEnd(); }, Qt::QueuedConnection);
}

} // namespace

int AfxWinMain(int argc, char** argv) {
    std::unique_ptr<QApplication> ownApplication;
    if (!qApp)
        ownApplication = StartToolkit(argc > 0 ? argv[0] : nullptr);
    // The program ends when its main window posts the quit message, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (app->m_pszAppName.IsEmpty()) {
        CString title;
        app->m_pszAppName =
            LoadString(AFX_IDS_APP_TITLE, title) && !title.IsEmpty()
                ? title
                : CString(layer::FromQt(ExecutableTitle(argc > 0 ? argv[0] : nullptr)));
    }
    // The desktop names the program by its title, not its file: a StatusNotifierItem host
    // shows it as the tray item's title, and window managers read it as the window class.
    QCoreApplication::setApplicationName(layer::ToQt(app->m_pszAppName.Str()));
    app->m_nCmdShow = SW_SHOWDEFAULT;
    layer::ResetQuit();
    g_running = true;
    g_started = false;

    int code = 0;
    if (!app->InitApplication()) {
        code = app->ExitInstance();
    } else if (MeetRunningInstance(*app, code) == Meeting::Ended) {
        // Nothing of this start was shown: the running instance has the request.
    } else {
        FollowTheSession();
        if (!app->InitInstance()) {
            if (app->m_pMainWnd)
                app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        } else {
            StartTakingRequests(*app);
            code = app->Run();
        }
    }
    g_running = false;
    // Work given up at the end, or by a window that went, ends before the toolkit does.
    layer::FinishWorkerThreads();
    for (const UINT_PTR held : HeldActions())
        AfxEndAppAction(held, FALSE, "Hushpad ended before it was done");
    // A window the program did not destroy (its main window after a direct shutdown) hears
    // nothing more: no handler of it runs a second time.
    WindowSystem::Instance().DiscardAll();
    // What the last windows and tray icons left for deletion goes now, while the toolkit is
    // still there: no event loop runs again to take it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
