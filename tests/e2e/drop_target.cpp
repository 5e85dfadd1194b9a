// Another program's window that takes text dropped on it, as a text editor would: for the tests
// that drag text out of the program's text box over XDND.
//   test_drop_target FILE [copy]
// Shows a window named "Drop target" and writes the bytes of each drop's text/plain to FILE
// (replacing what it held). It takes a drop as a move unless told "copy".
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

class DropTarget : public QWidget {
public:
    DropTarget(QString file, Qt::DropAction action) : m_file(std::move(file)), m_action(action) {
        setWindowTitle(QStringLiteral("Drop target"));
        setAcceptDrops(true);
        resize(300, 200);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { Take(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Take(event); }
    void dropEvent(QDropEvent* event) override {
        if (!Take(event))
            return;
        QFile out(m_file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "test_drop_target: cannot write %s\n", qPrintable(m_file));
            return;
        }
        out.write(event->mimeData()->data(QStringLiteral("text/plain")));
    }

private:
    bool Take(QDropEvent* event) {
        if (!event->mimeData()->hasFormat(QStringLiteral("text/plain")) ||
            !(event->possibleActions() & m_action))
            return false;
        event->setDropAction(m_action);
        event->accept();
        return true;
    }

    QString m_file;
    Qt::DropAction m_action;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_drop_target FILE [copy]\n");
        return 2;
    }
    const bool copy = argc > 2 && QByteArray(argv[2]) == "copy";
    DropTarget target(QString::fromLocal8Bit(argv[1]), copy ? Qt::CopyAction : Qt::MoveAction);
    target.show();
    return app.exec();
}
