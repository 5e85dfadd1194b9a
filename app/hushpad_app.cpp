#include "app/hushpad_app.h"

#include "common/facts.h"
#include "ui/hushpad_dlg.h"

CHushpadApp theApp;

BOOL CHushpadApp::InitApplication() {
    SetRegistryKey(SETTINGS_MAKER);
    return TRUE;
}

BOOL CHushpadApp::InitInstance() {
    Enable3dControls();
    // The window deletes itself when it is destroyed.
    auto* mainWindow = new CHushpadDlg;
    m_pMainWnd = mainWindow;
    m_pMainWnd->ShowWindow(m_nCmdShow);
    return TRUE;
}
