// Windows, dialogs and controls: CWnd, CDialog, CEdit, CMenu, and the message maps that bind
// messages, control notifications and commands to member handlers.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class CWnd;
class CDataExchange;
class QEventLoop;

// One entry of a message map: a message (for WM_COMMAND also a notification code and a
// control or command identifier) and the member that handles it.
struct MessageMapEntry {
    UINT message;
    UINT code;
    UINT id;
    LRESULT (*invoke)(CWnd* self, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries; // ends with an entry whose invoke is null
};

#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const MessageMap* GetThisMessageMap();                                                  \
                                                                                                   \
protected:                                                                                         \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const MessageMap* theClass::GetThisMessageMap() {                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, nullptr }                                                                           \
    }                                                                                              \
    ;                                                                                              \
    static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries};                        \
    return &map;                                                                                   \
    }

#define AFX_HANDLER(body)                                                                          \
    [](CWnd* self, WPARAM wParam, LPARAM lParam) -> LRESULT {                                      \
        [[maybe_unused]] auto* me = static_cast<ThisClass*>(self);                                 \
        (void)wParam;                                                                              \
        (void)lParam;                                                                              \
        body;                                                                                      \
    }

// A command from a menu or an accelerator (notification code 0).
#define ON_COMMAND(id, fn)                                                                         \
    { WM_COMMAND, 0, (id), AFX_HANDLER(me->fn(); return 0) }                                       \
    ,
// A click of a push button or check box.
#define ON_BN_CLICKED(id, fn)                                                                      \
    { WM_COMMAND, BN_CLICKED, (id), AFX_HANDLER(me->fn(); return 0) }                              \
    ,
// A message with its raw parameters: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(msg, fn) {(msg), 0, 0, AFX_HANDLER(return me->fn(wParam, lParam))},
#define ON_WM_DESTROY()                                                                            \
    { WM_DESTROY, 0, 0, AFX_HANDLER(me->OnDestroy(); return 0) }                                   \
    ,
#define ON_WM_DRAWCLIPBOARD()                                                                      \
    { WM_DRAWCLIPBOARD, 0, 0, AFX_HANDLER(me->OnDrawClipboard(); return 0) }                       \
    ,
#define ON_WM_CHANGECBCHAIN()                                                                      \
    {                                                                                              \
        WM_CHANGECBCHAIN, 0, 0,                                                                    \
            AFX_HANDLER(me->OnChangeCbChain(reinterpret_cast<HWND>(wParam),                        \
                                            reinterpret_cast<HWND>(lParam));                       \
                        return 0)                                                                  \
    }                                                                                              \
    ,
#define ON_WM_SYSCOMMAND()                                                                         \
    {                                                                                              \
        WM_SYSCOMMAND, 0, 0,                                                                       \
            AFX_HANDLER(me->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0)             \
    }                                                                                              \
    ,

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
    int GetDlgCtrlID() const;

    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();

    void GetWindowText(CString& text) const;
    void SetWindowText(const CString& text);

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT nFlags = 0);
    void MapDialogRect(RECT* rect) const;

    virtual BOOL DestroyWindow();

    // Dispatches a message: the message map first, then default processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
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
    friend struct WindowSystem;
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<CurrentMessage> m_messages; // nested: a sent message can arrive inside another
};

// A popup menu, built item by item.
class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates a modeless dialog from the template; OnInitDialog runs inside.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Runs the dialog modally, disabling its owner, and returns the EndDialog code.
    virtual int DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Runs DoDataExchange: FALSE loads the controls, TRUE saves them.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    QEventLoop* m_modalLoop = nullptr;
    bool m_modal = false;
    bool m_modalDone = false;
    int m_modalResult = 0;
};

class CEdit : public CWnd {
public:
    // A child edit control with this style, rectangle (pixels), parent and identifier,
    // and no extended style.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
};

// The data exchange of one UpdateData call.
class CDataExchange {
public:
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// The owner of the current message loop's dialogs: the active window of this program.
CWnd* AfxGetActiveWindow();
