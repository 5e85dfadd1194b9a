// The application object: its message loop and its profile settings.
#include "platform/app.h"

#include "common/translation.h"
#include "common/wiped_string.h"
#include "platform/application/quit.h"
#include "platform/store/profile_store.h"
#include "platform/store/whole_file.h"
#include "platform/windows/window_system.h"
#include "platform/wnd.h"

#include <QGuiApplication>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

CWinApp* g_app = nullptr;

// The main window destroyed leaves the application without one.
void ForgetMainWindow(HWND, CWnd* attached) {
    if (g_app && attached && g_app->m_pMainWnd == attached)
        g_app->m_pMainWnd = nullptr;
}

} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName)
        m_pszAppName = lpszAppName;
    g_app = this;
    WindowSystem::Instance().OnDestroy(&ForgetMainWindow);
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}
BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    layer::RunMessageLoop();
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    return layer::TakeExitCode();
}

// ---- Profile settings ---------------------------------------------------------------------

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_profile = std::make_unique<layer::store::ProfileStore>(lpszRegistryKey ? lpszRegistryKey : "",
                                                             m_pszAppName.Str());
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    if (!m_profile)
        return static_cast<UINT>(nDefault);
    return m_profile->GetProfileInt(lpszSection, lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    return m_profile && m_profile->WriteProfileInt(lpszSection, lpszEntry, nValue);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    std::string_view fallback = lpszDefault ? lpszDefault : "";
    if (!m_profile)
        return CString(fallback);
    return CString(m_profile->GetProfileString(lpszSection, lpszEntry, fallback));
}

BOOL CWinApp::IsProfileReadable(CString& strWhy) {
    const std::optional<std::string> problem = m_profile ? m_profile->FileProblem() : std::nullopt;
    if (!problem)
        return TRUE;
    strWhy = CString(m_profile->FilePath() + ": " + *problem);
    return FALSE;
}

BOOL CWinApp::IsProfileStringReadable(LPCTSTR lpszSection, LPCTSTR lpszEntry, CString& strWhy) {
    if (!m_profile)
        return TRUE;
    layer::store::ProfileStore::StringLookup found =
        m_profile->LookUpString(lpszSection, lpszEntry);
    // The value may be a key.
    WipeString(found.text);
    if (found.status != layer::store::ProfileStore::StringLookup::Status::Unreadable)
        return TRUE;
    strWhy = CString(found.reason);
    return FALSE;
}

namespace {

constexpr char RECIPIENTS_EXTENSION[] = ".recipients";

// The recipients file's path; empty, with strWhy saying so, when there is nowhere to keep it.
std::string RecipientsPath(const layer::store::ProfileStore* profile, CString& strWhy) {
    std::string path = profile ? profile->FileBeside(RECIPIENTS_EXTENSION) : std::string();
    if (path.empty())
        strWhy = Tr("neither XDG_CONFIG_HOME nor HOME names a folder for the recipients file");
    return path;
}

} // namespace

BOOL AfxReadRecipientsFile(CString& strText, CString& strWhy) {
    strText.Empty();
    const std::string path = RecipientsPath(g_app ? g_app->m_profile.get() : nullptr, strWhy);
    if (path.empty())
        return FALSE;
    layer::store::WholeFile file = layer::store::ReadWholeTextFile(path);
    if (file.status == layer::store::FileContents::Status::Failed) {
        strWhy = CString(path + ": " + file.failure);
        return FALSE;
    }
    strText = CString(std::move(file.bytes));
    return TRUE;
}

BOOL AfxWriteRecipientsFile(const CString& strText, CString& strWhy) {
    const std::string path = RecipientsPath(g_app ? g_app->m_profile.get() : nullptr, strWhy);
    if (path.empty())
        return FALSE;
    if (const std::optional<std::string> failure =
            layer::store::WriteWholeTextFile(path, strText.Str())) {
        strWhy = CString(path + ": " + *failure);
        return FALSE;
    }
    return TRUE;
}

CProfileBatch::CProfileBatch() : m_store(g_app ? g_app->m_profile.get() : nullptr) {
    if (m_store)
        m_store->BeginBatch();
}

CProfileBatch::~CProfileBatch() {
    if (m_store)
        m_store->EndBatch();
}

// ---- The session ----------------------------------------------------------------------------

void CWinApp::SetAppID(LPCTSTR lpszAppID) {
    m_appId = lpszAppID ? lpszAppID : "";
    // The desktop links the program's windows to its desktop entry, and so to its name and
    // icon, by this name: on Wayland it is the windows' app_id.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(m_appId.Str()));
}

BOOL CWinApp::CanRunAppAction(const CString& action, CString& whyNot) {
    whyNot = action.IsEmpty() ? CString(Tr("there is no window to show"))
                              : CString(Format(Tr("no action named '%s'"), action.Str().c_str()));
    return FALSE;
}

BOOL CWinApp::OnAppAction(const CString&, CString&) {
    return TRUE;
}
