// Tray icons: Shell_NotifyIcon over the desktop's tray. Mouse activity on an icon reaches
// its window as the icon's callback message, with the icon's identifier in wParam and the
// mouse message in lParam.
#pragma once

#include "platform/types.h"

// The record describing an icon. Only the fields named by uFlags are used.
struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[64];
};

// NIM_ADD puts the icon for (hWnd, uID) in the tray, NIM_DELETE takes it out. Where the
// desktop has no tray the icon is quietly missing, and it appears once a tray starts.
BOOL Shell_NotifyIcon(DWORD dwMessage, NOTIFYICONDATA* lpData);

// Copies at most iMaxLength - 1 characters and a terminator.
char* lstrcpyn(char* lpString1, const char* lpString2, int iMaxLength);
