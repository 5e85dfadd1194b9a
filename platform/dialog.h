// CDialog: a window built from a dialog template, modeless (Create) or modal (DoModal), and
// the data exchange between a dialog's controls and its members.
#pragma once

#include "platform/wnd.h"

class CDataExchange;
class QEventLoop;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates a modeless dialog from the template; OnInitDialog runs inside.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Runs the dialog modally, disabling its owner, and returns the EndDialog code, or -1
    // when the dialog cannot be created.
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

// The data exchange of one UpdateData call.
class CDataExchange {
public:
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// A check box and an int member: BST_CHECKED is 1, BST_UNCHECKED 0.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
