#include "app/hushpad_app.h"

#include "common/facts.h"
#include "res/resource.h"
#include "ui/hushpad_dlg.h"

#include <string_view>

CHushpadApp theApp;

namespace {

// The actions the program offers to other starts of it (hushpad --encrypt), to the desktop's
// launcher and to ActivateAction: the tray menu's commands, which they run. "" is a plain
// start, which shows the window like "show".
struct AppAction {
    std::string_view name;
    UINT command;
    // The tray ignores its menu while one of the window's dialogs is up; so do these.
    bool onlyWhenReady;
};
constexpr AppAction APP_ACTIONS[] = {
    {"", ID_TRAY_SHOWWINDOW, false},    {"show", ID_TRAY_SHOWWINDOW, false},
    {"encrypt", ID_TRAY_ENCRYPT, true}, {"decrypt", ID_TRAY_DECRYPT, true},
    {"quit", ID_TRAY_EXIT, true},
};

const AppAction* FindAction(const CString& name) {
    for (const AppAction& action : APP_ACTIONS) {
        if (action.name == name.Str())
            return &action;
    }
    return nullptr;
}

} // namespace

BOOL CHushpadApp::InitApplication() {
    SetRegistryKey(SETTINGS_MAKER);
    SetAppID(APP_ID);
    return TRUE;
}

BOOL CHushpadApp::InitInstance() {
    // The window deletes itself when it is destroyed.
    m_bStarting = TRUE;
    auto* mainWindow = new CHushpadDlg;
    m_bStarting = FALSE;
    m_pMainWnd = mainWindow;
    m_pMainWnd->ShowWindow(m_nCmdShow);
    return TRUE;
}

BOOL CHushpadApp::CanRunAppAction(const CString& action, CString& whyNot) {
    const AppAction* known = FindAction(action);
    if (!known) {
        whyNot = "Hushpad has no action '" + action.Str() + "'";
        return FALSE;
    }
    // Building the window waits only on the user: the start-up Quick Help, or the keyring's
    // prompt to unlock it. A command then is refused at once, as while any dialog is open, and
    // none is kept for later; a plain start or --show has nothing to do, the window is coming.
    const bool dialogOpen =
        m_bStarting || (m_pMainWnd && !static_cast<CHushpadDlg*>(m_pMainWnd)->m_bReady);
    if (known->onlyWhenReady && dialogOpen) {
        whyNot = "a dialog is open in Hushpad; close it and try again";
        return FALSE;
    }
    if (!m_bStarting && !m_pMainWnd) {
        whyNot = "Hushpad is ending";
        return FALSE;
    }
    return TRUE;
}

BOOL CHushpadApp::OnAppAction(const CString& action, CString& strNote) {
    // A dialog may have come up since the request was taken.
    if (!CanRunAppAction(action, strNote))
        return FALSE;
    if (m_bStarting)
        return TRUE;
    // Encrypt and Decrypt answer how they went (the rest ran when they return): a refusal the
    // user was told of in a message box, which told the asker too.
    switch (m_pMainWnd->SendMessage(WM_COMMAND, FindAction(action)->command, 0)) {
    case COMMAND_REFUSED:
        strNote = "Hushpad refused it; its window says why";
        return FALSE;
    case COMMAND_NOTHING_TO_DO:
        strNote = "the text box is empty: there is nothing to " + action.Str();
        return TRUE;
    case COMMAND_STARTED:
        // Held: its asker hears when the work on the worker ends.
        return TRUE;
    default:
        return TRUE;
    }
}
