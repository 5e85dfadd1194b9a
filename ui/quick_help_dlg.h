// Quick Help: how to use the main window and the tray icon.
#pragma once

#include "ui/help_dlg.h"

class CQuickHelpDlg : public CHelpDlg {
public:
    explicit CQuickHelpDlg(CWnd* pParent = nullptr);
    ~CQuickHelpDlg() override = default;
};
