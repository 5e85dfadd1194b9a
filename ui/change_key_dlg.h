// The key editor, "Change Key": shows the key, copies it, pastes or takes a typed new one,
// and ends with OK only for a key of at least two characters.
#pragma once

#include "platform/afxwin.h"

class CChangeKeyDlg : public CDialog {
public:
    explicit CChangeKeyDlg(CWnd* pParent = nullptr);
    ~CChangeKeyDlg() override = default;

    // The key text as the edit box holds it (CR LF line breaks, nothing trimmed): the key to
    // show on the way in, the new key after an IDOK result.
    CString m_strKeyText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnKeyCopy();
    void OnKeyPaste();
    void OnWhatsThis();
    void OnKeyOK();

    DECLARE_MESSAGE_MAP()
};
