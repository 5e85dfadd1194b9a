// Key help, "What's a KEY for??": what the cipher key is for.
#pragma once

#include "ui/help_dlg.h"

class CKeyHelpDlg : public CHelpDlg {
public:
    explicit CKeyHelpDlg(CWnd* pParent = nullptr);
    ~CKeyHelpDlg() override = default;
};
