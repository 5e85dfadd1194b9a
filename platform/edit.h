// CEdit: an edit control the program creates at run time.
#pragma once

#include "platform/wnd.h"

class CEdit : public CWnd {
public:
    // A child edit control with this style, rectangle (pixels), parent and identifier,
    // and no extended style.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
};
