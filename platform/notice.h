// Notices: short messages that the desktop shows by itself for a while, away from the program's
// windows, through its notification service; for what the program did while its window was
// out of sight.
#pragma once

#include "platform/types.h"

// Shows a notice with the application's title and icon, named after its desktop entry and
// without a sound, in place of the program's notice shown before, if it is still up. nType's
// icon flag says how it matters: MB_ICONEXCLAMATION or MB_ICONERROR keep it up longer.
//
// Returns at once and never waits on the desktop. 0 when there is no service to ask (no session
// bus); otherwise a number for this notice, and when the service turns out to be missing, or
// does not take the notice in time, hWnd is posted nFailMessage with that number in wParam, so
// that the program can tell the user another way.
UINT AfxShowNotice(HWND hWnd, UINT nFailMessage, LPCTSTR lpszSummary, LPCTSTR lpszBody,
                   UINT nType = MB_OK);
