/*
 * Passes the IDD_KEYHELP template to CHelpDlg, which supplies all other behaviour.
 */
#include "ui/key_help_dlg.h"

#include "res/resource.h"

CKeyHelpDlg::CKeyHelpDlg(CWnd* pParent) : CHelpDlg(IDD_KEYHELP, pParent) {}
