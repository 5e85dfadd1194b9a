// The few hooks tests use to see and answer what the layer shows. Nothing else in the
// layer knows it is under test.
#pragma once

#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct ModalInfo {
    enum class Kind { MessageBox, Dialog };
    Kind kind;
    std::string caption;
    std::string text;    // message boxes: the message
    UINT type = 0;       // message boxes: MB_ icon and button flags
    UINT templateId = 0; // dialogs: the template
    HWND hwnd = nullptr; // dialogs: the dialog window
};

// Called inside each modal loop (dialog or message box) as soon as it runs.
using ModalHandler = std::function<void(const ModalInfo&)>;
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

// Forgets a quit message posted by an earlier test's window.
void AfxResetQuit();

// Popup menus (TrackPopupMenu, the system menu): called inside the menu's loop as soon as it
// is open. Returns the command to choose, or 0 to close the menu with nothing chosen.
struct PopupMenuItem {
    std::string text; // empty for a separator
    UINT id = 0;      // 0 for a separator
    bool enabled = false;
};
struct PopupMenuInfo {
    HWND owner = nullptr;
    bool systemMenu = false;
    int x = 0; // where the menu's top-left corner was asked for, on the screen
    int y = 0;
    std::vector<PopupMenuItem> items;
};
using PopupMenuHandler = std::function<UINT(const PopupMenuInfo&)>;
void AfxSetPopupMenuHandler(PopupMenuHandler handler);

// Tray icons: those present, and input on one of them as the desktop's tray host gives it.
struct TrayIconInfo {
    HWND hwnd;
    UINT id;
    std::string tip;
    bool hasPicture;
};
std::vector<TrayIconInfo> AfxTrayIcons();

enum class TrayInput {
    LeftPress,   // a tray that embeds the icon (XEmbed): the left button goes down
    DoubleClick, // ... the second press of a double click, after its LeftPress
    RightPress,
    MiddlePress,
    HostActivate,    // a StatusNotifierItem host: a left click
    HostContextMenu, // ... a request for the item's menu
};
void AfxTrayInput(HWND hwnd, UINT id, TrayInput input);
// A choice in the menu the icon offers to a StatusNotifierItem host, which shows it itself.
void AfxTrayHostMenuChoice(HWND hwnd, UINT id, UINT command);
