// Everything the application code uses of the window-toolkit layer.
#pragma once

#include "platform/app.h"
#include "platform/cstring.h"
#include "platform/dialog.h"
#include "platform/edit.h"
#include "platform/keyring.h"
#include "platform/menu.h"
#include "platform/notice.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/tray_icon.h"
#include "platform/types.h"
#include "platform/wnd.h"
#include "platform/worker.h"

// The clipboard viewer chain: the platform tells its head of every change of the clipboard.
HWND SetClipboardViewer(HWND hWndNewViewer);
BOOL ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext);

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);

// A global shortcut: the key, written as the settings hold it (modifiers and one key joined by
// +, as in "Ctrl+Alt+E"), reaches hWnd as WM_HOTKEY with this id whichever window has the
// focus. FALSE when it cannot be had (another program holds it, no such key, a window system
// without global keys); the reason goes to standard error, once.
BOOL RegisterHotKey(HWND hWnd, int id, LPCTSTR lpszKeys);
BOOL UnregisterHotKey(HWND hWnd, int id);
