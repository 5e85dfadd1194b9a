#include "ui/about_dlg.h"

#include "common/facts.h"
#include "common/project.h"
#include "res/resource.h"

#include <string>
#include <string_view>

namespace {

// The control's text with its %s replaced by the value.
void FillIn(CWnd* control, std::string_view value) {
    CString text;
    control->GetWindowText(text);
    std::string filled = text.Str();
    if (const std::size_t at = filled.find("%s"); at != std::string::npos)
        filled.replace(at, 2, value);
    control->SetWindowText(CString(std::move(filled)));
}

} // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_BN_CLICKED(IDC_DISAGREE, OnDisagree)
    ON_BN_CLICKED(IDC_WEBLINK, OnWebLink)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUT, pParent) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillIn(GetDlgItem(IDC_VERSION), HUSHPAD_VERSION);
    FillIn(GetDlgItem(IDC_WEBLINK), WebAddressWithoutScheme());
    // The focus goes to the first tab stop, I Agree.
    return TRUE;
}

void CAboutDlg::OnDisagree() {
    EndDialog(IDC_DISAGREE);
}

void CAboutDlg::OnWebLink() {
    // Whether the page opened is not reported; the dialog stays either way.
    ShellExecuteA(m_hWnd, nullptr, WEB_ADDRESS, nullptr, nullptr, SW_SHOWNORMAL);
}
