/*
 * Differs from its CHelpDlg base only in the template, IDD_QUICKHELP.
 */
#include "ui/quick_help_dlg.h"

#include "res/resource.h"

CQuickHelpDlg::CQuickHelpDlg(CWnd* pParent) : CHelpDlg(IDD_QUICKHELP, pParent) {}
