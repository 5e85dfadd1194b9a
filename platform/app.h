// The application object: start-up, the message loop, and the per-user profile settings.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

class CWnd;
namespace layer::store {
class ProfileStore;
}

class CWinApp {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // The message loop; returns ExitInstance's result once the quit message arrives.
    virtual int Run();
    virtual int ExitInstance();

    // From here on the profile operations use <per-user config>/<maker>/<title>.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    // FALSE when the settings file is there but cannot be read (something else in its place, a
    // link to nothing, no permission, too large, not text), with strWhy naming the file and
    // what is wrong, for a person; the profile operations then give the defaults and write
    // nothing. TRUE when it reads, and when it is not there yet, as on a first start.
    BOOL IsProfileReadable(CString& strWhy);
    // FALSE when the entry is there but holds no text (a malformed line, a number), with strWhy
    // naming the file's line and what is wrong with it, for a person (or, as above, when the
    // file cannot be read); GetProfileString then gives its default. TRUE when the entry holds
    // a text and when it is not there.
    BOOL IsProfileStringReadable(LPCTSTR lpszSection, LPCTSTR lpszEntry, CString& strWhy);

    // The application's id on the desktop (its desktop entry's name, in reverse domain order).
    // Set in InitApplication: it names the program's one instance in the desktop session,
    // which later starts find and hand their request to.
    void SetAppID(LPCTSTR lpszAppID);

    // Actions another start of the program or the desktop asks for (a launcher's menu, a
    // global shortcut): "" shows the main window, else one of the names the program offers.
    // CanRunAppAction says whether it may run now and, when not, why (one line for the asker);
    // OnAppAction runs one it allowed and says how it went: TRUE when done, with a note for the
    // asker in strNote when there is one (nothing to do); FALSE when refused, with why in
    // strNote unless AfxRefuseAppAction told it already. The asker hears once it has run.
    // Requests come as soon as InitInstance runs a loop (a dialog of its own, the keyring's
    // answer): m_pMainWnd is not set until it has returned.
    virtual BOOL CanRunAppAction(const CString& action, CString& whyNot);
    virtual BOOL OnAppAction(const CString& action, CString& strNote);

    // What this start asks for, from its command line, before AfxWinMain: an action that the
    // session's running instance runs instead, or this start once its start-up is done when
    // none runs. With m_startActionNeedsInstance, a start that finds none ends at once.
    CString m_startAction;
    BOOL m_startActionNeedsInstance = FALSE;

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;
    CString m_pszAppName; // the application title
    CString m_appId;      // the desktop's id of it, as SetAppID gave it

private:
    friend class CProfileBatch;
    friend BOOL AfxReadRecipientsFile(CString& strText, CString& strWhy);
    friend BOOL AfxWriteRecipientsFile(const CString& strText, CString& strWhy);
    std::unique_ptr<layer::store::ProfileStore> m_profile;
};

// Holds the application's profile writes made while it lives and makes them in one write of
// the settings file when it goes, for code that saves several values together. Inside it,
// WriteProfileInt takes the value, which GetProfileInt then gives, and answers TRUE.
class CProfileBatch {
public:
    CProfileBatch();
    ~CProfileBatch();
    CProfileBatch(const CProfileBatch&) = delete;
    CProfileBatch& operator=(const CProfileBatch&) = delete;

private:
    layer::store::ProfileStore* m_store;
};

// The people the program seals to are kept beside the profile settings, in a text file of their
// own, <per-user config>/<maker>/<title>.recipients, read and written whole.
//
// TRUE with the file's bytes, or with none when there is no file yet. FALSE when it is there but
// cannot be read (what the settings file cannot be, nor hold a NUL byte), with strWhy naming the
// file and what is wrong, for a person.
BOOL AfxReadRecipientsFile(CString& strText, CString& strWhy);
// Replaces the file with strText as the settings file is written: under a lock of its own, never
// torn, its owner, group and mode kept (a new one only its owner may read). A file that cannot
// be read is left as it is. FALSE, with strWhy naming the file and what is wrong, when the file
// is as it was.
BOOL AfxWriteRecipientsFile(const CString& strText, CString& strWhy);

CWinApp* AfxGetApp();

// The program's entry: sets up the toolkit, runs InitApplication, InitInstance and the
// message loop of the one application object, and returns the process exit code. The
// resource table must have been handed over (AfxSetResourceTable) before.
int AfxWinMain(int argc, char** argv);

// While OnAppAction runs: its asker hears now that the action is refused, and why, before the
// program shows the user why in a message box, which may stay up long after the asker gave up
// waiting. At other times it does nothing.
void AfxRefuseAppAction(LPCTSTR lpszWhy);

// While OnAppAction runs, for an action that goes on after it returns (its work done on a
// worker thread): its asker waits on, whatever OnAppAction answers, until AfxEndAppAction is
// called with the handle this returns. 0 when no action runs.
UINT_PTR AfxHoldAppAction();
// The held action has ended: done, with a note for its asker or none, or refused, with why. An
// action still held when the program ends is refused then.
void AfxEndAppAction(UINT_PTR hAction, BOOL bDone, LPCTSTR lpszNote);

// Posts the quit message: the message loop ends with this exit code.
void PostQuitMessage(int nExitCode);

// A message box with the application title as caption, modal to the program's windows.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK);
