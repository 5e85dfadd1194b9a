// The main window: the text box, the buttons and check boxes, the clipboard link, the key
// and the cipher tables. A modeless dialog that lives on the heap and deletes itself.
#pragma once

#include "platform/afxwin.h"
#include "seal/keys.h"

#include <memory>
#include <optional>
#include <string>

// How Encrypt or Decrypt ended, as the tray's commands answer through SendMessage; the commands
// of other starts (hushpad --encrypt) end with it.
enum CommandResult : LRESULT {
    COMMAND_DONE = 0,
    COMMAND_NOTHING_TO_DO = 1, // the text box is empty
    COMMAND_REFUSED = 2,       // the user was told why: no usable key, a text that does not open
    COMMAND_STARTED = 3,       // sealing or opening on the worker: its asker hears when it ends
};

struct SealJob;

class CHushpadDlg : public CDialog {
public:
    explicit CHushpadDlg(CWnd* pParent = nullptr);
    ~CHushpadDlg() override = default;

    void OnDestroy();

protected:
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void InitCipher(const CString& initialKey);
    // The key to start with: none when the settings file cannot be read, else the one kept in
    // the keyring when the settings say so, else DefaultKey, else the shipped key.
    CString StartupKey();
    LRESULT OnKeyringTrouble(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingsTrouble(WPARAM wParam, LPARAM lParam);
    void RebuildTextBox(BOOL bHorzScroll);
    void PasteFromClipboard();
    void CopyToClipboard();

    // The modal dialogs: each clears the ready flag while it is up.
    void OnQuickHelp();
    void OnChangeKey();
    void OnAbout();

    void OnEncrypt();
    void OnDecrypt();
    void OnPaste();
    void OnCopy();
    void OnAutoPaste();
    void OnWordWrap();
    void OnDrawClipboard();
    void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter);
    void OnAutoCopy();
    void OnClear();

    // Tray icon and menus.
    void OnShowInTray();
    void OnSysCommand(UINT nID, LPARAM lParam);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnTrayEncrypt();
    LRESULT OnTrayDecrypt();
    void OnTrayShowWindow();
    void OnTrayExit();
    void OnTrayAbout();
    void BuildMenus();

    // The desktop: global shortcuts for Encrypt and Decrypt, and the end of the session.
    void RegisterHotKeys();
    void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    void OnEndSession(BOOL bEnding);

    DECLARE_MESSAGE_MAP()

private:
    BOOL IsChecked(int nID) const;
    void SaveCheckBoxes();
    // Runs one of the two transforms on the whole text box; refuses without a usable key.
    // alwaysCopy: the tray's way, the result copied whatever Auto Copy says.
    CommandResult TransformText(bool encrypt, bool alwaysCopy);
    // A refused Encrypt or Decrypt: whoever asked for it hears why first, then the user.
    void Refuse(LPCTSTR lpszWhy, UINT nType);
    // What came of Encrypt or Decrypt, for the user: while the window is out of sight (hidden or
    // minimized: the command came from the tray, a shortcut or another start), in a desktop
    // notice, unless the setting Notify is 0; else a refusal in a message box, and a result as
    // the text box shows it. plainCharacters: the plain text's, when the box does not hold it.
    bool TellsByNotice() const;
    void TellRefusal(const CString& why, UINT nType);
    void TellDone(bool copied, std::optional<int> plainCharacters = std::nullopt);
    void TellNothingToDo();
    LRESULT OnNoticeFailed(WPARAM wParam, LPARAM lParam);
    void ShowResult(CString result, bool secret);
    // Sealing the text box's text in the age format, or opening the sealed block it holds,
    // started on the worker; refused, after a message box has said why, or when the user
    // chose not to open a text that asks for much work.
    CommandResult BeginSealing(CString& text, bool alwaysCopy);
    CommandResult BeginSealingToPeople(CString& text, bool alwaysCopy);
    CommandResult BeginOpening(CString& text, bool alwaysCopy);
    std::optional<seal::Identity> OwnIdentity();
    bool AgreesToTheWork(int workFactor);
    CommandResult StartSealJob(std::shared_ptr<SealJob> job, bool alwaysCopy);
    LRESULT OnSealJobDone(WPARAM wParam, LPARAM lParam);
    // The job given up, by the user or by the program's end: nothing of it lands.
    void CancelSealJob(LPCTSTR lpszWhy);
    // While a job runs (or its question is asked) the text box must not change under it: what
    // would change it waits, or is refused.
    bool IsBusy() const;
    void ShowBusy(bool busy);
    void CatchUpWithTheClipboard();

public:
    int m_bReady;
    CMenu m_trayMenu;
    CString m_strKey;
    HWND m_hWndNextViewer;
    CEdit m_editText;
    CUIntArray m_alphabet;
    CUIntArray m_position;
    UINT m_maxPosition;

private:
    // A close request while the constructor still runs is kept until it has returned, so
    // the object never deletes itself under its own constructor.
    bool m_bConstructing = true;
    int m_nDeferredClose = 0;
    // Why the keyring could not give the key kept there; told once, when the window is up.
    CString m_strKeyringTrouble;
    // Which settings file could not be read, and why; told once, when the window is up.
    CString m_strSettingsTrouble;
    // What is wrong with the DefaultKey line, until it is told.
    CString m_strKeyLineTrouble;

    // The sealing or opening that runs on the worker, and what is done once it has ended.
    CWorkerThread m_worker;
    std::shared_ptr<SealJob> m_sealJob;
    bool m_bJobCopiesAlways = false;
    UINT_PTR m_hJobAsker = 0;
    // While the work is prepared: the user asked whether to open a text that asks for much, or
    // the keyring for the user's own key.
    bool m_bPreparingWork = false;
    // A copy made elsewhere while the box was busy, pasted once the job ends without a result.
    bool m_bPasteWaiting = false;
    // How long stretching a key takes here at the default work factor, as last measured.
    double m_stretchSecondsAtDefault;

    // Whether the command being told of encrypts; the sealing job's plain text's characters.
    bool m_bEncrypting = true;
    int m_nJobCharacters = 0;
    // The refusal last told in a notice, for a message box when the desktop does not take it.
    UINT m_nRefusalNotice = 0;
    CString m_strRefusalNotice;
    UINT m_nRefusalNoticeType = MB_OK;
};
