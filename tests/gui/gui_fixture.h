// In-process tests of the program's windows on Qt's offscreen platform: real widgets, Qt's
// in-process clipboard, and real settings files in a temporary config folder.
#pragma once

#include "app/hushpad_app.h"
#include "cipher/cipher.h"
#include "common/facts.h"
#include "platform/controls/text_view.h"
#include "platform/testing/testing.h"
#include "res/resource.h"
#include "ui/hushpad_dlg.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Counts how often the settings file is replaced, which every write of a value does.
class SettingsWrites {
public:
    explicit SettingsWrites(const fs::path& file) : m_name(file.filename().string()) {
        m_fd = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(m_fd, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~SettingsWrites() { close(m_fd); }

    int Count() {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length;
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len && m_name == event->name)
                    ++m_count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    std::string m_name;
    int m_fd;
    int m_count = 0;
};

class GuiTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/hushpad-gui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_configHome = pattern;
        setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
        QGuiApplication::clipboard()->clear();
        AfxResetQuit();
        AfxSetModalHandler(nullptr);
        // What AfxWinMain does before the main window exists.
        LoadString(AFX_IDS_APP_TITLE, theApp.m_pszAppName);
        theApp.InitApplication();
        WriteSettings("");
    }

    void TearDown() override {
        if (m_window && IsWindow(m_windowHandle))
            m_window->DestroyWindow();
        // Work given up with the window ends before the next test, as at the program's end.
        AfxFinishWorkerThreads();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AfxSetModalHandler(nullptr);
        AfxSetUrlOpener(nullptr);
        AfxResetQuit();
        fs::remove_all(m_configHome);
    }

    fs::path SettingsFile() const {
        return m_configHome / SETTINGS_MAKER / (std::string(APP_TITLE_TEXT) + ".reg");
    }
    // The settings file read-only, as its owner may make it, or writable again.
    void SetSettingsReadOnly(bool readOnly) const {
        if (readOnly)
            fs::permissions(SettingsFile(),
                            fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                            fs::perm_options::remove);
        else
            fs::permissions(SettingsFile(), fs::perms::owner_write, fs::perm_options::add);
    }

    // The settings file with these value lines. Unless a test asks for the start-up Quick
    // Help (QuickHelpAtStart), it is turned off first, so that Start() returns with the main
    // window up instead of waiting in the dialog.
    void WriteSettings(const std::string& lines) {
        fs::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile(), std::ios::binary)
            << "[Settings]\n"
            << (m_quickHelpAtStart ? "" : QUICK_HELP_OFF) << lines;
    }

    // From here on the settings are what the test writes, with nothing turned off: with no
    // file at all, as on a first start.
    void QuickHelpAtStart() {
        m_quickHelpAtStart = true;
        fs::remove_all(SettingsFile().parent_path());
    }
    static constexpr const char* QUICK_HELP_OFF = "\"ShowQHelp\"=dword:00000000\n";

    std::string ReadSettings() const {
        std::ifstream in(SettingsFile(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    UINT StoredInt(const char* name, int fallback = -1) {
        return theApp.GetProfileInt("Settings", name, fallback);
    }

    CHushpadDlg* Start() {
        m_window = new CHushpadDlg;
        m_windowHandle = m_window->m_hWnd;
        return m_window;
    }

    // Forgets the window after the test has closed it (it deleted itself).
    void Closed() { m_window = nullptr; }

    QWidget* Widget(int id) const { return AfxWidgetOf(m_window->GetDlgItem(id)->m_hWnd); }
    QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(Widget(id)); }
    TextView* TextBox() const {
        return dynamic_cast<TextView*>(AfxWidgetOf(m_window->m_editText.m_hWnd));
    }
    bool Checked(int id) const {
        return m_window->GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED;
    }
    std::string Text() const {
        CString text;
        m_window->m_editText.GetWindowText(text);
        return text.Str();
    }
    void SetText(const std::string& text) { m_window->m_editText.SetWindowText(text); }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    // Whether sealing or opening runs on the worker: its own button then reads Cancel.
    bool Working() const {
        return Button(IDC_ENCRYPT)->text() != "Encrypt!" ||
               Button(IDC_DECRYPT)->text() != "Decrypt!";
    }
    // Waits, a minute at most, until a sealing or opening has ended and its result landed.
    bool WaitForTheWork() const {
        return QTest::qWaitFor([this] { return !Working(); }, 60000);
    }

    // The text box's rectangle in the main window's dialog units, converted as the window does.
    QRect DialogRect(RECT rect) const {
        m_window->MapDialogRect(&rect);
        return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }

    fs::path m_configHome;
    bool m_quickHelpAtStart = false;
    CHushpadDlg* m_window = nullptr;
    HWND m_windowHandle = nullptr;
};

// Where each row on screen starts in the box's text, for every row of the text.
inline std::vector<qsizetype> RowStarts(const TextView* box) {
    std::vector<qsizetype> starts;
    for (qsizetype row = 0; row < box->RowCount(); ++row)
        starts.push_back(box->RowStart(row));
    return starts;
}

inline std::string ClipboardText() {
    return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

inline void SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// What Encrypt! makes of a text with a key, by the cipher itself.
inline std::string Encrypted(const std::string& text, const CString& key) {
    return *EncryptText(text, key, StandardCipherTables());
}

// The box's text as a copy puts it on the clipboard: each CR LF, the box's line break, as LF.
inline std::string WithLf(std::string text) {
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

// The clipboard's text with the box's CR LF line breaks.
inline std::string ClipboardAsBoxText() {
    QString text = QGuiApplication::clipboard()->text();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toUtf8().toStdString();
}
