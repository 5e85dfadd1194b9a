// Inside the toolkit layer: the table of windows behind the handles, each window's kind and
// its Qt widget, the default processing of each kind, and creation and destruction.
#pragma once

#include "platform/afxwin.h"
#include "platform/testing.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

enum class WindowKind { Dialog, PushButton, CheckBox, GroupBox, Static, Edit };

struct WindowRecord {
    HWND hwnd = nullptr;
    WindowKind kind = WindowKind::Dialog;
    QPointer<QWidget> widget;
    CWnd* attached = nullptr;      // the program's object for this window, if any
    std::unique_ptr<CWnd> standIn; // what FromHandle returns when nothing is attached
    HWND parent = nullptr;         // parent of a control, owner of a dialog
    std::vector<HWND> children;    // in creation order, which is the tab order
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    bool enabled = true; // a dialog's owner is disabled while the dialog is up
    int baseUnitX = 0;   // dialogs: the font's average letter width and height
    int baseUnitY = 0;
};

struct WindowSystem {
    static WindowSystem& instance();

    WindowRecord* find(HWND hwnd);
    WindowRecord* fromWidget(const QWidget* widget);
    HWND add(WindowKind kind, QWidget* widget, HWND parent, int id, DWORD style);

    LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of each kind of window.
    LRESULT defaultProcessing(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
    // WM_DESTROY to the window, then its children destroyed, then WM_NCDESTROY, after which
    // the attached object hears PostNcDestroy.
    void destroy(HWND hwnd);

    // Top-level windows built from a template, and a control of one.
    HWND createDialog(CDialog* dialog, const DialogTemplate& dialogTemplate, HWND owner);
    HWND createControl(HWND parent, const char* className, int id, const char* text,
                       const RECT& pixels, DWORD style);

    void notifyParent(HWND control, WORD code);
    void installKeyboardInterface();

    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::uintptr_t nextHandle = 0x1000;
    std::vector<HWND> topLevelOrder; // dialogs in the order they were shown
};

// Conversions between CString (UTF-8 bytes, CR LF line breaks) and the toolkit's text.
QString ToQt(std::string_view bytes);
std::string FromQt(const QString& text);

// Fonts and icons behind their handles.
HFONT AfxDialogFont(const char* face, int points, int weight);
const QFont* AfxFontOf(HFONT font);
const QIcon* AfxIconOf(HICON icon);

// The program's title, used as the caption of message boxes.
QString AfxAppTitle();

// Modal loops the layer runs (dialogs, message boxes), innermost last, so a test can answer
// them as they open.
void AfxModalStarted(const ModalInfo& info, std::function<void(int)> end);
void AfxModalEnded();

// Dialog units of a dialog to pixels: x * baseX / 4, y * baseY / 8.
void AfxMapDialogRect(const WindowRecord& dialog, RECT* rect);
// The default processing of an edit control (text, selection, clipboard).
LRESULT AfxEditProcessing(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
