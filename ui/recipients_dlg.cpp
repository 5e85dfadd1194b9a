#include "ui/recipients_dlg.h"

#include "common/facts.h"
#include "common/translation.h"
#include "res/resource.h"
#include "seal/crypto.h"
#include "ui/add_recipient_dlg.h"
#include "ui/import_identity_dlg.h"
#include "ui/own_key.h"
#include "ui/settings.h"

#include <string>

namespace {

constexpr char CAPTION[] = N_("Recipients");

// Posted to the dialog by itself, so that the message comes once the dialog is up.
constexpr UINT WM_RECIPIENTSTROUBLE = WM_USER + 10;

} // namespace

BEGIN_MESSAGE_MAP(CRecipientsDlg, CDialog)
    ON_BN_CLICKED(IDC_ADDRECIPIENT, OnAddRecipient)
    ON_BN_CLICKED(IDC_REMOVERECIPIENT, OnRemoveRecipient)
    ON_LBN_SELCHANGE(IDC_RECIPIENTLIST, OnSelectRecipient)
    ON_BN_CLICKED(IDC_SEALTORECIPIENTS, OnSealToRecipients)
    ON_BN_CLICKED(IDC_COPYPUBLICKEY, OnCopyPublicKey)
    ON_BN_CLICKED(IDC_CREATEIDENTITY, OnCreateIdentity)
    ON_BN_CLICKED(IDC_IMPORTIDENTITY, OnImportIdentity)
    ON_MESSAGE(WM_RECIPIENTSTROUBLE, OnRecipientsTrouble)
END_MESSAGE_MAP()

CRecipientsDlg::CRecipientsDlg(CWnd* pParent) : CDialog(IDD_RECIPIENTS, pParent) {}

BOOL CRecipientsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowRecipients();
    const bool seal = ReadSetting(SETTING_SEALTORECIPIENTS) == 1;
    GetDlgItem(IDC_SEALTORECIPIENTS)->SendMessage(BM_SETCHECK, seal ? BST_CHECKED : BST_UNCHECKED);
    ShowIdentity();
    if (!m_strFileTrouble.IsEmpty())
        PostMessage(WM_RECIPIENTSTROUBLE, 0, 0);
    // The focus goes to the first tab stop, the list.
    return TRUE;
}

void CRecipientsDlg::ShowRecipients(const CString& lineText) {
    CWnd* list = GetDlgItem(IDC_RECIPIENTLIST);
    list->SendMessage(LB_RESETCONTENT);
    const RecipientsFile file = LoadRecipientsFile();
    m_strFileTrouble = file.bRead ? CString() : file.strWhy;
    m_lines = file.lines;
    m_entries = EntriesOf(m_lines);
    int selected = -1;
    for (const RecipientsEntry& entry : m_entries) {
        const std::string text = EntryText(m_lines, entry);
        const auto index = static_cast<int>(
            list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        if (!lineText.IsEmpty() && m_lines[entry.line].text == lineText.Str())
            selected = index;
    }
    list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(selected));
    // Nothing can be added to a file that cannot be read: it is left as it is.
    GetDlgItem(IDC_ADDRECIPIENT)->EnableWindow(file.bRead);
    OnSelectRecipient();
}

void CRecipientsDlg::OnSelectRecipient() {
    const LRESULT selected = GetDlgItem(IDC_RECIPIENTLIST)->SendMessage(LB_GETCURSEL);
    GetDlgItem(IDC_REMOVERECIPIENT)->EnableWindow(selected != LB_ERR);
}

LRESULT CRecipientsDlg::OnRecipientsTrouble(WPARAM, LPARAM) {
    // TRANSLATORS: %s names the file and what is wrong with it.
    const CString text(Format(Tr("The recipients file could not be read (%s).\n\nIt is left as "
                                 "it is, and nobody can be added to it.  Repair it or move it "
                                 "away, and open Recipients again."),
                              m_strFileTrouble.Str().c_str()));
    MessageBox(text, Tr(CAPTION), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

void CRecipientsDlg::OnAddRecipient() {
    CAddRecipientDlg add;
    const bool added = add.DoModal() == IDOK;
    // Also when nobody was added: another copy of Hushpad may have changed the file meanwhile.
    ShowRecipients(added ? add.m_strKeyLine : CString());
}

void CRecipientsDlg::OnRemoveRecipient() {
    const LRESULT selected = GetDlgItem(IDC_RECIPIENTLIST)->SendMessage(LB_GETCURSEL);
    if (selected == LB_ERR || static_cast<std::size_t>(selected) >= m_entries.size())
        return;
    const RecipientsEntry shown = m_entries[static_cast<std::size_t>(selected)];
    const std::string lineText = m_lines[shown.line].text;
    const CString question(
        shown.understood
            // TRANSLATORS: %s is the person's name in the list.
            ? Format(Tr("Remove \"%s\" from the people you seal to?  Their key goes from the "
                        "recipients file; to seal to them again, you need it again."),
                     shown.name.empty() ? Tr(NO_NAME) : shown.name.c_str())
            : Format(Tr("Remove line %zu from the recipients file?  It is not understood, and "
                        "goes as it is."),
                     shown.line + 1));
    if (MessageBox(question, Tr(CAPTION), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return;
    // The file as it is now: the line goes wherever it stands, and whatever else another copy
    // of Hushpad wrote meanwhile stays.
    RecipientsFile file = LoadRecipientsFile();
    CString why;
    if (!file.bRead) {
        why = file.strWhy;
    } else if (const std::optional<RecipientsEntry> entry = EntryWithText(file.lines, lineText)) {
        RemoveEntry(file.lines, *entry);
        if (SaveRecipientsFile(file.lines, why))
            why.Empty();
    }
    if (!why.IsEmpty()) {
        // TRANSLATORS: %s names the file and what is wrong with it.
        const CString text(Format(Tr("The recipients file could not be changed (%s), so the line "
                                     "stays."),
                                  why.Str().c_str()));
        MessageBox(text, Tr(CAPTION), MB_OK | MB_ICONERROR);
    }
    ShowRecipients();
}

void CRecipientsDlg::OnSealToRecipients() {
    CWnd* box = GetDlgItem(IDC_SEALTORECIPIENTS);
    const bool seal = box->SendMessage(BM_GETCHECK) == BST_CHECKED;
    if (WriteSetting(SETTING_SEALTORECIPIENTS, seal ? 1 : 0))
        return;
    // A choice that is not kept would leave Encrypt! as it was without a word.
    box->SendMessage(BM_SETCHECK, seal ? BST_UNCHECKED : BST_CHECKED);
    const CString text(Format(seal ? Tr("The settings file (%s) could not be written, so Encrypt! "
                                        "would not seal to these people.\n\nMake the file "
                                        "writable and try again.")
                                   : Tr("The settings file (%s) could not be written, so Encrypt! "
                                        "would go on sealing to these people.\n\nMake the file "
                                        "writable and try again."),
                              SETTINGS_PATH_TEXT));
    MessageBox(text, Tr(CAPTION), MB_OK | MB_ICONERROR);
}

void CRecipientsDlg::ShowIdentity() {
    const KeptIdentity kept = ReadKeptIdentity();
    GetDlgItem(IDC_PUBLICKEY)->SetWindowText(CString(kept.publicKey));
    GetDlgItem(IDC_IDENTITYSTATUS)->SetWindowText(DescribeKeptIdentity(kept));
    GetDlgItem(IDC_COPYPUBLICKEY)->EnableWindow(kept.state == KeptIdentity::State::Kept);
}

void CRecipientsDlg::OnCopyPublicKey() {
    CWnd* key = GetDlgItem(IDC_PUBLICKEY);
    key->SendMessage(EM_SETSEL, 0, -1);
    key->SendMessage(WM_COPY, 0, 0);
}

void CRecipientsDlg::OnCreateIdentity() {
    try {
        const seal::Identity identity = seal::Identity::Generate();
        if (!KeepIdentity(this, Tr(CAPTION), identity))
            return;
    } catch (const seal::crypto::CryptoError& error) {
        // TRANSLATORS: %s says why no key could be made.
        MessageBox(CString(Format(Tr("No key could be made: %s."), error.what())), Tr(CAPTION),
                   MB_OK | MB_ICONERROR);
        return;
    }
    ShowIdentity();
}

void CRecipientsDlg::OnImportIdentity() {
    CImportIdentityDlg import;
    if (import.DoModal() == IDOK)
        ShowIdentity();
}
