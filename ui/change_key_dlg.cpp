#include "ui/change_key_dlg.h"

#include "cipher/cipher.h"
#include "common/facts.h"
#include "common/translation.h"
#include "res/resource.h"
#include "strength/passphrase.h"
#include "ui/key_help_dlg.h"
#include "ui/key_strength.h"
#include "ui/recipients_dlg.h"
#include "ui/settings.h"

#include <string>

namespace {

// The caption of the editor's messages.
constexpr char CAPTION[] = N_("Key Entry");

} // namespace

BEGIN_MESSAGE_MAP(CChangeKeyDlg, CDialog)
    ON_BN_CLICKED(IDC_KEYCOPY, OnKeyCopy)
    ON_BN_CLICKED(IDC_KEYPASTE, OnKeyPaste)
    ON_BN_CLICKED(IDC_WHATSTHIS, OnWhatsThis)
    ON_BN_CLICKED(IDC_KEYOK, OnKeyOK)
    ON_EN_CHANGE(IDC_KEYTEXT, OnKeyChange)
    ON_BN_CLICKED(IDC_STRONG, OnSealBox)
    ON_BN_CLICKED(IDC_GENERATE, OnGenerate)
    ON_BN_CLICKED(IDC_RECIPIENTS, OnRecipients)
END_MESSAGE_MAP()

CChangeKeyDlg::CChangeKeyDlg(CWnd* pParent) : CDialog(IDD_CHANGEKEY, pParent) {}

BOOL CChangeKeyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    GetDlgItem(IDC_KEYTEXT)->SetWindowText(m_strKeyText);
    // The box has no label: screen readers call it by this name.
    GetDlgItem(IDC_KEYTEXT)->SetAccessibleName(Tr("Key"));
    // Copy puts the key on the clipboard marked as a secret.
    GetDlgItem(IDC_KEYTEXT)->MarkTextSecret(TRUE);
    GetDlgItem(IDC_REMEMBERKEY)
        ->SendMessage(BM_SETCHECK, m_bRememberKey ? BST_CHECKED : BST_UNCHECKED);
    const bool seal = ReadSetting(SETTING_AGEENCRYPT) == 1;
    GetDlgItem(IDC_STRONG)->SendMessage(BM_SETCHECK, seal ? BST_CHECKED : BST_UNCHECKED);
    ShowStrength();
    // The focus goes to the first tab stop, OK, so Return accepts the key as shown.
    return TRUE;
}

void CChangeKeyDlg::OnKeyCopy() {
    CWnd* edit = GetDlgItem(IDC_KEYTEXT);
    edit->SendMessage(EM_SETSEL, 0, -1);
    edit->SendMessage(EM_SCROLLCARET, 0, 0);
    edit->SendMessage(WM_COPY, 0, 0);
}

void CChangeKeyDlg::OnKeyPaste() {
    CWnd* edit = GetDlgItem(IDC_KEYTEXT);
    edit->SetWindowText("");
    edit->SendMessage(WM_PASTE, 0, 0);
}

void CChangeKeyDlg::OnWhatsThis() {
    CKeyHelpDlg help;
    help.ShowAndRemember(SETTING_SHOWKHELP, CHelpDlg::PresetFrom(SETTING_SHOWKHELP));
}

void CChangeKeyDlg::OnKeyOK() {
    GetDlgItem(IDC_KEYTEXT)->GetWindowText(m_strKeyText);
    // Every byte counts, a line break as two; the same minimum as Encrypt! and Decrypt! ask.
    if (!IsKeyValid(m_strKeyText)) {
        MessageBox(Tr("You must enter a key containing at least 2 characters."), Tr(CAPTION),
                   MB_OK | MB_ICONERROR);
        return;
    }
    if (!TakesKeyForSealing())
        return;
    // Written when it changes, so an OK that changes nothing leaves the settings file alone.
    // A choice that is not saved would leave Encrypt! as it was without a word: the editor
    // stays open instead. Before the keyring is touched, so that Cancel then keeps things as
    // they were; and put back when the keyring step fails.
    const UINT sealBefore = ReadSetting(SETTING_AGEENCRYPT);
    const UINT seal = IsSealBoxTicked() ? 1 : 0;
    if (sealBefore != seal && !WriteSetting(SETTING_AGEENCRYPT, static_cast<int>(seal))) {
        SaySettingsNotWritten(seal ? Tr("The settings file (%s) could not be written, so Encrypt! "
                                        "would not seal in the age format.\n\nMake the file "
                                        "writable and press OK again, or press Cancel to keep "
                                        "things as they were.")
                                   : Tr("The settings file (%s) could not be written, so Encrypt! "
                                        "would go on sealing in the age format.\n\nMake the "
                                        "file writable and press OK again, or press Cancel to "
                                        "keep things as they were."));
        return;
    }
    if (!KeepRememberChoice()) {
        if (sealBefore != seal)
            WriteSetting(SETTING_AGEENCRYPT, static_cast<int>(sealBefore));
        return;
    }
    EndDialog(IDOK);
}

BOOL CChangeKeyDlg::IsSealBoxTicked() const {
    return GetDlgItem(IDC_STRONG)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

// The line says what the key is worth while the seal box is ticked; the classic scramble asks
// only for two characters, so without the box there is nothing to say.
void CChangeKeyDlg::ShowStrength() {
    CWnd* line = GetDlgItem(IDC_KEYSTRENGTH);
    if (!IsSealBoxTicked()) {
        line->ShowWindow(SW_HIDE);
        return;
    }
    CString key;
    GetDlgItem(IDC_KEYTEXT)->GetWindowText(key);
    line->SetWindowText(KeyStrengthLine(key));
    line->ShowWindow(SW_SHOW);
}

void CChangeKeyDlg::OnKeyChange() {
    ShowStrength();
}

void CChangeKeyDlg::OnSealBox() {
    ShowStrength();
}

void CChangeKeyDlg::OnGenerate() {
    std::string passphrase;
    try {
        passphrase = strength::GeneratePassphrase();
    } catch (const strength::RandomSourceError& error) {
        // TRANSLATORS: %s says why the system's random source gave nothing.
        MessageBox(CString(Format(Tr("No passphrase could be made: %s."), error.what())),
                   Tr(CAPTION), MB_OK | MB_ICONERROR);
        return;
    }
    GetDlgItem(IDC_KEYTEXT)->SetWindowText(CString(std::move(passphrase)));
}

// With the seal box ticked, a key that sealing refuses is taken only when the user says so:
// it may be meant for the classic scramble. Encrypt! goes on refusing to seal with it.
BOOL CChangeKeyDlg::TakesKeyForSealing() {
    if (!IsSealBoxTicked())
        return TRUE;
    const std::optional<CString> question = WeakKeyQuestion(m_strKeyText);
    // No is the default: Enter does not take a weak key by accident.
    return !question || MessageBox(*question, Tr(CAPTION),
                                   MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

// The message, a translated format, names the settings file where its %s stands.
void CChangeKeyDlg::SaySettingsNotWritten(const char* message) {
    MessageBox(CString(Format(message, SETTINGS_PATH_TEXT)), Tr(CAPTION), MB_OK | MB_ICONERROR);
}

BOOL CChangeKeyDlg::KeepRememberChoice() {
    const BOOL wasStored = ReadSetting(SETTING_KEYINKEYRING) != 0;
    CString reason;
    if (GetDlgItem(IDC_REMEMBERKEY)->SendMessage(BM_GETCHECK) == BST_CHECKED) {
        // The setting follows the keyring, so it never names a key the keyring lacks.
        if (!StoreKeyInKeyring(m_strKeyText, reason)) {
            // TRANSLATORS: %s says why the keyring did not take the key.
            const CString text(Format(Tr("The key could not be stored: %s.\n\nUnlock the keyring "
                                         "and press OK again, or untick \"Remember this key in "
                                         "the keyring\" to use the key until Hushpad ends."),
                                      reason.Str().c_str()));
            MessageBox(text, Tr(CAPTION), MB_OK | MB_ICONERROR);
            return FALSE;
        }
        if (!WriteSetting(SETTING_KEYINKEYRING, 1)) {
            // Without the setting the next start would not look in the keyring: a key newly
            // put there would only lie in it, so it goes again.
            if (!wasStored)
                RemoveKeyFromKeyring(reason);
            SaySettingsNotWritten(Tr("The settings file (%s) could not be written, so the next "
                                     "start would not take the key from the keyring.\n\nMake "
                                     "the file writable and press OK again, or untick "
                                     "\"Remember this key in the keyring\" to use the key until "
                                     "Hushpad ends."));
            return FALSE;
        }
        return TRUE;
    }
    if (!wasStored)
        return TRUE;
    // The setting first: once it is 0 the stored key is never read again, removed or not.
    // While it cannot be written, the next start would still take the key: it stays.
    if (!WriteSetting(SETTING_KEYINKEYRING, 0)) {
        SaySettingsNotWritten(Tr("The settings file (%s) could not be written, so the next start "
                                 "would still take the key from the keyring.\n\nMake the file "
                                 "writable and press OK again, or press Cancel to keep it "
                                 "there."));
        return FALSE;
    }
    if (!RemoveKeyFromKeyring(reason)) {
        // TRANSLATORS: %s says why the keyring kept the key. "Hushpad key" is the entry's name
        // in the keyring, which stays as it is.
        const CString text(Format(Tr("Hushpad will not use the key in the keyring again, but "
                                     "could not remove it: %s.\n\nRemove the entry \"Hushpad "
                                     "key\" with the desktop's password manager (Passwords and "
                                     "Keys, KWalletManager) to have it gone."),
                                  reason.Str().c_str()));
        MessageBox(text, Tr(CAPTION), MB_OK | MB_ICONEXCLAMATION);
    }
    return TRUE;
}

// Modal over the editor; what changes there is kept at once, whatever the editor's end.
void CChangeKeyDlg::OnRecipients() {
    CRecipientsDlg recipients;
    recipients.DoModal();
}
