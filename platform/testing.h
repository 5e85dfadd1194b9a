// The few hooks tests use to see and answer what the layer shows. Nothing else in the
// layer knows it is under test.
#pragma once

#include "platform/types.h"

#include <functional>
#include <string>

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
