// The picture of the main window that the README and the metainfo show: the real window, built
// as the program builds it, on Qt's offscreen platform, with a message copied into its box by
// Auto Paste, as a user sees it after copying one.
//
//   main_window_picture OUT.png             draws the window into OUT.png
//   main_window_picture --same A.png B.png  exits 0 when the two pictures have the same pixels
#include "app/hushpad_app.h"
#include "platform/resources.h"
#include "platform/testing/testing.h"
#include "res/resources.h"
#include "ui/hushpad_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr char MESSAGE[] = "Meet me at the \"old\" gate, 10:30.\nBring the map & 2 lanterns!";

int Compare(const char* first, const char* second) {
    const QImage a(QString::fromLocal8Bit(first));
    const QImage b(QString::fromLocal8Bit(second));
    if (a.isNull() || b.isNull()) {
        std::fprintf(stderr, "main_window_picture: cannot read %s\n", a.isNull() ? first : second);
        return 1;
    }
    if (a.size() != b.size()) {
        std::fprintf(stderr, "main_window_picture: %s is %dx%d, %s is %dx%d\n", first, a.width(),
                     a.height(), second, b.width(), b.height());
        return 1;
    }
    const QImage ra = a.convertToFormat(QImage::Format_RGB32);
    const QImage rb = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < ra.height(); ++y) {
        for (int x = 0; x < ra.width(); ++x)
            differing += ra.pixel(x, y) != rb.pixel(x, y);
    }
    if (differing != 0) {
        std::fprintf(stderr, "main_window_picture: %d pixels of %s differ from %s\n", differing,
                     first, second);
        return 1;
    }
    return 0;
}

// The offscreen platform cannot raise a window, and says so each time the window is shown.
void QuietAboutRaising(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text != "This plugin does not support raise()")
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--same")
        return Compare(argv[2], argv[3]);
    if (argc != 2) {
        std::fputs("usage: main_window_picture OUT.png | --same A.png B.png\n", stderr);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Nobody's settings, desktop session or running Hushpad: fresh settings with the defaults,
    // and without the start-up Quick Help, which would stand over the window.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("main_window_picture: cannot make a temporary folder\n", stderr);
        return 1;
    }
    const QByteArray folder = QFile::encodeName(home.path());
    setenv("XDG_CONFIG_HOME", folder.constData(), 1);
    setenv("XDG_RUNTIME_DIR", folder.constData(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/hushpad-picture-has-no-bus", 1);
    QDir(home.path()).mkpath("Tallowmere");
    std::ofstream(home.filePath("Tallowmere/Hushpad.reg").toStdString())
        << "[Settings]\n\"ShowQHelp\"=dword:00000000\n";

    qInstallMessageHandler(QuietAboutRaising);
    QApplication app(argc, argv);
    AfxSetResourceTable(HushpadResources());
    LoadString(AFX_IDS_APP_TITLE, theApp.m_pszAppName);
    theApp.InitApplication();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(MESSAGE));

    auto* window = new CHushpadDlg;
    window->ShowWindow(SW_SHOWNORMAL);
    QCoreApplication::processEvents();
    const QImage picture = AfxWidgetOf(window->m_hWnd)->grab().toImage();
    window->DestroyWindow();
    QCoreApplication::processEvents();
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "main_window_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
