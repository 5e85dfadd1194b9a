// A second reference for start-up: a plain Qt window with the controls of Hushpad's main window
// in its dialog font, which measures that font before it is shown, as a window laid out in
// units of its font must. Unlike the bare window it pays for the desktop's font configuration,
// Qt's font database and one font before its map; it does so the plain way, on its main thread.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    window.setFont(font);
    // The average letter width that places and sizes every control.
    const int letters = QFontMetrics(font).horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int unit = (letters / 26 + 1) / 2;
    window.setWindowTitle(QStringLiteral("measured"));
    window.setFixedSize(283 * unit / 4, 209 * 2);
    int x = 4;
    for (const char* text : {"Quit", "&About", "Encrypt!", "Decrypt!", "Paste", "Copy",
                             "Quick Help", "Key...", "Clear"}) {
        (new QPushButton(QString::fromLatin1(text), &window))->setGeometry(x, 376, 50, 32);
        x += 54;
    }
    x = 4;
    for (const char* text : {"Word Wrap", "Auto Paste", "Auto Copy", "Show in Tray"}) {
        (new QCheckBox(QString::fromLatin1(text), &window))->setGeometry(x, 336, 110, 16);
        x += 116;
    }
    (new QGroupBox(&window))->setGeometry(6, 0, 474, 320);
    (new QGroupBox(&window))->setGeometry(6, 320, 474, 40);
    auto* box = new QAbstractScrollArea(&window);
    box->setGeometry(20, 20, 380, 220);
    box->viewport()->setCursor(Qt::IBeamCursor);
    window.show();
    return QApplication::exec();
}
