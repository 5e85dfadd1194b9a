#include "ui/import_identity_dlg.h"

#include "common/translation.h"
#include "res/resource.h"
#include "seal/key_files.h"
#include "seal/keys.h"
#include "ui/own_key.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char CAPTION[] = N_("Import Your Key");

// The one X25519 identity the pasted text holds, or why there is none. The text may be the
// secret line alone or all of age-keygen's file, comments included.
struct Pasted {
    std::optional<seal::Identity> identity;
    std::string problem;
};

std::string NotASecretKey(const std::string& problem) {
    // TRANSLATORS: %s says what is wrong with the pasted text.
    return Format(Tr("This is not an age secret key: %s."), problem.c_str());
}

Pasted ReadPasted(std::string_view text) {
    constexpr std::string_view AROUND = " \t\r\n";
    const std::size_t start = text.find_first_not_of(AROUND);
    if (start == std::string_view::npos)
        return {std::nullopt, Tr("Paste your secret key: the AGE-SECRET-KEY-1… line that "
                                 "age-keygen wrote.")};
    text = text.substr(start, text.find_last_not_of(AROUND) - start + 1);
    Pasted pasted;
    if (text.find('\n') == std::string_view::npos) {
        seal::IdentityParse parse = seal::ParseIdentity(text);
        if (!parse.identity)
            return {std::nullopt, NotASecretKey(parse.problem)};
        pasted.identity.emplace(std::move(*parse.identity));
        return pasted;
    }
    seal::IdentityFile file = seal::ParseIdentityFile(text);
    if (!file.problem.empty())
        return {std::nullopt, NotASecretKey(file.problem)};
    if (const std::size_t count = file.identities.size(); count > 1)
        return {std::nullopt, Format(TrPlural("The text holds %zu secret key: paste the one to "
                                              "keep.",
                                              "The text holds %zu secret keys: paste the one to "
                                              "keep.",
                                              count),
                                     count)};
    if (file.identities.front().Type() != seal::KeyType::X25519)
        return {std::nullopt,
                Tr("This is an SSH key.  Hushpad keeps an age key of its own "
                   "(AGE-SECRET-KEY-1…); a text sealed to an SSH key opens with hushpad-cli "
                   "decrypt --identity FILE.")};
    pasted.identity.emplace(std::move(file.identities.front()));
    return pasted;
}

} // namespace

CImportIdentityDlg::CImportIdentityDlg(CWnd* pParent) : CDialog(IDD_IMPORTIDENTITY, pParent) {}

void CImportIdentityDlg::OnOK() {
    CWnd* box = GetDlgItem(IDC_IDENTITYTEXT);
    CString text;
    box->GetWindowText(text);
    Pasted pasted = ReadPasted(text);
    text.Empty();
    if (!pasted.identity) {
        MessageBox(CString(pasted.problem), Tr(CAPTION), MB_OK | MB_ICONERROR);
        box->SetFocus();
        box->SendMessage(EM_SETSEL, 0, -1);
        return;
    }
    if (!KeepIdentity(this, Tr(CAPTION), *pasted.identity))
        return;
    box->SetWindowText("");
    EndDialog(IDOK);
}
