// The clipboard viewer chain. The layer knows only the chain's head; each viewer keeps its
// own next viewer and passes notifications on.
#include "platform/afxwin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

HWND g_head = nullptr;

void clipboardChanged() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // A clipboard with no formats at all means its owner went away (X11 empties the clipboard
    // when the program that copied exits). Nobody copied anything, so no viewer hears of it.
    if (!data || data->formats().isEmpty())
        return;
    if (g_head)
        SendMessage(g_head, WM_DRAWCLIPBOARD, 0, 0);
}

void watchClipboard() {
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp,
                     &clipboardChanged);
}

} // namespace

HWND SetClipboardViewer(HWND hWndNewViewer) {
    watchClipboard();
    HWND previous = g_head;
    g_head = hWndNewViewer;
    return previous;
}

BOOL ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext) {
    if (!hWndRemove)
        return FALSE;
    if (g_head == hWndRemove) {
        g_head = hWndNewNext;
        return TRUE;
    }
    if (g_head)
        SendMessage(g_head, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(hWndRemove),
                    reinterpret_cast<LPARAM>(hWndNewNext));
    return TRUE;
}
