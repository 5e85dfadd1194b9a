// About: the program's name and version, its terms, and a button to the maker's web page.
// " I Disagree" ends the dialog with its own identifier, which ends the program. The version
// and the address go into the template's texts, translated, as the dialog opens.
#pragma once

#include "platform/afxwin.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);
    ~CAboutDlg() override = default;

protected:
    BOOL OnInitDialog() override;
    void OnDisagree();
    void OnWebLink();

    DECLARE_MESSAGE_MAP()
};
