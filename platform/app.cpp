#include "platform/store/profile_store.h"
#include "platform/window_system.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace {

CWinApp* g_app = nullptr;

// The quit message: posted once, taken by the message loop.
struct QuitState {
    bool posted = false;
    int exitCode = 0;
    QEventLoop* loop = nullptr; // the running message loop, if any
} g_quit;

QString executableTitle(const char* argv0) {
    return argv0 ? QFileInfo(QString::fromLocal8Bit(argv0)).completeBaseName() : QString();
}

} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName)
        m_pszAppName = lpszAppName;
    g_app = this;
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
    if (!g_quit.posted) {
        QEventLoop loop;
        g_quit.loop = &loop;
        loop.exec();
        g_quit.loop = nullptr;
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    int code = g_quit.exitCode;
    g_quit = {};
    return code;
}

void PostQuitMessage(int nExitCode) {
    g_quit.posted = true;
    g_quit.exitCode = nExitCode;
    if (qApp)
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (g_quit.loop)
                    g_quit.loop->exit(g_quit.exitCode);
            },
            Qt::QueuedConnection);
}

bool AfxQuitPosted(int* exitCode) {
    if (exitCode)
        *exitCode = g_quit.exitCode;
    return g_quit.posted;
}

void AfxResetQuit() {
    g_quit = {};
}

// ---- Profile settings ---------------------------------------------------------------------

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_profile =
        std::make_unique<ProfileStore>(lpszRegistryKey ? lpszRegistryKey : "", m_pszAppName.str());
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

// ---- Start-up -----------------------------------------------------------------------------

int AfxWinMain(int argc, char** argv) {
    std::unique_ptr<QApplication> ownApplication;
    if (!qApp)
        ownApplication = std::make_unique<QApplication>(argc, argv);
    // The program ends when its main window posts the quit message, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (app->m_pszAppName.IsEmpty()) {
        CString title;
        app->m_pszAppName = LoadString(AFX_IDS_APP_TITLE, title) && !title.IsEmpty()
                                ? title
                                : CString(FromQt(executableTitle(argc > 0 ? argv[0] : nullptr)));
    }
    app->m_nCmdShow = SW_SHOWDEFAULT;
    g_quit = {};

    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

QString AfxAppTitle() {
    CWinApp* app = AfxGetApp();
    return app ? ToQt(app->m_pszAppName.str()) : QString();
}

// ---- Resources: strings, icons, fonts -------------------------------------------------------

BOOL LoadString(UINT nID, CString& text) {
    for (const StringResource& entry : AfxProgramResources().strings)
        if (entry.id == nID) {
            text = entry.text;
            return TRUE;
        }
    return FALSE;
}

namespace {

struct IconEntry {
    UINT id;
    QIcon icon;
};

std::vector<IconEntry>& icons() {
    static std::vector<IconEntry> table;
    return table;
}

struct FontEntry {
    std::string face;
    int points;
    int weight;
    QFont font;
};

std::vector<FontEntry>& fonts() {
    static std::vector<FontEntry> table;
    return table;
}

// Handles are 1-based indexes into the tables, so that null stays "none".
template <class Handle> Handle handleFor(std::size_t index) {
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(index + 1));
}
template <class Handle> std::size_t indexOf(Handle handle) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(handle)) - 1;
}

} // namespace

HICON LoadIcon(UINT nIDResource) {
    // Loaded once per resource; later loads share the handle.
    for (std::size_t i = 0; i < icons().size(); ++i)
        if (icons()[i].id == nIDResource)
            return handleFor<HICON>(i);
    for (const IconResource& resource : AfxProgramResources().icons) {
        if (resource.id != nIDResource)
            continue;
        QIcon icon;
        for (const char* const* image : resource.images)
            icon.addPixmap(QPixmap(image));
        icons().push_back({nIDResource, icon});
        return handleFor<HICON>(icons().size() - 1);
    }
    return nullptr;
}

const QIcon* AfxIconOf(HICON icon) {
    std::size_t index = indexOf(icon);
    return icon && index < icons().size() ? &icons()[index].icon : nullptr;
}

HFONT AfxDialogFont(const char* face, int points, int weight) {
    std::string name = face ? face : "";
    for (std::size_t i = 0; i < fonts().size(); ++i)
        if (fonts()[i].face == name && fonts()[i].points == points && fonts()[i].weight == weight)
            return handleFor<HFONT>(i);
    // The templates name a Windows font that Linux lacks; Liberation Sans has its metrics.
    QFont font(name == "MS Sans Serif" || name == "MS Shell Dlg" ? QStringLiteral("Liberation Sans")
                                                                 : ToQt(name));
    font.setPixelSize(static_cast<int>(std::lround(points * 96 / 72.0))); // points at 96 dpi
    font.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    fonts().push_back({name, points, weight, font});
    return handleFor<HFONT>(fonts().size() - 1);
}

const QFont* AfxFontOf(HFONT font) {
    std::size_t index = indexOf(font);
    return font && index < fonts().size() ? &fonts()[index].font : nullptr;
}
