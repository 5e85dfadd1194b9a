#include "ui/help_dlg.h"

#include "res/resource.h"

CHelpDlg::CHelpDlg(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_bShowAgain(0) {}

void CHelpDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_SHOWAGAIN, m_bShowAgain);
}

bool CHelpDlg::ComesUpByItself(const IntSetting& setting) {
    return AfxGetApp()->GetProfileInt(SETTINGS_SECTION, setting.name, setting.defaultValue) == 1;
}

BOOL CHelpDlg::PresetFrom(const IntSetting& setting) {
    return AfxGetApp()->GetProfileInt(SETTINGS_SECTION, setting.name, setting.defaultValue) != 0;
}

void CHelpDlg::ShowAndRemember(const IntSetting& setting, BOOL bPreset) {
    m_bShowAgain = bPreset;
    DoModal();
    AfxGetApp()->WriteProfileInt(SETTINGS_SECTION, setting.name, m_bShowAgain ? 1 : 0);
}
