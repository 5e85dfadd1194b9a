// Identifiers of the program's resources, controls, commands and messages.
#pragma once

#include "common/facts.h"
#include "platform/types.h"

// Dialog templates.
inline constexpr UINT IDD_ABOUT = 100;
inline constexpr UINT IDD_MAIN = 101;
inline constexpr UINT IDD_CHANGEKEY = 108;
inline constexpr UINT IDD_KEYHELP = 110;
inline constexpr UINT IDD_QUICKHELP = 111;
inline constexpr UINT IDD_RECIPIENTS = 112;
inline constexpr UINT IDD_ADDRECIPIENT = 113;
inline constexpr UINT IDD_IMPORTIDENTITY = 114;

// Icons.
inline constexpr UINT IDI_APPICON = 102;

// Controls of the main window. The text box shares 103 with Show in Tray; every lookup by
// 103 finds the check box, which comes first among the window's children.
inline constexpr int IDC_ABOUT = 11;
inline constexpr int IDC_SHOWINTRAY = 103;
inline constexpr int IDC_TEXT = 103;
inline constexpr int IDC_ENCRYPT = 104;
inline constexpr int IDC_DECRYPT = 105;
inline constexpr int IDC_QUICKHELP = 106;
inline constexpr int IDC_CLEAR = 107;
inline constexpr int IDC_PASTE = 3000;
inline constexpr int IDC_AUTOCOPY = 3001;
inline constexpr int IDC_COPY = 3002;
inline constexpr int IDC_KEY = 3003;
inline constexpr int IDC_WORDWRAP = 3006;
inline constexpr int IDC_AUTOPASTE = 3008;

// Controls of the two help dialogs.
inline constexpr int IDC_SHOWAGAIN = 3008;

// Controls of the key editor. Its OK button is not IDOK: only the length test ends it with OK.
inline constexpr int IDC_KEYTEXT = 103;
inline constexpr int IDC_KEYCOPY = 104;
inline constexpr int IDC_KEYPASTE = 105;
inline constexpr int IDC_WHATSTHIS = 3000;
inline constexpr int IDC_KEYOK = 3002;
inline constexpr int IDC_REMEMBERKEY = 3004;
inline constexpr int IDC_STRONG = 3005;
inline constexpr int IDC_KEYSTRENGTH = 3010;
inline constexpr int IDC_GENERATE = 3011;
inline constexpr int IDC_RECIPIENTS = 3012;

// Controls of the Recipients dialog: the people Encrypt! seals to, and the user's own key.
inline constexpr int IDC_RECIPIENTLIST = 3100;
inline constexpr int IDC_ADDRECIPIENT = 3101;
inline constexpr int IDC_REMOVERECIPIENT = 3102;
inline constexpr int IDC_SEALTORECIPIENTS = 3103;
inline constexpr int IDC_PUBLICKEY = 3104;
inline constexpr int IDC_IDENTITYSTATUS = 3105;
inline constexpr int IDC_COPYPUBLICKEY = 3106;
inline constexpr int IDC_CREATEIDENTITY = 3107;
inline constexpr int IDC_IMPORTIDENTITY = 3108;
// Of the two it opens: a person's name and public key, and the user's own secret key.
inline constexpr int IDC_RECIPIENTNAME = 3110;
inline constexpr int IDC_RECIPIENTKEY = 3111;
inline constexpr int IDC_IDENTITYTEXT = 3112;

// Controls of the About dialog; " I Disagree" is also the dialog's result.
inline constexpr int IDC_WEBLINK = 105;
inline constexpr int IDC_DISAGREE = 302;

// Commands of the tray menu and the system menu.
inline constexpr int ID_TRAY_ENCRYPT = 600;
inline constexpr int ID_TRAY_DECRYPT = 601;
inline constexpr int ID_TRAY_SHOWWINDOW = 602;
inline constexpr int ID_TRAY_EXIT = 603;
inline constexpr int ID_TRAY_ABOUT = 604;

// The tray icon's callback message.
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 1;
// Posted by the main window to itself once it is up, when the keyring could not give the key.
inline constexpr UINT WM_KEYRINGTROUBLE = WM_USER + 2;
// Posted the same way when the settings file is there but could not be read.
inline constexpr UINT WM_SETTINGSTROUBLE = WM_USER + 3;
// Sent to the main window once a sealing or an opening on its worker thread has ended.
inline constexpr UINT WM_SEALJOBDONE = WM_USER + 4;
// Posted to the main window when the desktop did not take one of its notices.
inline constexpr UINT WM_NOTICEFAILED = WM_USER + 5;
