#include "ui/add_recipient_dlg.h"

#include "common/facts.h"
#include "res/resource.h"
#include "seal/keys.h"
#include "ui/recipients.h"

#include <string>
#include <string_view>

namespace {

constexpr char CAPTION[] = N_("Add Recipient");

// What a paste brings around the text: blanks and the line break at its end.
std::string Trimmed(const CString& text) {
    constexpr std::string_view AROUND = " \t\r\n";
    const std::string_view whole = text;
    const std::size_t start = whole.find_first_not_of(AROUND);
    if (start == std::string_view::npos)
        return {};
    return std::string(whole.substr(start, whole.find_last_not_of(AROUND) - start + 1));
}

} // namespace

CAddRecipientDlg::CAddRecipientDlg(CWnd* pParent) : CDialog(IDD_ADDRECIPIENT, pParent) {}

void CAddRecipientDlg::Refuse(const CString& text, int nIDFocus) {
    MessageBox(text, Tr(CAPTION), MB_OK | MB_ICONERROR);
    CWnd* box = GetDlgItem(nIDFocus);
    box->SetFocus();
    box->SendMessage(EM_SETSEL, 0, -1);
}

void CAddRecipientDlg::OnOK() {
    CString nameText, keyText;
    GetDlgItem(IDC_RECIPIENTNAME)->GetWindowText(nameText);
    GetDlgItem(IDC_RECIPIENTKEY)->GetWindowText(keyText);
    const std::string name = Trimmed(nameText);
    const std::string key = Trimmed(keyText);
    if (name.empty())
        return Refuse(Tr("Enter a name for this person, so that you can tell their key from the "
                         "others in the list."),
                      IDC_RECIPIENTNAME);
    if (key.empty())
        return Refuse(Tr("Paste the public key they sent you: age1…, or an SSH public key "
                         "(ssh-ed25519 … or ssh-rsa …)."),
                      IDC_RECIPIENTKEY);
    if (key.find_first_of("\r\n") != std::string::npos)
        return Refuse(Tr("The text holds more than one line.  A public key is one line: paste "
                         "one key at a time."),
                      IDC_RECIPIENTKEY);
    const seal::RecipientParse parse = seal::ParseRecipient(key);
    if (!parse.recipient)
        // TRANSLATORS: %s says what is wrong with the key.
        return Refuse(CString(Format(Tr("This is not a public key Hushpad can seal to: %s."),
                                     parse.problem.c_str())),
                      IDC_RECIPIENTKEY);

    // The file as it is now, so that nothing another copy of Hushpad wrote meanwhile is lost.
    RecipientsFile file = LoadRecipientsFile();
    if (!file.bRead)
        // TRANSLATORS: %s names the file and what is wrong with it.
        return Refuse(CString(Format(Tr("The recipients file could not be read (%s), so nobody "
                                        "can be added to it.  It is left as it is: repair it or "
                                        "move it away, and try again."),
                                     file.strWhy.Str().c_str())),
                      IDC_RECIPIENTKEY);
    if (const std::optional<RecipientsEntry> there = EntryWithKey(file.lines, *parse.recipient))
        // TRANSLATORS: %s is the person's name in the list.
        return Refuse(CString(Format(Tr("This key is in the list already, as \"%s\"."),
                                     there->name.empty() ? Tr(NO_NAME) : there->name.c_str())),
                      IDC_RECIPIENTKEY);
    seal::AppendRecipient(file.lines, name, *parse.recipient);
    CString why;
    if (!SaveRecipientsFile(file.lines, why))
        // TRANSLATORS: %s names the file and what is wrong with it.
        return Refuse(CString(Format(Tr("The recipients file could not be written (%s).  Make "
                                        "it writable and press OK again, or press Cancel."),
                                     why.Str().c_str())),
                      IDC_RECIPIENTKEY);
    m_strKeyLine = CString(file.lines.back().text);
    EndDialog(IDOK);
}
