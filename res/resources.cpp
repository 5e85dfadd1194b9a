#include "res/resources.h"

#include "common/facts.h"
#include "res/resource.h"

#include "res/icon/appicon_16.xpm"
#include "res/icon/appicon_32.xpm"

namespace {

constexpr DWORD PUSHBUTTON = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD CHECKBOX = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD GROUPBOX = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

// The main window. Positions and sizes are in dialog units; the order is the tab order.
DialogTemplate mainDialog() {
    return {IDD_MAIN,
            "Hushpad!",
            30,
            40,
            283,
            209,
            WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER |
                DS_SETFONT | DS_FIXEDSYS | DS_3DLOOK,
            "MS Sans Serif",
            8,
            FW_BOLD,
            {
                {WC_BUTTON, IDCANCEL, "Quit", 196, 188, 84, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_ABOUT, "&About", 100, 188, 84, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_ENCRYPT, "Encrypt!", 12, 136, 92, 20, PUSHBUTTON},
                {WC_BUTTON, IDC_DECRYPT, "Decrypt!", 148, 136, 84, 20, PUSHBUTTON},
                {WC_BUTTON, IDC_PASTE, "Paste", 240, 12, 32, 52, PUSHBUTTON},
                {WC_BUTTON, IDC_COPY, "Copy", 240, 76, 32, 52, PUSHBUTTON},
                {WC_BUTTON, -1, "", 4, 0, 276, 164, GROUPBOX},
                {WC_BUTTON, IDC_WORDWRAP, "Word Wrap", 20, 168, 56, 8, CHECKBOX},
                {WC_BUTTON, IDC_QUICKHELP, "Quick Help", 4, 188, 84, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_AUTOPASTE, "Auto Paste", 152, 168, 48, 8, CHECKBOX},
                {WC_BUTTON, IDC_AUTOCOPY, "Auto Copy", 216, 168, 52, 8, CHECKBOX},
                {WC_BUTTON, IDC_KEY, "Key...", 240, 136, 32, 20, PUSHBUTTON},
                {WC_BUTTON, -1, "", 4, 160, 276, 20, GROUPBOX},
                {WC_BUTTON, IDC_SHOWINTRAY, "Show in Tray", 84, 168, 60, 8, CHECKBOX},
                {WC_BUTTON, IDC_CLEAR, "Clear", 112, 136, 28, 20, PUSHBUTTON},
            }};
}

} // namespace

const ResourceTable& HushpadResources() {
    static const ResourceTable table{
        {mainDialog()},
        {{AFX_IDS_APP_TITLE, APP_TITLE_TEXT}},
        {{IDI_APPICON, {appicon_32_xpm, appicon_16_xpm}}},
    };
    return table;
}
