#include "ui/hushpad_dlg.h"

#include "cipher/cipher.h"
#include "cipher/cipher_stream.h"
#include "common/facts.h"
#include "common/translation.h"
#include "res/resource.h"
#include "seal/age.h"
#include "ui/about_dlg.h"
#include "ui/change_key_dlg.h"
#include "ui/command_notice.h"
#include "ui/key_help_dlg.h"
#include "ui/key_strength.h"
#include "ui/own_key.h"
#include "ui/quick_help_dlg.h"
#include "ui/recipients.h"
#include "ui/seal_job.h"
#include "ui/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// The text box's two rectangles, in the main window's dialog units.
constexpr RECT NORMAL_TEXT_RECT{12, 12, 232, 128};
constexpr RECT WIDE_TEXT_RECT{12, 12, 274, 129};

constexpr DWORD TEXT_STYLE_NOWRAP =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN;
constexpr DWORD TEXT_STYLE_WRAP = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN;
constexpr DWORD TEXT_EDGE = WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE;
// The text box has no label on screen; screen readers call it by this name.
constexpr char TEXT_BOX_NAME[] = N_("Text");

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
    {MF_STRING, ID_TRAY_ENCRYPT, N_("Encrypt")},
    {MF_STRING, ID_TRAY_DECRYPT, N_("Decrypt")},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_SHOWWINDOW, N_("Show Window")},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_ABOUT, N_("About...")},
    {MF_STRING, ID_TRAY_EXIT, N_("Exit")},
};
// After the system's own items.
constexpr MenuEntry SYSTEM_MENU_ADDITIONS[] = {
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_ENCRYPT, N_("Encrypt")},
    {MF_STRING, ID_TRAY_DECRYPT, N_("Decrypt")},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_TRAY_ABOUT, N_("About...")},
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
    ON_MESSAGE(WM_NOTICEFAILED, OnNoticeFailed)
    ON_MESSAGE(WM_SEALJOBDONE, OnSealJobDone)
END_MESSAGE_MAP()

CHushpadDlg::CHushpadDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_bReady(0), m_hWndNextViewer(nullptr), m_maxPosition(0),
      m_stretchSecondsAtDefault(seal::DEFAULT_WORK_SECONDS) {
    Create(IDD_MAIN, pParent);

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIcon(IDI_APPICON)));

    // The first text box: normal size, no wrap, empty.
    RECT rect = NORMAL_TEXT_RECT;
    MapDialogRect(&rect);
    m_editText.Create(TEXT_STYLE_NOWRAP, rect, this, IDC_TEXT);
    m_editText.SetAccessibleName(Tr(TEXT_BOX_NAME));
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
    if (!m_strSettingsTrouble.IsEmpty() || !m_strKeyLineTrouble.IsEmpty())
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
    // Ending does not wait for a key being stretched: the work stops, and its memory goes.
    if (m_worker.IsRunning())
        CancelSealJob(Tr("Hushpad was closed before it was done"));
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
    if (!bEnding)
        return;
    SaveCheckBoxes();
    if (m_worker.IsRunning())
        CancelSealJob(Tr("the desktop session ended before it was done"));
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
    // A DefaultKey line that cannot be read was the user's own key: the shipped key does not
    // stand in for it either.
    if (!AfxGetApp()->IsProfileStringReadable(SETTINGS_SECTION, SETTING_DEFAULTKEY,
                                              m_strKeyLineTrouble))
        return CString();
    return AfxGetApp()->GetProfileString(SETTINGS_SECTION, SETTING_DEFAULTKEY,
                                         SHIPPED_DEFAULT_KEY.data());
}

LRESULT CHushpadDlg::OnKeyringTrouble(WPARAM, LPARAM) {
    // TRANSLATORS: %s says why the keyring did not give the key.
    const CString text(Format(Tr("Your key is kept in the desktop keyring, but Hushpad could not "
                                 "read it: %s.\n\nNo key is in use, so Encrypt! and Decrypt! "
                                 "refuse. Unlock the keyring and start Hushpad again, or enter "
                                 "the key again with the Key... button."),
                              m_strKeyringTrouble.Str().c_str()));
    m_strKeyringTrouble.Empty();
    m_bReady = 0;
    MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    m_bReady = 1;
    return 0;
}

LRESULT CHushpadDlg::OnSettingsTrouble(WPARAM, LPARAM) {
    const CString text(
        !m_strSettingsTrouble.IsEmpty()
            ? Format(
                  // TRANSLATORS: %s names the file and what is wrong with it.
                  Tr("Hushpad could not read its settings file (%s).\n\nNo key is in use, so "
                     "Encrypt! and Decrypt! refuse, and no setting is saved. Repair the file or "
                     "move it away and start Hushpad again, or enter a key for now with the "
                     "Key... button."),
                  m_strSettingsTrouble.Str().c_str())
            : Format(
                  // TRANSLATORS: %s names the file, the line and what is wrong with it.
                  Tr("Hushpad could not read your key in its settings file (%s).\n\nNo key is "
                     "in use, so Encrypt! and Decrypt! refuse: the shipped key, which everyone "
                     "has, does not stand in for yours. Repair the line, or enter your key with "
                     "the Key... button."),
                  m_strKeyLineTrouble.Str().c_str()));
    m_strSettingsTrouble.Empty();
    m_strKeyLineTrouble.Empty();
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
    m_editText.SetAccessibleName(Tr(TEXT_BOX_NAME));
    m_editText.ModifyStyleEx(0, TEXT_EDGE, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    m_editText.SetWindowText(text);
    m_editText.MarkTextSecret(secret);
    m_editText.SetPlace(place);
    m_editText.SendMessage(WM_SETFONT, GetDlgItem(IDC_ENCRYPT)->SendMessage(WM_GETFONT), TRUE);
    if (m_worker.IsRunning())
        m_editText.EnableWindow(FALSE);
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
        if (IsBusy())
            m_bPasteWaiting = true;
        else
            PasteFromClipboard();
        GetDlgItem(IDC_PASTE)->EnableWindow(FALSE);
    } else {
        GetDlgItem(IDC_PASTE)->EnableWindow(!m_worker.IsRunning());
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
    if (!IsChecked(IDC_AUTOPASTE))
        return;
    // The box must not change under a text being sealed or opened.
    if (IsBusy())
        m_bPasteWaiting = true;
    else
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

CommandResult CHushpadDlg::BeginSealing(CString& text, bool alwaysCopy) {
    if (ReadSetting(SETTING_SEALTORECIPIENTS) == 1)
        return BeginSealingToPeople(text, alwaysCopy);
    // Everyone has the shipped key, and guessing finds a weak one: a text sealed with either
    // would only look safe. The asker of hushpad --encrypt hears the reason in one line.
    if (const std::optional<CString> refusal = SealRefusal(m_strKey)) {
        AfxRefuseAppAction(OneLine(*refusal));
        TellRefusal(*refusal, MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    auto job = std::make_shared<SealJob>();
    job->kind = SealJob::Kind::Seal;
    job->text = seal::crypto::SecretBytes(text);
    text.Empty();
    job->key = seal::crypto::SecretBytes(m_strKey);
    return StartSealJob(std::move(job), alwaysCopy);
}

// To every person in the recipients file, and to the user's own key, so that they can read back
// what they sent. Without a key of their own it is sealed to the others all the same: the user
// asked to seal to them, and the Recipients dialog shows plainly that there is none.
CommandResult CHushpadDlg::BeginSealingToPeople(CString& text, bool alwaysCopy) {
    const RecipientsFile file = LoadRecipientsFile();
    if (!file.bRead) {
        // TRANSLATORS: %s names the file and what is wrong with it.
        const CString why(Format(Tr("The list of people to seal to could not be read (%s), so "
                                    "nothing was sealed. Repair the file or move it away, and "
                                    "add the people again with Key..., then Recipients...."),
                                 file.strWhy.Str().c_str()));
        Refuse(why, MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    // Sealed to fewer people than the file names, the text would not reach someone it lists.
    if (!file.notUnderstood.empty()) {
        CString why = DescribeNotUnderstood(file);
        why += "\n\n";
        why += Tr("Nothing was sealed, so that nobody the list names is left out. Correct or "
                  "remove the line with Key..., then Recipients....");
        Refuse(why, MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    if (file.recipients.empty()) {
        Refuse(Tr(NOBODY_TO_SEAL_TO), MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    auto job = std::make_shared<SealJob>();
    job->kind = SealJob::Kind::Seal;
    job->recipients = file.recipients;
    // The keyring may ask the desktop to unlock it first; the box waits meanwhile.
    m_bPreparingWork = true;
    const KeptIdentity own = ReadKeptIdentity();
    m_bPreparingWork = false;
    if (own.state == KeptIdentity::State::Kept) {
        const seal::RecipientParse parse = seal::ParseRecipient(own.publicKey);
        if (parse.recipient && std::find(job->recipients.begin(), job->recipients.end(),
                                         *parse.recipient) == job->recipients.end())
            job->recipients.push_back(*parse.recipient);
    }
    job->text = seal::crypto::SecretBytes(text);
    text.Empty();
    return StartSealJob(std::move(job), alwaysCopy);
}

// The identity kept in the keyring, for a text sealed to people; nothing when refused, after a
// message box has said why.
std::optional<seal::Identity> CHushpadDlg::OwnIdentity() {
    CString line;
    BOOL found = FALSE;
    CString reason;
    // The keyring may ask the desktop to unlock it first; the box waits meanwhile.
    m_bPreparingWork = true;
    const BOOL read = ReadIdentityFromKeyring(line, found, reason);
    m_bPreparingWork = false;
    if (!read) {
        // TRANSLATORS: %s says why the keyring did not give the key.
        const CString why(Format(Tr("This text was sealed to people's keys, but your own key "
                                    "could not be read from the desktop keyring: %s. It is kept "
                                    "there and nowhere else: unlock the keyring, or start one, "
                                    "and try again."),
                                 reason.Str().c_str()));
        Refuse(why, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    if (!found) {
        CString why(seal::ProblemText(seal::Problem::NotForThisKey));
        why += " ";
        why += Tr("You have no key of your own: Key..., then Recipients..., makes one.");
        Refuse(why, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    seal::IdentityParse parse = seal::ParseIdentity(line.Str());
    line.Empty();
    if (!parse.identity) {
        // TRANSLATORS: "Hushpad identity (age)" is the entry's name in the keyring, which stays
        // as it is; %s says what is wrong with it.
        const CString why(Format(Tr("The desktop keyring's entry \"Hushpad identity (age)\" is "
                                    "not an age secret key (%s), so nothing sealed to you opens. "
                                    "Import your key again with Key..., then Recipients...."),
                                 parse.problem.c_str()));
        Refuse(why, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return std::move(parse.identity);
}

CommandResult CHushpadDlg::BeginOpening(CString& text, bool alwaysCopy) {
    const std::string_view whole = text;
    const seal::ArmoredBlock block = seal::FindArmoredBlock(whole);
    if (block.kind != seal::ArmoredBlock::Kind::One) {
        Refuse(Tr(block.kind == seal::ArmoredBlock::Kind::Several ? OPEN_SEVERAL_BLOCKS
                                                                  : OPEN_INCOMPLETE_BLOCK),
               MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    // What the text asks for is read before any work: a text someone else sent may ask for
    // more than the user wants to give it.
    seal::SealedHeader header =
        seal::ReadSealedHeader(whole.substr(block.begin, block.end - block.begin));
    if (!header.read) {
        Refuse(CString(seal::ProblemText(header.failure.problem)), MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    auto job = std::make_shared<SealJob>();
    job->kind = SealJob::Kind::Open;
    if (header.withPassphrase) {
        if (!IsKeyValid(m_strKey)) {
            Refuse(Tr(NO_VALID_KEY_TO_DECRYPT), MB_ICONEXCLAMATION);
            return COMMAND_REFUSED;
        }
        if (header.workFactor > seal::DEFAULT_WORK_FACTOR && !AgreesToTheWork(header.workFactor)) {
            AfxRefuseAppAction(Tr(OPENING_DECLINED));
            return COMMAND_REFUSED;
        }
        job->key = seal::crypto::SecretBytes(m_strKey);
    } else {
        // Sealed to people. The identity kept in the keyring is age's own kind (X25519): the
        // keyring is asked only for a text that has a stanza of that kind.
        const auto& types = header.stanzaTypes;
        if (std::find(types.begin(), types.end(), "X25519") == types.end()) {
            Refuse(CString(seal::ProblemText(seal::Problem::NotForThisKey)), MB_ICONEXCLAMATION);
            return COMMAND_REFUSED;
        }
        std::optional<seal::Identity> own = OwnIdentity();
        if (!own)
            return COMMAND_REFUSED;
        job->identities.push_back(std::move(*own));
    }
    job->text = seal::crypto::SecretBytes(whole);
    text.Empty();
    job->blockBegin = block.begin;
    job->blockEnd = block.end;
    job->header = std::move(header);
    return StartSealJob(std::move(job), alwaysCopy);
}

// Asks whether to open a text whose work factor is above the one this program seals with.
// Meanwhile the box waits, as it does for the work itself.
bool CHushpadDlg::AgreesToTheWork(int workFactor) {
    const seal::WorkCost cost = seal::CostOfWorkFactor(workFactor, m_stretchSecondsAtDefault);
    const double gibibytes = static_cast<double>(cost.memoryBytes) / double(1ull << 30);
    const std::string question = Format(
        // TRANSLATORS: the time in seconds, and the memory in GiB.
        Tr("This text asks for about %.0f s and %g GiB of memory to open. Open it?"),
        std::max(1.0, std::round(cost.seconds)), gibibytes);
    m_bPreparingWork = true;
    const int answer = AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    m_bPreparingWork = false;
    if (answer != IDYES)
        CatchUpWithTheClipboard();
    return answer == IDYES;
}

CommandResult CHushpadDlg::StartSealJob(std::shared_ptr<SealJob> job, bool alwaysCopy) {
    const bool sealing = job->kind == SealJob::Kind::Seal;
    if (!m_worker.Start(this, WM_SEALJOBDONE, [job](std::stop_token stop) { job->Run(stop); })) {
        Refuse(sealing ? Tr("The text could not be sealed: no thread could be started for it.")
                       : Tr("The text could not be opened: no thread could be started for it."),
               MB_ICONERROR);
        return COMMAND_REFUSED;
    }
    // Sealing leaves no plain text to count once it has ended.
    m_nJobCharacters = sealing ? CountCharacters(job->text.View()) : 0;
    m_sealJob = std::move(job);
    m_bJobCopiesAlways = alwaysCopy;
    // A command from another start waits for the job's end, not for this return.
    m_hJobAsker = AfxHoldAppAction();
    ShowBusy(true);
    return COMMAND_STARTED;
}

LRESULT CHushpadDlg::OnSealJobDone(WPARAM, LPARAM) {
    const std::shared_ptr<SealJob> job = std::move(m_sealJob);
    const UINT_PTR asker = std::exchange(m_hJobAsker, 0);
    ShowBusy(false);
    if (!job)
        return 0;
    if (job->stretchWorkFactor > 0)
        m_stretchSecondsAtDefault =
            std::ldexp(job->stretchSeconds, seal::DEFAULT_WORK_FACTOR - job->stretchWorkFactor);
    m_bEncrypting = job->kind == SealJob::Kind::Seal;
    if (job->outcome != SealJob::Outcome::Done) {
        const CString why(
            job->outcome == SealJob::Outcome::Refused ? job->why : std::string(Tr(WORK_CANCELLED)));
        AfxEndAppAction(asker, FALSE, OneLine(why));
        CatchUpWithTheClipboard();
        if (job->outcome == SealJob::Outcome::Refused)
            TellRefusal(why, MB_ICONEXCLAMATION);
        return 0;
    }
    // The result is newer than any copy made meanwhile: with Auto Copy it is on the clipboard
    // over it, and without, pasting that copy would take away the result the user waited for.
    m_bPasteWaiting = false;
    ShowResult(CString(std::move(job->result)), job->kind == SealJob::Kind::Open);
    if (m_bJobCopiesAlways)
        CopyToClipboard();
    AfxEndAppAction(asker, TRUE, "");
    TellDone(m_bJobCopiesAlways || IsChecked(IDC_AUTOCOPY),
             m_bEncrypting ? std::optional<int>(m_nJobCharacters) : std::nullopt);
    return 0;
}

void CHushpadDlg::CancelSealJob(LPCTSTR lpszWhy) {
    m_worker.Cancel();
    m_sealJob.reset();
    AfxEndAppAction(std::exchange(m_hJobAsker, 0), FALSE, lpszWhy);
    ShowBusy(false);
    CatchUpWithTheClipboard();
}

bool CHushpadDlg::IsBusy() const {
    return m_worker.IsRunning() || m_bPreparingWork;
}

// The job's own button becomes its Cancel; what would change the box waits.
void CHushpadDlg::ShowBusy(bool busy) {
    const bool sealing = m_sealJob && m_sealJob->kind == SealJob::Kind::Seal;
    const int own = sealing ? IDC_ENCRYPT : IDC_DECRYPT;
    const int other = sealing ? IDC_DECRYPT : IDC_ENCRYPT;
    if (busy) {
        GetDlgItem(own)->SetWindowText(Tr("Cancel"));
        GetDlgItem(other)->EnableWindow(FALSE);
    } else {
        GetDlgItem(IDC_ENCRYPT)->SetWindowText(Tr("Encrypt!"));
        GetDlgItem(IDC_DECRYPT)->SetWindowText(Tr("Decrypt!"));
        GetDlgItem(IDC_ENCRYPT)->EnableWindow(TRUE);
        GetDlgItem(IDC_DECRYPT)->EnableWindow(TRUE);
    }
    GetDlgItem(IDC_CLEAR)->EnableWindow(!busy);
    GetDlgItem(IDC_PASTE)->EnableWindow(!busy && !IsChecked(IDC_AUTOPASTE));
    m_editText.EnableWindow(!busy);
}

// A copy made while the box was busy, taken in now that nothing landed in its place.
void CHushpadDlg::CatchUpWithTheClipboard() {
    if (std::exchange(m_bPasteWaiting, false) && IsChecked(IDC_AUTOPASTE))
        PasteFromClipboard();
}

void CHushpadDlg::Refuse(LPCTSTR lpszWhy, UINT nType) {
    AfxRefuseAppAction(lpszWhy);
    TellRefusal(lpszWhy, nType);
}

bool CHushpadDlg::TellsByNotice() const {
    return (!IsWindowVisible() || IsIconic()) && ReadSetting(SETTING_NOTIFY) != 0;
}

// A refusal must reach the user: where the desktop has no notification service, or it does not
// take the notice, the message box says it as ever.
void CHushpadDlg::TellRefusal(const CString& why, UINT nType) {
    if (TellsByNotice()) {
        const CommandNotice notice = RefusedNotice(m_bEncrypting, why);
        if (const UINT number =
                AfxShowNotice(m_hWnd, WM_NOTICEFAILED, notice.summary, notice.body, nType)) {
            m_nRefusalNotice = number;
            m_strRefusalNotice = why;
            m_nRefusalNoticeType = nType;
            return;
        }
    }
    AfxMessageBox(why, nType);
}

// The count only: the text and the key stay off the screen of whoever is near it.
void CHushpadDlg::TellDone(bool copied, std::optional<int> plainCharacters) {
    if (!TellsByNotice())
        return;
    if (!plainCharacters) {
        CString plain;
        m_editText.GetWindowText(plain);
        plainCharacters = CountCharacters(plain.Str());
    }
    const CommandNotice notice = DoneNotice(m_bEncrypting, *plainCharacters, copied);
    AfxShowNotice(m_hWnd, WM_NOTICEFAILED, notice.summary, notice.body);
}

void CHushpadDlg::TellNothingToDo() {
    if (!TellsByNotice())
        return;
    const CommandNotice notice = NothingToDoNotice(m_bEncrypting);
    AfxShowNotice(m_hWnd, WM_NOTICEFAILED, notice.summary, notice.body);
}

// Only a refusal is owed another way; a result is in the text box, and on the clipboard.
LRESULT CHushpadDlg::OnNoticeFailed(WPARAM wParam, LPARAM) {
    if (wParam == 0 || wParam != m_nRefusalNotice)
        return 0;
    m_nRefusalNotice = 0;
    const CString why = std::move(m_strRefusalNotice);
    m_strRefusalNotice.Empty();
    AfxMessageBox(why, m_nRefusalNoticeType);
    return 0;
}

CommandResult CHushpadDlg::TransformText(bool encrypt, bool alwaysCopy) {
    m_bEncrypting = encrypt;
    // One at a time: a second would change the box under the first.
    if (IsBusy()) {
        const bool sealing = m_sealJob && m_sealJob->kind == SealJob::Kind::Seal;
        Refuse(Tr(sealing ? STILL_SEALING : STILL_OPENING), MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    const char* refusal = encrypt ? NO_VALID_KEY_TO_ENCRYPT : NO_VALID_KEY_TO_DECRYPT;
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
    // Sealing to people and opening what was sealed to the user need no key: opening asks for
    // one when the block is sealed with a passphrase.
    const bool toPeople = sealed && encrypt && ReadSetting(SETTING_SEALTORECIPIENTS) == 1;
    if (!IsKeyValid(m_strKey) && !toPeople && !(sealed && !encrypt)) {
        Refuse(Tr(refusal), MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    if (sealed)
        return encrypt ? BeginSealing(text, alwaysCopy) : BeginOpening(text, alwaysCopy);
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
        if (alwaysCopy)
            CopyToClipboard();
        if (!hadText) {
            TellNothingToDo();
            return COMMAND_NOTHING_TO_DO;
        }
        TellDone(alwaysCopy || IsChecked(IDC_AUTOCOPY));
        return COMMAND_DONE;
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
        Refuse(Tr(refusal), MB_ICONEXCLAMATION);
        return COMMAND_REFUSED;
    }
    ShowResult(std::move(text), !encrypt);
    if (alwaysCopy)
        CopyToClipboard();
    if (done == COMMAND_NOTHING_TO_DO)
        TellNothingToDo();
    else
        TellDone(alwaysCopy || IsChecked(IDC_AUTOCOPY));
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

// While its text is sealed or opened, the button reads Cancel, and pressing it cancels.
void CHushpadDlg::OnEncrypt() {
    if (m_worker.IsRunning() && m_sealJob && m_sealJob->kind == SealJob::Kind::Seal)
        CancelSealJob(Tr(WORK_CANCELLED));
    else
        TransformText(true, false);
}

void CHushpadDlg::OnDecrypt() {
    if (m_worker.IsRunning() && m_sealJob && m_sealJob->kind == SealJob::Kind::Open)
        CancelSealJob(Tr(WORK_CANCELLED));
    else
        TransformText(false, false);
}

// Escape cancels a job that runs, as its Cancel button does; at other times it is Quit.
BOOL CHushpadDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_worker.IsRunning()) {
        CancelSealJob(Tr(WORK_CANCELLED));
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- Tray icon and menus ---------------------------------------------------------------------

void CHushpadDlg::BuildMenus() {
    m_trayMenu.Attach(CreatePopupMenu());
    for (const MenuEntry& entry : TRAY_MENU)
        m_trayMenu.AppendMenu(entry.flags, entry.id, Tr(entry.text));
    for (const MenuEntry& entry : SYSTEM_MENU_ADDITIONS)
        GetSystemMenu(FALSE)->AppendMenu(entry.flags, entry.id, Tr(entry.text));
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
    return TransformText(true, true);
}

LRESULT CHushpadDlg::OnTrayDecrypt() {
    return TransformText(false, true);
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
