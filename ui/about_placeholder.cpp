// Stands in for the About command until the About dialog exists.
#include "ui/hushpad_dlg.h"

void CHushpadDlg::OnAbout() {
    m_bReady = 0;
    m_bReady = 1;
}
