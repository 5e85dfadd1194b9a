// What the two help dialogs share: the "show this again" check box and the way its choice is
// kept in the settings.
#pragma once

#include "common/facts.h"
#include "platform/afxwin.h"

class CHelpDlg : public CDialog {
public:
    ~CHelpDlg() override = default;

    // Whether the dialog comes up by itself: only when the setting is exactly 1.
    static bool ComesUpByItself(const IntSetting& setting);
    // The check box's preset from the setting: checked for any value but 0.
    static BOOL PresetFrom(const IntSetting& setting);

    // Presets the check box, runs the dialog, and stores the box as the dialog leaves it
    // (OK takes the box, any other way out keeps the preset); the result does not matter.
    void ShowAndRemember(const IntSetting& setting, BOOL bPreset);

    BOOL m_bShowAgain; // the "show this again" box: 1 checked, 0 not

protected:
    CHelpDlg(UINT nIDTemplate, CWnd* pParent);
    void DoDataExchange(CDataExchange* pDX) override;
};
