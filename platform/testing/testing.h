// The few hooks tests use to see and answer what the layer shows. Only tests link them
// (hushpad_platform_testing); the program itself carries none.
#pragma once

#include "platform/clipboard/backend.h"
#include "platform/dialogs/modal.h"
#include "platform/menus/menu_table.h"
#include "platform/tray/tray.h"
#include "platform/types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

using layer::ModalHandler;
using layer::ModalInfo;
using layer::PopupMenuHandler;
using layer::PopupMenuInfo;
using layer::PopupMenuItem;
using layer::TrayEvent;
using layer::TrayIconInfo;
using layer::TrayMode;

// Called inside each modal loop (dialog or message box) as soon as it runs.
void AfxSetModalHandler(ModalHandler handler);
// Ends the innermost modal loop with this result, as if the user had answered.
void AfxEndModal(int result);

// The toolkit widget of a window, for tests that look at what a user sees.
QWidget* AfxWidgetOf(HWND hwnd);
// The window a dialog is owned by (modal over), or a control's parent; null when none.
HWND AfxOwnerOf(HWND hwnd);

// Stands in for the desktop's opener of web pages (ShellExecuteA): called with each address
// the program opens; its answer is whether it opened. An empty function restores the desktop's.
void AfxSetUrlOpener(std::function<bool(const std::string&)> opener);

// Whether the window takes input (EnableWindow); false when the handle names none.
bool AfxIsWindowEnabled(HWND hwnd);

// Runs an application action as a request from another start does, and tells how it went as
// that start hears it: when OnAppAction returns, or later for an action it held.
void AfxRunAppAction(const std::string& action, std::function<void(bool, const std::string&)> tell);

// Stops the worker threads' jobs, given up ones included, and waits for their threads to end,
// as the program's end does.
void AfxFinishWorkerThreads();

// Forgets a quit message posted by an earlier test's window.
void AfxResetQuit();

// Popup menus (TrackPopupMenu, the system menu): called inside the menu's loop as soon as it
// is open. Returns the command to choose, or 0 to close the menu with nothing chosen.
void AfxSetPopupMenuHandler(PopupMenuHandler handler);

// Tray icons: those present, and what the user does at one of them, as its tray tells it.
std::vector<TrayIconInfo> AfxTrayIcons();
void AfxTrayEvent(HWND hwnd, UINT id, TrayEvent event);
// A choice in the menu the icon offers to a StatusNotifierItem host, which shows it itself.
void AfxTrayHostMenuChoice(HWND hwnd, UINT id, UINT command);

// How the icons added from now on reach the desktop, in place of what Qt chose: offscreen, a
// test can have them offered to a StatusNotifierItem host. std::nullopt: Qt's choice again.
void AfxSetTrayMode(std::optional<TrayMode> mode);

// Puts a stand-in in place of the desktop's clipboard (a null one: the desktop's own again).
void AfxUseClipboardBackend(std::unique_ptr<layer::clipboard::Backend> backend);

// How many texts the text boxes have decoded from bytes so far, set or pasted: a paste that
// finds its text in the box already decodes none.
std::size_t AfxTextBoxDecodes();
