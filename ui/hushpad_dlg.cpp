#include "ui/hushpad_dlg.h"

#include "cipher/cipher.h"
#include "cipher/cipher_stream.h"
#include "common/facts.h"
#include "res/resource.h"
#include "seal/age.h"
#include "ui/about_dlg.h"
#include "ui/change_key_dlg.h"
#include "ui/key_help_dlg.h"
#include "ui/key_strength.h"
#include "ui/quick_help_dlg.h"
#include "ui/settings.h"

namespace {

// The text box's two rectangles, in the main window's dialog units.
constexpr RECT NORMAL_TEXT_RECT{12, 12, 232, 128};
constexpr RECT WIDE_TEXT_RECT{12, 12, 274, 129};

constexpr DWORD TEXT_STYLE_NOWRAP =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN;
constexpr DWORD TEXT_STYLE_WRAP = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN;
constexpr DWORD TEXT_EDGE = WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE;
// The text box has no label on screen; screen readers call it by this name.
constexpr char TEXT_BOX_NAME[] = "Text";

// The check boxes kept in the settings, in the order they are loaded and saved.
struct CheckBoxSetting {
    int id;
    const IntSetting& setting;
};
constexpr CheckBoxSetting CHECK_BOX_SETTINGS[] = {
    {IDC_AUTOPASTE, SETTING_AUTOPASTE},
    {IDC_WORDWRAP, SETTING_WRAP},
    {IDC_AUTOCOPY, SETTING_AUTOCOPY},
    {IDC_SHOWINTRAY, SETTING_TRAYICON},
};

// The global shortcuts in the settings, each running a tray command.
struct HotKeySetting {
    const char* name;
    UINT command;
};
constexpr HotKeySetting HOT_KEY_SETTINGS[] = {
    {SETTING_ENCRYPTHOTKEY, ID_TRAY_ENCRYPT},
    {SETTING_DECRYPTHOTKEY, ID_TRAY_DECRYPT},
};

// The tray icon's identifier; the window has only the one.
constexpr UINT TRAY_ICON_ID = 1;

struct MenuEntry {
    UINT flags;
    UINT id;
    const char* text;
};
// "About..." stands above "Exit", as in most tray menus.
constexpr MenuEntry TRAY_MENU[] = {
    {MF_STRING, ID_TRAY_ENCRYPT, "Encrypt"},
    {MF_STRING, ID_TRAY_DECRYPT, "Decrypt"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_SHOWWINDOW, "Show Window"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_ABOUT, "About..."},
    {MF_STRING, ID_TRAY_EXIT, "Exit"},
};
// After the system's own items.
constexpr MenuEntry SYSTEM_MENU_ADDITIONS[] = {
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_ENCRYPT, "Encrypt"},
    {MF_STRING, ID_TRAY_DECRYPT, "Decrypt"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_ABOUT, "About..."},
};

} // namespace

BEGIN_MESSAGE_MAP(CHushpadDlg, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_ABOUT, OnAbout)
    ON_BN_CLICKED(IDC_ENCRYPT, OnEncrypt)
    ON_BN_CLICKED(IDC_DECRYPT, OnDecrypt)
    ON_BN_CLICKED(IDC_PASTE, OnPaste)
    ON_BN_CLICKED(IDC_COPY, OnCopy)
    ON_BN_CLICKED(IDC_KEY, OnChangeKey)
    ON_BN_CLICKED(IDC_AUTOPASTE, OnAutoPaste)
    ON_BN_CLICKED(IDC_WORDWRAP, OnWordWrap)
    ON_WM_DRAWCLIPBOARD()
    ON_WM_CHANGECBCHAIN()
    ON_BN_CLICKED(IDC_QUICKHELP, OnQuickHelp)
    ON_BN_CLICKED(IDC_AUTOCOPY, OnAutoCopy)
    ON_BN_CLICKED(IDC_SHOWINTRAY, OnShowInTray)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_CLEAR, OnClear)
    ON_MESSAGE(WM_TRAYNOTIFY, OnTrayNotify)
    ON_COMMAND_RESULT(ID_TRAY_ENCRYPT, OnTrayEncrypt)
    ON_COMMAND_RESULT(ID_TRAY_DECRYPT, OnTrayDecrypt)
    ON_COMMAND(ID_TRAY_SHOWWINDOW, OnTrayShowWindow)
    ON_COMMAND(ID_TRAY_EXIT, OnTrayExit)
    ON_COMMAND(ID_TRAY_ABOUT, OnTrayAbout)
    ON_WM_HOTKEY()
    ON_WM_ENDSESSION()
    ON_MESSAGE(WM_KEYRINGTROUBLE, OnKeyringTrouble)
    ON_MESSAGE(WM_SETTINGSTROUBLE, OnSettingsTrouble)
END_MESSAGE_MAP()

CHushpadDlg::CHushpadDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_bReady(0), m_hWndNextViewer(nullptr), m_maxPosition(0) {
    Create(IDD_MAIN, pParent);

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIcon(IDI_APPICON)));

    // The first text box: normal size, no wrap, empty.
    RECT rect = NORMAL_TEXT_RECT;
    MapDialogRect(&rect);
    m_editText.Create(TEXT_STYLE_NOWRAP, rect, this, IDC_TEXT);
    m_editText.SetAccessibleName(TEXT_BOX_NAME);
    m_editText.ModifyStyleEx(0, TEXT_EDGE, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    m_editText.SendMessage(WM_SETFONT, GetDlgItem(IDC_ENCRYPT)->SendMessage(WM_GETFONT), TRUE);

    // Join the clipboard viewer chain; the check boxes are all still unchecked here.
    m_hWndNextViewer = nullptr;
    m_hWndNextViewer = SetClipboardViewer(m_hWnd);

    for (const auto& [id, setting] : CHECK_BOX_SETTINGS)
        GetDlgItem(id)->SendMessage(BM_SETCHECK,
                                    ReadSetting(setting) ? BST_CHECKED : BST_UNCHECKED);

    OnAutoPaste();
    OnAutoCopy();
    OnShowInTray();

    BuildMenus();
    RegisterHotKeys();

    InitCipher(StartupKey());

    m_bReady = 1;

    // Start-up Quick Help, modal over this window (the active one); the ready flag stays 1. Not
    // at a start for a command (hushpad --encrypt with none running, from a shortcut): that
    // start is for the command, which runs as soon as the window is up, rather than behind a
    // dialog the user did not ask for; the next plain start shows it.
    if (CHelpDlg::ComesUpByItself(SETTING_SHOWQHELP) && AfxGetApp()->m_startAction.IsEmpty()) {
        CQuickHelpDlg quickHelp;
        quickHelp.ShowAndRemember(SETTING_SHOWQHELP, TRUE);
    }

    m_bConstructing = false;
    if (m_nDeferredClose)
        PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_nDeferredClose), BN_CLICKED), 0);
    // Queued, so the message comes once the window is shown and the message loop runs.
    if (!m_strKeyringTrouble.IsEmpty())
        PostMessage(WM_KEYRINGTROUBLE, 0, 0);
    if (!m_strSettingsTrouble.IsEmpty())
        PostMessage(WM_SETTINGSTROUBLE, 0, 0);
}

void CHushpadDlg::PostNcDestroy() {
    delete this;
}

BOOL CHushpadDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    GetDlgItem(IDC_QUICKHELP)->SetFocus();
    return FALSE;
}

void CHushpadDlg::OnOK() {
    if (m_bConstructing) {
        m_nDeferredClose = IDOK;
        return;
    }
    CDialog::OnOK();
    DestroyWindow();
}

void CHushpadDlg::OnCancel() {
    if (m_bConstructing) {
        m_nDeferredClose = IDCANCEL;
        return;
    }
    CDialog::OnCancel();
    DestroyWindow();
}

void CHushpadDlg::OnDestroy() {
    ChangeClipboardChain(m_hWnd, m_hWndNextViewer);
    for (const HotKeySetting& hotKey : HOT_KEY_SETTINGS)
        UnregisterHotKey(m_hWnd, static_cast<int>(hotKey.command));

    SaveCheckBoxes();

    // After the state above is saved, so TrayIcon keeps what the user left it at.
    GetDlgItem(IDC_SHOWINTRAY)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    OnShowInTray();

    m_trayMenu.DestroyMenu();
    Default();
    PostQuitMessage(0);
}

void CHushpadDlg::SaveCheckBoxes() {
    // The four boxes go into the settings file together, in one write.
    CProfileBatch batch;
    for (const auto& [id, setting] : CHECK_BOX_SETTINGS)
        WriteSetting(setting, static_cast<int>(GetDlgItem(id)->SendMessage(BM_GETCHECK)));
}

// At logout the session may end the process without closing the window: save first.
void CHushpadDlg::OnEndSession(BOOL bEnding) {
    if (bEnding)
        SaveCheckBoxes();
}

// ---- Modal dialogs ---------------------------------------------------------------------------

void CHushpadDlg::OnQuickHelp() {
    m_bReady = 0;
    CQuickHelpDlg quickHelp;
    quickHelp.ShowAndRemember(SETTING_SHOWQHELP, CHelpDlg::PresetFrom(SETTING_SHOWQHELP));
    m_bReady = 1;
}

void CHushpadDlg::OnChangeKey() {
    m_bReady = 0;
    if (CHelpDlg::ComesUpByItself(SETTING_SHOWKHELP)) {
        CKeyHelpDlg keyHelp;
        keyHelp.ShowAndRemember(SETTING_SHOWKHELP, CHelpDlg::PresetFrom(SETTING_SHOWKHELP));
    }
    // The editor follows however the key help was closed.
    CChangeKeyDlg editor;
    editor.m_strKeyText = m_strKey;
    // Also when the keyring could not give the key: entering it again keeps it there again.
    editor.m_bRememberKey = ReadSetting(SETTING_KEYINKEYRING) != 0;
    if (editor.DoModal() == IDOK)
        m_strKey = editor.m_strKeyText;
    m_bReady = 1;
}

void CHushpadDlg::OnAbout() {
    m_bReady = 0;
    CAboutDlg about;
    // Disagreeing ends the program by the shutdown sequence, with this window still there;
    // the quit message it posts ends the message loop.
    if (about.DoModal() == IDC_DISAGREE)
        OnDestroy();
    m_bReady = 1;
}

// ---- Cipher ----------------------------------------------------------------------------------

void CHushpadDlg::InitCipher(const CString& initialKey) {
    m_position.SetSize(static_cast<int>(CIPHER_TABLE_SIZE));
    m_alphabet.SetSize(static_cast<int>(CIPHER_TABLE_SIZE));
    m_maxPosition = BuildCipherTables(m_alphabet.GetData(), m_position.GetData());
    m_strKey = initialKey;
}

CString CHushpadDlg::StartupKey() {
    // Settings that cannot be read may name the user's own key, or say that it is kept in the
    // keyring: nothing stands in for it, and the shipped key, which everyone has, least of all.
    if (!AfxGetApp()->IsProfileReadable(m_strSettingsTrouble))
        return CString();
    if (ReadSetting(SETTING_KEYINKEYRING)) {
        // No other key stands in for the one the user chose to keep: without it there is none,
        // and Encrypt! and Decrypt! refuse until the user acts.
        CString key;
        if (!ReadKeyFromKeyring(key, m_strKeyringTrouble))
            key.Empty();
        return key;
    }
    return AfxGetApp()->GetProfileString(SETTINGS_SECTION, SETTING_DEFAULTKEY,
                                         SHIPPED_DEFAULT_KEY.data());
}

LRESULT CHushpadDlg::OnKeyringTrouble(WPARAM, LPARAM) {
    CString text = "Your key is kept in the desktop keyring, but Hushpad could not read it: ";
    text += m_strKeyringTrouble;
    text += ".\n\nNo key is in use, so Encrypt! and Decrypt! refuse. Unlock the keyring and "
            "start Hushpad again, or enter the key again with the Key... button.";
    m_strKeyringTrouble.Empty();
    m_bReady = 0;
    MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    m_bReady = 1;
    return 0;
}

LRESULT CHushpadDlg::OnSettingsTrouble(WPARAM, LPARAM) {
    CString text = "Hushpad could not read its settings file (";
    text += m_strSettingsTrouble;
    text += ").\n\nNo key is in use, so Encrypt! and Decrypt! refuse, and no setting is saved. "
            "Repair the file or move it away and start Hushpad again, or enter a key for now with "
            "the Key... button.";
    m_strSettingsTrouble.Empty();
    m_bReady = 0;
    MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    m_bReady = 1;
    return 0;
}

// ---- Text box --------------------------------------------------------------------------------

BOOL CHushpadDlg::IsChecked(int nID) const {
    return GetDlgItem(nID)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

void CHushpadDlg::RebuildTextBox(BOOL bHorzScroll) {
    RECT rect =
        IsChecked(IDC_AUTOPASTE) && IsChecked(IDC_AUTOCOPY) ? WIDE_TEXT_RECT : NORMAL_TEXT_RECT;
    MapDialogRect(&rect);

    CString text;
    m_editText.GetWindowText(text);
    const BOOL secret = m_editText.IsTextSecret();
    // The new box starts a history of its own, but the user keeps their place in the text.
    const EditPlace place = m_editText.GetPlace();
    m_editText.DestroyWindow();

    m_editText.Create(bHorzScroll ? TEXT_STYLE_NOWRAP : TEXT_STYLE_WRAP, rect, this, IDC_TEXT);
    m_editText.SetAccessibleName(TEXT_BOX_NAME);
    m_editText.ModifyStyleEx(0, TEXT_EDGE, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    m_editText.SetWindowText(text);
    m_editText.MarkTextSecret(secret);
    m_editText.SetPlace(place);
    m_editText.SendMessage(WM_SETFONT, GetDlgItem(IDC_ENCRYPT)->SendMessage(WM_GETFONT), TRUE);
}

void CHushpadDlg::OnWordWrap() {
    RebuildTextBox(!IsChecked(IDC_WORDWRAP));
}

// ---- Clipboard -------------------------------------------------------------------------------

void CHushpadDlg::PasteFromClipboard() {
    // Another program's text is no secret of ours; the box's own marked copy stays one.
    m_editText.MarkTextSecret(FALSE);
    m_editText.SetWindowText("");
    m_editText.SendMessage(WM_PASTE, 0, 0);
}

void CHushpadDlg::CopyToClipboard() {
    m_editText.SetSel(0, -1);
    m_editText.SendMessage(WM_COPY, 0, 0);
}

void CHushpadDlg::OnPaste() {
    PasteFromClipboard();
}

void CHushpadDlg::OnCopy() {
    CopyToClipboard();
}

void CHushpadDlg::OnClear() {
    m_editText.SetWindowText("");
    m_editText.MarkTextSecret(FALSE);
    if (IsChecked(IDC_AUTOCOPY))
        CopyToClipboard();
}

void CHushpadDlg::OnAutoPaste() {
    if (IsChecked(IDC_AUTOPASTE)) {
        PasteFromClipboard();
        GetDlgItem(IDC_PASTE)->EnableWindow(FALSE);
    } else {
        GetDlgItem(IDC_PASTE)->EnableWindow(TRUE);
    }
    OnWordWrap();
}

void CHushpadDlg::OnAutoCopy() {
    if (IsChecked(IDC_AUTOCOPY)) {
        CopyToClipboard();
        GetDlgItem(IDC_COPY)->EnableWindow(FALSE);
    } else {
        GetDlgItem(IDC_COPY)->EnableWindow(TRUE);
    }
    OnWordWrap();
}

void CHushpadDlg::OnDrawClipboard() {
    Default();
    if (m_hWndNextViewer)
        ::SendMessage(m_hWndNextViewer, WM_DRAWCLIPBOARD, 0, 0);
    if (IsChecked(IDC_AUTOPASTE))
        PasteFromClipboard();
}

void CHushpadDlg::OnChangeCbChain(HWND hWndRemove, HWND hWndAfter) {
    Default();
    if (hWndRemove == m_hWndNextViewer)
        m_hWndNextViewer = hWndAfter;
    else if (m_hWndNextViewer)
        ::SendMessage(m_hWndNextViewer, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(hWndRemove),
                      reinterpret_cast<LPARAM>(hWndAfter));
}

// ---- Encrypt and Decrypt ---------------------------------------------------------------------

std::optional<std::string> CHushpadDlg::SealText(const CString& text) {
    // Everyone has the shipped key, and guessing finds a weak one: a text sealed with either
    // would only look safe. The asker of hushpad --encrypt hears the reason in one line.
    if (const std::optional<CString> refusal = SealRefusal(m_strKey)) {
        AfxRefuseAppAction(OneLine(*refusal));
        AfxMessageBox(*refusal, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    // Sealed with the desktop's line breaks, as the clipboard carries the text: age -d at the
    // other end gives LF, and Decrypt! turns each back into a line break of the box (CR LF).
    std::string plain;
    const std::string_view boxText = text;
    plain.reserve(boxText.size());
    for (std::size_t at = 0; at < boxText.size(); ++at)
        if (!(boxText[at] == '\r' && at + 1 < boxText.size() && boxText[at + 1] == '\n'))
            plain += boxText[at];
    CWaitCursor busy;
    try {
        // The block is the box's whole text, without a line break after its END line, so
        // that Decrypt! gives back exactly the text it sealed.
        std::string sealed = seal::SealText(plain, m_strKey, "\r\n");
        seal::crypto::Cleanse(plain.data(), plain.size());
        sealed.resize(sealed.size() - 2);
        return sealed;
    } catch (const seal::crypto::CryptoError& error) {
        Refuse(CString(std::string("The text could not be sealed: ") + error.what() + "."),
               MB_ICONERROR);
        return std::nullopt;
    }
}

std::optional<std::string> CHushpadDlg::OpenSealedBlock(const CString& text) {
    const std::string_view whole = text;
    const seal::ArmoredBlock block = seal::FindArmoredBlock(whole);
    if (block.kind != seal::ArmoredBlock::Kind::One) {
        Refuse(block.kind == seal::ArmoredBlock::Kind::Several ? OPEN_SEVERAL_BLOCKS
                                                               : OPEN_INCOMPLETE_BLOCK,
               MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    CWaitCursor busy;
    seal::OpenedText opened;
    try {
        opened = seal::OpenText(whole.substr(block.begin, block.end - block.begin), m_strKey);
    } catch (const seal::crypto::CryptoError& error) {
        Refuse(CString(std::string("The text could not be opened: ") + error.what() + "."),
               MB_ICONERROR);
        return std::nullopt;
    }
    if (!opened.opened) {
        Refuse(CString(seal::ProblemText(opened.failure.problem)), MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    // Sealed with the desktop's line breaks, so read as a copy is read: each LF becomes a line
    // break of the box again, and a CR is a character of its own, also before an LF. Sealing
    // again then gives the same bytes. The text around the block stays as it was.
    std::string result(whole.substr(0, block.begin));
    result.reserve(whole.size() + opened.plaintext.size() * 2);
    for (const char c : opened.plaintext) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    seal::crypto::Cleanse(opened.plaintext.data(), opened.plaintext.size());
    result += whole.substr(block.end);
    return result;
}

void CHushpadDlg::Refuse(LPCTSTR lpszWhy, UINT nType) {
    AfxRefuseAppAction(lpszWhy);
    AfxMessageBox(lpszWhy, nType);
}

CommandResult CHushpadDlg::TransformText(bool encrypt) {
    const char* refusal = encrypt ? NO_VALID_KEY_TO_ENCRYPT : NO_VALID_KEY_TO_DECRYPT;
    if (!IsKeyValid(m_strKey)) {
        Refuse(refusal, MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    // Sealing takes the text whole; opening looks for a sealed block in it, but reads out only
    // a text that holds an armor line's mark: a long one costs its size again to read.
    CString text;
    const bool readText = encrypt ? ReadSetting(SETTING_AGEENCRYPT) == 1
                                  : m_editText.TextHolds(seal::ARMOR_LINE_MARK) != FALSE;
    if (readText)
        m_editText.GetWindowText(text);
    // Sealing only when asked for; opening whenever the text holds a sealed block.
    const bool sealed =
        encrypt ? readText
                : readText && seal::FindArmoredBlock(text).kind != seal::ArmoredBlock::Kind::None;
    if (sealed) {
        std::optional<std::string> result = encrypt ? SealText(text) : OpenSealedBlock(text);
        if (!result)
            return COMMAND_REFUSED;
        text.Empty();
        ShowResult(CString(std::move(*result)), !encrypt);
        return COMMAND_DONE;
    }
    const CipherTables tables{m_alphabet.GetData(), m_position.GetData(), m_maxPosition};
    CipherStream stream(encrypt ? CipherDirection::Encrypt : CipherDirection::Decrypt, m_strKey,
                        tables);
    if (stream.HasKeyPosition()) {
        // The scramble changes alphabet bytes only, which are ASCII, and only by what they are:
        // it runs over the box's own text where it lies, which is neither read out as bytes nor
        // decoded again (a UTF-8 text would be converted twice on the way).
        text.Empty();
        const BOOL hadText = m_editText.RewriteText([&stream](char* bytes, std::size_t length) {
            stream.Transform(std::string_view(bytes, length), bytes);
        });
        m_editText.MarkTextSecret(!encrypt);
        if (IsChecked(IDC_AUTOCOPY))
            CopyToClipboard();
        return hadText ? COMMAND_DONE : COMMAND_NOTHING_TO_DO;
    }
    // A key with no alphabet character: a text without one is rewritten as it is, one with one
    // is refused.
    if (!readText)
        m_editText.GetWindowText(text);
    // Transformed where it lies: beside the box's own, a large text is held once.
    const int length = text.GetLength();
    // Not an error: the box is rewritten as for any text, with nothing in it.
    const CommandResult done = length == 0 ? COMMAND_NOTHING_TO_DO : COMMAND_DONE;
    char* bytes = text.GetBuffer(length);
    const bool transformed = stream.Transform(std::string_view(bytes, std::size_t(length)), bytes);
    text.ReleaseBuffer(length);
    // A key with no alphabet character has nothing to give an alphabet character of the text.
    if (!transformed) {
        Refuse(refusal, MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    ShowResult(std::move(text), !encrypt);
    return done;
}

// What Decrypt! gives is a secret: its copies are marked, so that clipboard managers keep it
// out of their history. What Encrypt! gives is meant to travel.
void CHushpadDlg::ShowResult(CString result, bool secret) {
    m_editText.SetWindowText(result);
    // The box has it now; the copy to the clipboard is read from the box.
    result.Empty();
    m_editText.MarkTextSecret(secret);
    if (IsChecked(IDC_AUTOCOPY))
        CopyToClipboard();
}

void CHushpadDlg::OnEncrypt() {
    TransformText(true);
}

void CHushpadDlg::OnDecrypt() {
    TransformText(false);
}

// ---- Tray icon and menus ---------------------------------------------------------------------

void CHushpadDlg::BuildMenus() {
    m_trayMenu.Attach(CreatePopupMenu());
    for (const MenuEntry& entry : TRAY_MENU)
        m_trayMenu.AppendMenu(entry.flags, entry.id, entry.text);
    for (const MenuEntry& entry : SYSTEM_MENU_ADDITIONS)
        GetSystemMenu(FALSE)->AppendMenu(entry.flags, entry.id, entry.text);
}

// Nothing is grabbed unless the user named a key.
void CHushpadDlg::RegisterHotKeys() {
    for (const HotKeySetting& hotKey : HOT_KEY_SETTINGS) {
        const CString keys = AfxGetApp()->GetProfileString(SETTINGS_SECTION, hotKey.name, "");
        if (!keys.IsEmpty())
            RegisterHotKey(m_hWnd, static_cast<int>(hotKey.command), keys);
    }
}

// A shortcut runs its tray command, and like the tray does nothing while a dialog is up.
void CHushpadDlg::OnHotKey(UINT nHotKeyId, UINT, UINT) {
    if (m_bReady)
        SendMessage(WM_COMMAND, nHotKeyId, 0);
}

void CHushpadDlg::OnShowInTray() {
    NOTIFYICONDATA tray{};
    tray.cbSize = sizeof tray;
    tray.hWnd = m_hWnd;
    tray.uID = TRAY_ICON_ID;
    tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray.uCallbackMessage = WM_TRAYNOTIFY;
    tray.hIcon = LoadIcon(IDI_APPICON);
    lstrcpyn(tray.szTip, "Hush Pad!", sizeof tray.szTip);
    Shell_NotifyIcon(IsChecked(IDC_SHOWINTRAY) ? NIM_ADD : NIM_DELETE, &tray);
}

LRESULT CHushpadDlg::OnTrayNotify(WPARAM, LPARAM lParam) {
    POINT cursor;
    GetCursorPos(&cursor);
    // Tray input is ignored while one of the window's dialogs is up.
    if (!m_bReady)
        return 0;
    switch (static_cast<UINT>(lParam)) {
    case WM_RBUTTONDOWN:
        SetForegroundWindow();
        m_trayMenu.TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
        PostMessage(WM_NULL, 0, 0);
        break;
    case WM_LBUTTONDBLCLK:
        SetForegroundWindow();
        OnTrayShowWindow();
        break;
    case WM_LBUTTONDOWN:
        ShowWindow(SW_MINIMIZE);
        break;
    default:
        break;
    }
    return 0;
}

// The result goes to the clipboard whatever Auto Copy says: that is what the tray offers. A
// refused transform copies nothing: the box still holds the text it was given, which may be
// plain text the user never asked to copy (with Auto Paste off, over another program's copy).
LRESULT CHushpadDlg::OnTrayEncrypt() {
    const CommandResult result = TransformText(true);
    if (result != COMMAND_REFUSED)
        CopyToClipboard();
    return result;
}

LRESULT CHushpadDlg::OnTrayDecrypt() {
    const CommandResult result = TransformText(false);
    if (result != COMMAND_REFUSED)
        CopyToClipboard();
    return result;
}

void CHushpadDlg::OnTrayShowWindow() {
    ShowWindow(SW_SHOWNORMAL);
}

void CHushpadDlg::OnTrayExit() {
    OnOK();
}

void CHushpadDlg::OnTrayAbout() {
    OnAbout();
}

void CHushpadDlg::OnSysCommand(UINT nID, LPARAM) {
    // Compared whole: the system's own commands carry flags in their low bits.
    if (nID == ID_TRAY_ABOUT)
        OnTrayAbout();
    else if (nID == ID_TRAY_ENCRYPT)
        OnTrayEncrypt();
    else if (nID == ID_TRAY_DECRYPT)
        OnTrayDecrypt();
    else
        Default();
}
