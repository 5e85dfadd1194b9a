// The key editor, "Change Key": shows the key, copies it, pastes, generates or takes a typed
// new one, and ends with OK only for a key of at least two characters. Under the buttons, one
// box keeps the accepted key in the desktop keyring for the next start, or takes it out again,
// and the last one chooses whether Encrypt! seals in the age format (AgeEncrypt); while it is
// ticked, a line under it says how strong the key is for sealing, and OK asks before it takes
// a key that sealing refuses. Recipients... opens the people to seal to instead of the key.
#pragma once

#include "platform/afxwin.h"

class CChangeKeyDlg : public CDialog {
public:
    explicit CChangeKeyDlg(CWnd* pParent = nullptr);
    ~CChangeKeyDlg() override = default;

    // The key text as the edit box holds it (CR LF line breaks, nothing trimmed): the key to
    // show on the way in, the new key after an IDOK result. Wiped when it goes, as every
    // CString is; Qt's own copies (the clipboard's, after Copy) are out of its reach.
    CString m_strKeyText;
    // Whether "Remember this key in the keyring" shows checked when the editor opens.
    BOOL m_bRememberKey = FALSE;

protected:
    BOOL OnInitDialog() override;

    void OnKeyCopy();
    void OnKeyPaste();
    void OnWhatsThis();
    void OnKeyOK();
    void OnKeyChange();
    void OnSealBox();
    void OnGenerate();
    void OnRecipients();

private:
    BOOL IsSealBoxTicked() const;
    void ShowStrength();
    // TRUE when OK may take the key as the seal box stands: asks when sealing would refuse it.
    BOOL TakesKeyForSealing();
    // Stores the accepted key in the keyring or removes it, as the box says; FALSE, with the
    // reason shown, when the editor has to stay open.
    BOOL KeepRememberChoice();
    // Says that a setting the editor's choice needs could not be saved: the message (a
    // translated format whose %s is the settings file) says what that would mean, and the
    // other way out besides making the file writable.
    void SaySettingsNotWritten(const char* message);

    DECLARE_MESSAGE_MAP()
};
