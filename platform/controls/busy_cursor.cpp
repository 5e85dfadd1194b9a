#include "platform/controls/busy_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <optional>
#include <utility>

namespace layer {

namespace {

// The program sets one override cursor, and only here: the wait cursor while the window's own
// thread works, else the sign of work in the background while a worker works, else none.
bool g_busyUntilIdle = false;
int g_backgroundWork = 0;
bool g_overridden = false;

bool HasCursors() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void ApplyCursor() {
    if (!HasCursors())
        return;
    std::optional<Qt::CursorShape> shape;
    if (g_busyUntilIdle)
        shape = Qt::WaitCursor;
    else if (g_backgroundWork > 0)
        shape = Qt::BusyCursor;
    if (!shape) {
        if (std::exchange(g_overridden, false))
            QGuiApplication::restoreOverrideCursor();
    } else if (g_overridden) {
        QGuiApplication::changeOverrideCursor(*shape);
    } else {
        QGuiApplication::setOverrideCursor(*shape);
        g_overridden = true;
    }
}

} // namespace

void ShowBusyCursor() {
    if (g_busyUntilIdle || !HasCursors())
        return;
    g_busyUntilIdle = true;
    ApplyCursor();
    // Runs when the event loop next gets control, that is once the long work has returned.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // The painting the work queued, where a long text is laid out, is part of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        g_busyUntilIdle = false;
        ApplyCursor();
    });
}

void BeginBackgroundWork() {
    ++g_backgroundWork;
    ApplyCursor();
}

void EndBackgroundWork() {
    if (g_backgroundWork > 0)
        --g_backgroundWork;
    ApplyCursor();
}

} // namespace layer
