// CWnd: a window of the program, reached through its handle, with its message map.
#pragma once

#include "platform/cstring.h"
#include "platform/message_map.h"
#include "platform/types.h"

#include <cstddef>
#include <functional>
#include <string_view>

class CMenu;

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The object attached to a handle; for a control that has none, a lasting stand-in.
    static CWnd* FromHandle(HWND hWnd);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The first child with this identifier, in creation order; null when there is none.
    CWnd* GetDlgItem(int nID) const;

    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL ShowWindow(int nCmdShow);
    // Whether the window is shown (also when minimized), and whether it is minimized.
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void SetFocus();
    BOOL SetForegroundWindow();
    // The window's own menu, for the program to append its commands to.
    CMenu* GetSystemMenu(BOOL bRevert) const;

    void GetWindowText(CString& text) const;
    void SetWindowText(const CString& text);
    // The name screen readers give a control that has no label of its own, such as an edit
    // box whose text is what the user typed.
    void SetAccessibleName(LPCTSTR name);
    // For an edit control: whether its text is a secret (a key, a text just unscrambled).
    // Its copies then carry the mark that keeps them out of clipboard managers' histories; a
    // paste of the program's own marked copy marks it too. Other windows hold no secret.
    void MarkTextSecret(BOOL bSecret);
    // For an edit control: rewrites its text as SetWindowText would put rewrite's result there,
    // for a rewrite that changes only bytes from '!' to '}', each into a byte of that range,
    // and that depends on nothing but those bytes (the classic scramble): it is given the text
    // a stretch at a time, in order, with every other character as some byte outside that
    // range, and rewrites it in place. A long text is rewritten where the box holds it, without
    // a copy. FALSE when the box holds no text.
    BOOL RewriteText(const std::function<void(char* bytes, std::size_t length)>& rewrite);
    // For an edit control: whether the text GetWindowText would give holds these ASCII bytes
    // (without CR or LF), looked for where the box holds the text, which is not read out.
    BOOL TextHolds(std::string_view ascii) const;
    BOOL IsTextSecret() const;

    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT nFlags = 0);
    void MapDialogRect(RECT* rect) const;

    // A message box owned by this window, with the given caption (the application's title
    // when none is given).
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    virtual BOOL DestroyWindow();

    // Dispatches a message: the message map first, then default processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A dialog sees here each press of a key its keyboard gives a meaning (WM_KEYDOWN with the
    // VK_ code, hwnd the control with the focus) before that meaning is given; TRUE keeps it.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    static const MessageMap* GetThisMessageMap();

protected:
    virtual const MessageMap* GetMessageMap() const;
    // The default processing of a message for this kind of window.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();
    // Called after the window has received its last message.
    virtual void PostNcDestroy() {}

private:
    friend class WindowSystem; // calls PostNcDestroy once the window is gone
};

// The program's active window, which owns a dialog or message box given no parent.
CWnd* AfxGetActiveWindow();

// The pointer's place on the screen.
BOOL GetCursorPos(POINT* lpPoint);
// Raises and focuses a shown window; a minimized or hidden one stays as it is.
BOOL SetForegroundWindow(HWND hWnd);
