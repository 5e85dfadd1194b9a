#include "res/resources.h"

#include "common/facts.h"
#include "common/project.h"
#include "common/translation.h"
#include "res/resource.h"

#include "res/icon/appicon_16.xpm"
#include "res/icon/appicon_32.xpm"

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

constexpr DWORD PUSHBUTTON = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD CHECKBOX = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD GROUPBOX = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD LTEXT = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD ICON = WS_CHILD | WS_VISIBLE | SS_ICON;
constexpr DWORD KEY_EDIT = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                           WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN;
constexpr DWORD LINE_EDIT = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD LISTBOX = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;

// The modal dialogs' frame; About leaves out WS_VISIBLE, DoModal shows it.
constexpr DWORD MODAL_FRAME = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The main window. Positions and sizes are in dialog units; the order is the tab order.
DialogTemplate MainDialog() {
    return {IDD_MAIN,
            N_("Hushpad!"),
            30,
            40,
            283,
            209,
            WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER |
                DS_SETFONT,
            "MS Sans Serif",
            8,
            FW_BOLD,
            {
                {WC_BUTTON, IDCANCEL, N_("Quit"), 196, 188, 84, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_ABOUT, N_("&About"), 100, 188, 84, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_ENCRYPT, N_("Encrypt!"), 12, 136, 92, 20, PUSHBUTTON},
                {WC_BUTTON, IDC_DECRYPT, N_("Decrypt!"), 148, 136, 84, 20, PUSHBUTTON},
                {WC_BUTTON, IDC_PASTE, N_("Paste"), 240, 12, 32, 52, PUSHBUTTON},
                {WC_BUTTON, IDC_COPY, N_("Copy"), 240, 76, 32, 52, PUSHBUTTON},
                {WC_BUTTON, -1, "", 4, 0, 276, 164, GROUPBOX},
                {WC_BUTTON, IDC_WORDWRAP, N_("Word Wrap"), 20, 168, 56, 8, CHECKBOX},
                {WC_BUTTON, IDC_QUICKHELP, N_("Quick Help"), 4, 188, 84, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_AUTOPASTE, N_("Auto Paste"), 152, 168, 48, 8, CHECKBOX},
                {WC_BUTTON, IDC_AUTOCOPY, N_("Auto Copy"), 216, 168, 52, 8, CHECKBOX},
                {WC_BUTTON, IDC_KEY, N_("Key..."), 240, 136, 32, 20, PUSHBUTTON},
                {WC_BUTTON, -1, "", 4, 160, 276, 20, GROUPBOX},
                {WC_BUTTON, IDC_SHOWINTRAY, N_("Show in Tray"), 84, 168, 60, 8, CHECKBOX},
                {WC_BUTTON, IDC_CLEAR, N_("Clear"), 112, 136, 28, 20, PUSHBUTTON},
            }};
}

DialogTemplate QuickHelpDialog() {
    return {
        IDD_QUICKHELP,
        N_("Quick Help"),
        10,
        10,
        159,
        193,
        MODAL_FRAME | WS_VISIBLE,
        "MS Sans Serif",
        8,
        FW_BOLD,
        {
            {WC_BUTTON, IDOK, N_("OK"), 100, 172, 52, 16, PUSHBUTTON},
            {WC_BUTTON, IDC_SHOWAGAIN, N_("Show this on startup"), 4, 172, 84, 12, CHECKBOX},
            {WC_STATIC, -1,
             N_("This program is pretty straight forward.  Simply cut or copy the text to "
                "encrypt out of the source application, press \"Encrypt\" button and the text "
                "will be encrypted.  Now go back to your source application and PASTE the "
                "encrypted text in."),
             4, 4, 152, 52, LTEXT},
            {WC_STATIC, -1,
             N_("The text is scrambled with a keyed substitution.  It keeps casual eyes out, but "
                "it is not strong encryption: do not trust it with real secrets.  You and "
                "whoever else is to read your scrambled messages should use a unique KEY.  A "
                "message can only be decrypted using the same key that was used to encrypt it."),
             4, 52, 152, 56, LTEXT},
            {WC_STATIC, -1,
             N_("Check off the \"Show in Tray\" box to put a small icon in the taskbar tray (next "
                "to the time).  You can right click on this icon to quickly encrypt or decrypt "
                "the clipboard without the need to use the main window.  Single left-click to "
                "hide the window, and double left-click to show it."),
             4, 112, 148, 56, LTEXT},
        }};
}

// The second text takes four lines, for the warning about the shipped key, and the first eight,
// for how to make a strong key; each has a line's room more than the original layout, and the
// second text, the buttons and the dialog's bottom sit that much lower, keeping the gap
// between the texts. A third text, of five lines, tells of sealing to people without a shared
// key, after the same gap, and the buttons and the bottom sit that much lower again.
DialogTemplate KeyHelpDialog() {
    return {
        IDD_KEYHELP,
        N_("What's a KEY for??"),
        10,
        10,
        203,
        192,
        MODAL_FRAME | WS_VISIBLE,
        "MS Sans Serif",
        8,
        FW_BOLD,
        {
            {WC_BUTTON, IDOK, N_("OK"), 148, 168, 52, 16, PUSHBUTTON},
            {WC_BUTTON, IDC_SHOWAGAIN, N_("Show this on key edit"), 4, 172, 120, 12, CHECKBOX},
            {WC_STATIC, -1,
             N_("This KEY is what the program uses to encrypt the text.  Think of it as a "
                "password of sorts.  Text encrypted with a certain key must have the EXACT SAME "
                "KEY to decrypt it correctly.  If you are transmitting the encrypted material "
                "across the internet, it is not a good idea to send the key with it.  Press "
                "\"Generate\" in the key editor for a key of random words, or use a long phrase "
                "of random words, and give it to the other side some other way.  Both of you "
                "must keep it from everyone else."),
             5, 7, 194, 73, LTEXT},
            {WC_STATIC, -1,
             N_("Please note that a valid key must be more than 1 character and should be less "
                "than a few paragraphs.  The default key comes with every copy of Hushpad, so "
                "anyone who has Hushpad can read text scrambled with it."),
             4, 80, 196, 36, LTEXT},
            {WC_STATIC, -1,
             N_("Or share no key at all: press \"Recipients...\" in the key editor, add the "
                "public keys your friends send you, send them yours, and seal to these people "
                "instead.  Only they can open what you seal, each with their own secret key."),
             4, 120, 196, 40, LTEXT},
        }};
}

// Under the check boxes, the key's strength for sealing (shown while the seal box is ticked)
// and Generate beside it, in the column of Cancel; the dialog is 16 units taller for them.
// Below that row, the way to the people to seal to instead, with the same margin under it: 18
// units more.
DialogTemplate ChangeKeyDialog() {
    return {IDD_CHANGEKEY,
            N_("Change Key"),
            10,
            10,
            257,
            239,
            MODAL_FRAME | WS_VISIBLE,
            "MS Sans Serif",
            8,
            FW_BOLD,
            {
                {WC_BUTTON, IDC_KEYOK, N_("OK"), 136, 152, 52, 16, PUSHBUTTON},
                {WC_BUTTON, IDCANCEL, N_("Cancel"), 196, 152, 52, 16, PUSHBUTTON},
                {WC_EDIT, IDC_KEYTEXT, "", 7, 8, 240, 136, KEY_EDIT},
                {WC_BUTTON, IDC_KEYCOPY, N_("Copy"), 8, 152, 28, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_KEYPASTE, N_("Paste"), 44, 152, 28, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_WHATSTHIS, N_("What's This?"), 80, 152, 48, 16, PUSHBUTTON},
                {WC_BUTTON, IDC_REMEMBERKEY, N_("Remember this key in the keyring"), 8, 174, 240,
                 10, CHECKBOX},
                {WC_BUTTON, IDC_STRONG, N_("Seal with the key as a passphrase (age format)"), 8,
                 188, 240, 10, CHECKBOX},
                {WC_STATIC, IDC_KEYSTRENGTH, "", 8, 202, 184, 10, LTEXT & ~WS_VISIBLE},
                {WC_BUTTON, IDC_GENERATE, N_("Generate"), 196, 200, 52, 14, PUSHBUTTON},
                {WC_BUTTON, IDC_RECIPIENTS, N_("Recipients..."), 8, 218, 52, 14, PUSHBUTTON},
            }};
}

// The people Encrypt! seals to, and the user's own key, which others seal to. A label before the
// list and before the key names them and gives them their Alt shortcut.
DialogTemplate RecipientsDialog() {
    return {
        IDD_RECIPIENTS,
        N_("Recipients"),
        10,
        10,
        283,
        246,
        MODAL_FRAME | WS_VISIBLE,
        "MS Sans Serif",
        8,
        FW_BOLD,
        {
            {WC_STATIC, -1, N_("People you seal &to:"), 7, 6, 269, 8, LTEXT},
            {WC_LISTBOX, IDC_RECIPIENTLIST, "", 7, 16, 269, 84, LISTBOX},
            {WC_BUTTON, IDC_ADDRECIPIENT, N_("&Add..."), 7, 104, 52, 16, PUSHBUTTON},
            {WC_BUTTON, IDC_REMOVERECIPIENT, N_("&Remove"), 63, 104, 52, 16,
             PUSHBUTTON | WS_DISABLED},
            {WC_BUTTON, IDC_SEALTORECIPIENTS, N_("&Seal to these people instead of the key"), 7,
             126, 269, 10, CHECKBOX},
            {WC_STATIC, -1,
             N_("Encrypt! then seals to everyone listed and to your own key, while \"Seal with "
                "the key as a passphrase (age format)\" is ticked in Change Key."),
             7, 138, 269, 16, LTEXT},
            {WC_STATIC, -1, N_("Your own &public key, which others seal to:"), 7, 160, 269, 8,
             LTEXT},
            {WC_EDIT, IDC_PUBLICKEY, "", 7, 170, 269, 14, LINE_EDIT | ES_READONLY},
            {WC_STATIC, IDC_IDENTITYSTATUS, "", 7, 188, 269, 32, LTEXT},
            {WC_BUTTON, IDC_COPYPUBLICKEY, N_("&Copy"), 7, 224, 52, 16, PUSHBUTTON | WS_DISABLED},
            {WC_BUTTON, IDC_CREATEIDENTITY, N_("Cr&eate"), 63, 224, 52, 16, PUSHBUTTON},
            {WC_BUTTON, IDC_IMPORTIDENTITY, N_("&Import..."), 119, 224, 52, 16, PUSHBUTTON},
            {WC_BUTTON, IDOK, N_("Close"), 224, 224, 52, 16, PUSHBUTTON},
        }};
}

// A person to seal to: a name for the list, and the public key they sent.
DialogTemplate AddRecipientDialog() {
    return {IDD_ADDRECIPIENT,
            N_("Add Recipient"),
            10,
            10,
            257,
            90,
            MODAL_FRAME | WS_VISIBLE,
            "MS Sans Serif",
            8,
            FW_BOLD,
            {
                {WC_STATIC, -1, N_("&Name:"), 7, 6, 243, 8, LTEXT},
                {WC_EDIT, IDC_RECIPIENTNAME, "", 7, 16, 243, 14, LINE_EDIT},
                {WC_STATIC, -1, N_("&Public key (age1…, ssh-ed25519 … or ssh-rsa …):"), 7, 36, 243,
                 8, LTEXT},
                {WC_EDIT, IDC_RECIPIENTKEY, "", 7, 46, 243, 14, LINE_EDIT},
                {WC_BUTTON, IDOK, N_("OK"), 136, 68, 52, 16, PUSHBUTTON},
                {WC_BUTTON, IDCANCEL, N_("Cancel"), 196, 68, 52, 16, PUSHBUTTON},
            }};
}

// The user's own secret key, pasted: hidden as it is typed, kept in the keyring only.
DialogTemplate ImportIdentityDialog() {
    return {IDD_IMPORTIDENTITY,
            N_("Import Your Key"),
            10,
            10,
            257,
            92,
            MODAL_FRAME | WS_VISIBLE,
            "MS Sans Serif",
            8,
            FW_BOLD,
            {
                {WC_STATIC, -1,
                 N_("Paste your secret key, the AGE-SECRET-KEY-1… line that age-keygen wrote.  "
                    "Hushpad keeps it in the desktop keyring only, never in a file."),
                 7, 6, 243, 24, LTEXT},
                {WC_STATIC, -1, N_("&Secret key:"), 7, 36, 243, 8, LTEXT},
                {WC_EDIT, IDC_IDENTITYTEXT, "", 7, 46, 243, 14, LINE_EDIT | ES_PASSWORD},
                {WC_BUTTON, IDOK, N_("OK"), 136, 70, 52, 16, PUSHBUTTON},
                {WC_BUTTON, IDCANCEL, N_("Cancel"), 196, 70, 52, 16, PUSHBUTTON},
            }};
}

// The terms of the MIT licence, which LICENSE holds in full, in the words of About.
constexpr char WARRANTY_TEXT[] = N_("Hushpad is provided as is, without warranty of any kind.");
constexpr char DISTRIBUTION_TEXT[] =
    N_("You may use, copy, change and pass on Hushpad, free of charge, under the MIT "
       "licence.  Keep its copyright notice and the LICENSE file with every copy.");

DialogTemplate AboutDialog() {
    return {IDD_ABOUT,
            N_("About Hushpad!"),
            40,
            50,
            214,
            207,
            MODAL_FRAME,
            "MS Sans Serif",
            8,
            FW_BOLD,
            {
                {WC_STATIC, -1, "", 11, 17, 18, 20, ICON, 0, IDI_APPICON},
                // TRANSLATORS: %s is the version number; CAboutDlg puts it in.
                {WC_STATIC, IDC_VERSION, N_("Hushpad! Version %s"), 40, 10, 119, 8, LTEXT},
                {WC_BUTTON, IDOK, N_("I Agree"), 40, 92, 48, 16, PUSHBUTTON},
                // TRANSLATORS: the blank before the text belongs to it.
                {WC_BUTTON, IDC_DISAGREE, N_(" I Disagree"), 128, 92, 48, 16, PUSHBUTTON},
                {WC_STATIC, -1, WARRANTY_TEXT, 8, 44, 196, 16, LTEXT},
                {WC_STATIC, -1, DISTRIBUTION_TEXT, 7, 63, 201, 29, LTEXT},
                // TRANSLATORS: %s is the web address (hushpad.example/); the two blanks on either
                // side belong to the text.
                {WC_BUTTON, IDC_WEBLINK, N_("CLICK HERE!  %s  CLICK HERE!"), 8, 160, 196, 16,
                 PUSHBUTTON},
                {WC_STATIC, -1, N_("Visit us on the web!!!!!"), 9, 148, 194, 10, LTEXT},
            }};
}

// ---- Layouts for languages whose texts need other room -------------------------------------
//
// The same dialog, with the same controls, identifiers, texts, styles and tab order, for one
// language: its size, and the controls that stand elsewhere or are sized otherwise there. A
// text that does not fit its control is never clipped: tests/gui/translations_test.cpp
// measures every text in every language against these.

// A control of the template, by its place in template order, and where it stands instead.
struct Moved {
    std::size_t control;
    int x, y, cx, cy;
};

DialogTemplate LaidOutFor(const char* language, DialogTemplate dialog, int cx, int cy,
                          std::initializer_list<Moved> moves) {
    dialog.language = language;
    dialog.cx = cx;
    dialog.cy = cy;
    for (const Moved& move : moves) {
        ControlTemplate& control = dialog.controls.at(move.control);
        control.x = move.x;
        control.y = move.y;
        control.cx = move.cx;
        control.cy = move.cy;
    }
    return dialog;
}

// The main window: the check boxes' labels are longer, so they share the row otherwise; in
// German the Key... button is wider, and Paste and Copy above it with it; in Spanish the
// check boxes take two rows, and the buttons under them move down.
DialogTemplate MainDialogIn(const char* language) {
    enum : std::size_t {
        QUIT,
        ABOUT,
        ENCRYPT,
        DECRYPT,
        PASTE,
        COPY,
        FRAME,
        WORDWRAP,
        QUICKHELP,
        AUTOPASTE,
        AUTOCOPY,
        KEY,
        BOXES,
        SHOWINTRAY,
        CLEAR
    };
    const std::string_view in = language;
    if (in == "de")
        return LaidOutFor(language, MainDialog(), 283, 209,
                          {{DECRYPT, 148, 136, 82, 20},
                           {PASTE, 236, 12, 38, 52},
                           {COPY, 236, 76, 38, 52},
                           {KEY, 236, 136, 38, 20},
                           {WORDWRAP, 12, 168, 60, 8},
                           {SHOWINTRAY, 78, 168, 60, 8},
                           {AUTOPASTE, 144, 168, 62, 8},
                           {AUTOCOPY, 212, 168, 62, 8}});
    if (in == "fr")
        return LaidOutFor(language, MainDialog(), 283, 209,
                          {{WORDWRAP, 8, 168, 64, 8},
                           {SHOWINTRAY, 76, 168, 76, 8},
                           {AUTOPASTE, 156, 168, 54, 8},
                           {AUTOCOPY, 214, 168, 60, 8}});
    return LaidOutFor(language, MainDialog(), 283, 219,
                      {{BOXES, 4, 160, 276, 30},
                       {WORDWRAP, 20, 166, 100, 8},
                       {SHOWINTRAY, 148, 166, 120, 8},
                       {AUTOPASTE, 20, 178, 100, 8},
                       {AUTOCOPY, 148, 178, 120, 8},
                       {QUICKHELP, 4, 198, 84, 16},
                       {ABOUT, 100, 198, 84, 16},
                       {QUIT, 196, 198, 84, 16}});
}

// Quick Help: wider, for fewer lines, and each text as high as its lines.
DialogTemplate QuickHelpDialogIn(const char* language, int first, int second, int third) {
    enum : std::size_t { OK, SHOWAGAIN, FIRST, SECOND, THIRD };
    const int secondAt = 4 + first * 8 + 4;
    const int thirdAt = secondAt + second * 8 + 4;
    const int buttonsAt = thirdAt + third * 8 + 4;
    return LaidOutFor(language, QuickHelpDialog(), 200, buttonsAt + 21,
                      {{FIRST, 4, 4, 190, first * 8},
                       {SECOND, 4, secondAt, 190, second * 8},
                       {THIRD, 4, thirdAt, 190, third * 8},
                       {OK, 144, buttonsAt, 52, 16},
                       {SHOWAGAIN, 4, buttonsAt + 2, 120, 12}});
}

// The key help: its texts as high as their lines, at the width given.
DialogTemplate KeyHelpDialogIn(const char* language, int width, int first, int second, int third) {
    enum : std::size_t { OK, SHOWAGAIN, FIRST, SECOND, THIRD };
    const int secondAt = 4 + first * 8 + 4;
    const int thirdAt = secondAt + second * 8 + 4;
    const int buttonsAt = thirdAt + third * 8 + 4;
    return LaidOutFor(language, KeyHelpDialog(), width + 8, buttonsAt + 21,
                      {{FIRST, 4, 4, width, first * 8},
                       {SECOND, 4, secondAt, width, second * 8},
                       {THIRD, 4, thirdAt, width, third * 8},
                       {OK, width + 4 - 52, buttonsAt, 52, 16},
                       {SHOWAGAIN, 4, buttonsAt + 4, 160, 12}});
}

// Change Key: the strength line takes two lines; in German Copy and Paste are wider, in French
// What's This? is, and the buttons of its row make room for it.
DialogTemplate ChangeKeyDialogIn(const char* language) {
    enum : std::size_t {
        OK,
        CANCEL,
        KEY,
        COPY,
        PASTE,
        WHATSTHIS,
        REMEMBER,
        SEAL,
        STRENGTH,
        GENERATE,
        RECIPIENTS
    };
    const Moved strength{STRENGTH, 8, 200, 184, 16};
    const std::string_view in = language;
    if (in == "de")
        return LaidOutFor(language, ChangeKeyDialog(), 257, 239,
                          {strength, {COPY, 8, 152, 32, 16}, {PASTE, 44, 152, 32, 16}});
    if (in == "fr")
        return LaidOutFor(language, ChangeKeyDialog(), 257, 239,
                          {strength,
                           {COPY, 8, 152, 28, 16},
                           {PASTE, 40, 152, 28, 16},
                           {WHATSTHIS, 72, 152, 68, 16},
                           {OK, 144, 152, 50, 16},
                           {CANCEL, 198, 152, 50, 16}});
    return LaidOutFor(language, ChangeKeyDialog(), 257, 239, {strength});
}

// Recipients: the note under the seal box takes three lines, and the word on the user's own
// key six, for a keyring's reason in the desktop's own words; what stands below them moves
// down.
DialogTemplate RecipientsDialogIn(const char* language) {
    enum : std::size_t {
        LISTLABEL,
        LIST,
        ADD,
        REMOVE,
        SEAL,
        NOTE,
        KEYLABEL,
        PUBLICKEY,
        STATUS,
        COPY,
        CREATE,
        IMPORT,
        CLOSE
    };
    return LaidOutFor(language, RecipientsDialog(), 283, 270,
                      {{NOTE, 7, 138, 269, 24},
                       {KEYLABEL, 7, 168, 269, 8},
                       {PUBLICKEY, 7, 178, 269, 14},
                       {STATUS, 7, 196, 269, 48},
                       {COPY, 7, 248, 52, 16},
                       {CREATE, 63, 248, 52, 16},
                       {IMPORT, 119, 248, 52, 16},
                       {CLOSE, 224, 248, 52, 16}});
}

} // namespace

const ResourceTable& HushpadResources() {
    static const ResourceTable table{
        {MainDialog(), AboutDialog(), ChangeKeyDialog(), KeyHelpDialog(), QuickHelpDialog(),
         RecipientsDialog(), AddRecipientDialog(), ImportIdentityDialog(),
         // The lines each text of the help dialogs takes in the language.
         MainDialogIn("de"), QuickHelpDialogIn("de", 5, 7, 6), KeyHelpDialogIn("de", 236, 8, 4, 5),
         ChangeKeyDialogIn("de"), RecipientsDialogIn("de"), MainDialogIn("fr"),
         QuickHelpDialogIn("fr", 4, 6, 5), KeyHelpDialogIn("fr", 195, 9, 4, 5),
         ChangeKeyDialogIn("fr"), RecipientsDialogIn("fr"), MainDialogIn("es"),
         QuickHelpDialogIn("es", 4, 6, 6), KeyHelpDialogIn("es", 195, 8, 5, 5),
         ChangeKeyDialogIn("es"), RecipientsDialogIn("es")},
        {{AFX_IDS_APP_TITLE, APP_TITLE_TEXT}},
        {{IDI_APPICON, {APPICON_32_XPM, APPICON_16_XPM}, HUSHPAD_APP_ID}},
    };
    return table;
}
