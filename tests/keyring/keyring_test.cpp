// The key kept in a real desktop keyring (GNOME Keyring on a private bus, from keyring-session,
// fresh for each test): stored through the key editor, the key of the next start for the
// window and the command-line filter alike, gone again when the box is cleared; and with the
// keyring locked or not there at all, no key, a message that says why, and exit status 3.
#include "gui_fixture.h"
#include "modal_steps.h"

#include "platform/keyring/keyring.h"
#include "seal/age.h"
#include "seal/keys.h"
#include "ui/recipients_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <signal.h>
#include <sys/wait.h>

namespace {

// A command's standard output, and whether it ran to exit status 0.
struct Output {
    int status = -1;
    std::string out;
};

Output Shell(const std::string& command) {
    Output result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.out.append(buffer.data(), got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// What secret-tool, a client of the Secret Service nobody here wrote, finds of the entry (it
// writes the attributes to its standard error).
std::string EntriesFound() {
    return Shell("secret-tool search --all server Hushpad user key 2>&1").out;
}

// The key as secret-tool gives it, as a person would look it up.
Output LookedUp() {
    return Shell("secret-tool lookup server Hushpad user key 2>/dev/null");
}

// An entry put into the keyring by secret-tool, with this label, attributes and secret.
void StoredBySecretTool(const std::string& label, const std::string& attributes,
                        const std::string& secret) {
    const Output stored = Shell("printf '%s' '" + secret + "' | secret-tool store --label='" +
                                label + "' " + attributes + " 2>&1");
    ASSERT_EQ(stored.status, 0) << stored.out;
}

// What secret-tool finds of the identity's entry, attributes included.
std::string IdentityEntriesFound() {
    return Shell("secret-tool search --all server Hushpad user identity 2>&1").out;
}

// A new identity line from the real age-keygen.
std::string NewIdentity() {
    Output made = Shell("age-keygen 2>/dev/null | grep '^AGE-SECRET-KEY-1'");
    EXPECT_EQ(made.status, 0);
    if (!made.out.empty() && made.out.back() == '\n')
        made.out.pop_back();
    return made.out;
}

// Locks the login collection through the Secret Service, as a screen locker does.
void LockKeyring() {
    const Output locked =
        Shell("gdbus call --session --dest org.freedesktop.secrets --object-path "
              "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
              "\"['/org/freedesktop/secrets/collection/login']\" 2>&1");
    ASSERT_EQ(locked.status, 0) << locked.out;
}

bool SecretServiceOnTheBus() {
    return Shell("gdbus call --session --dest org.freedesktop.DBus --object-path "
                 "/org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "
                 "org.freedesktop.secrets 2>/dev/null")
               .out.find("true") != std::string::npos;
}

// Ends the keyring, so the bus has no Secret Service at all (it activates nothing).
void StopKeyring() {
    const char* pid = std::getenv("HUSHPAD_TEST_KEYRING_PID");
    ASSERT_NE(pid, nullptr) << "run through keyring-session";
    ASSERT_EQ(kill(std::atoi(pid), SIGTERM), 0);
    for (int i = 0; i < 100 && SecretServiceOnTheBus(); ++i)
        QTest::qWait(50);
    ASSERT_FALSE(SecretServiceOnTheBus());
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// hushpad-cli as a real process, with the test's settings and bus.
CliRun RunCli(const fs::path& folder, const std::string& arguments, const std::string& input) {
    std::ofstream(folder / "in", std::ios::binary) << input;
    const std::string command = std::string(HUSHPAD_CLI_PATH) + " " + arguments + " <" +
                                (folder / "in").string() + " >" + (folder / "out").string() +
                                " 2>" + (folder / "err").string();
    const int status = std::system(command.c_str());
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(folder / "out"),
            read(folder / "err")};
}

// A click on the box's text, where a user clicks it.
void ClickRememberBox(const ModalInfo& editor) {
    QWidget* box = Control(editor, IDC_REMEMBERKEY);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, box->height() / 2));
}

bool RememberChecked(const ModalInfo& editor) {
    return Dialog(editor)->GetDlgItem(IDC_REMEMBERKEY)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

constexpr char MESSAGE[] = "Meet me at the \"old\" gate, 10:30.\r\nBring the map!";

class KeyringTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        WriteSettings("\"ShowKHelp\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n"
                      "\"AutoPaste\"=dword:00000000\n");
    }

    // A start of the program: the window, and the message it posts to itself once it is up.
    void StartAndSettle() {
        Start();
        QCoreApplication::processEvents();
    }
    void Restart() {
        m_window->DestroyWindow();
        Closed();
        StartAndSettle();
    }

    CliRun Cli(const std::string& arguments, const std::string& input = MESSAGE) {
        return RunCli(m_configHome, arguments, input);
    }
    std::string KeyFile(const std::string& key) {
        const fs::path file = m_configHome / "key";
        std::ofstream(file, std::ios::binary) << key;
        return file.string();
    }
};

class LockedKeyringTest : public KeyringTest {};
class NoSecretServiceTest : public KeyringTest {};

} // namespace

TEST_F(KeyringTest, EveryByteGoesInAndComesBackOutAndRemovingLeavesNothing) {
    std::string key;
    for (int c = 0; c < 256; ++c)
        key += static_cast<char>(c);
    key += "\r\n";
    const layer::keyring::Answer stored = layer::keyring::StoreKey(key);
    ASSERT_TRUE(stored.done) << stored.reason;
    layer::keyring::KeyAnswer read = layer::keyring::ReadKey();
    EXPECT_TRUE(read.done) << read.reason;
    EXPECT_EQ(read.key, key);

    ASSERT_TRUE(layer::keyring::StoreKey("second key").done);
    EXPECT_EQ(layer::keyring::ReadKey().key, "second key") << "replaced";
    const std::string found = EntriesFound();
    EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;

    EXPECT_TRUE(layer::keyring::RemoveKey().done);
    EXPECT_EQ(EntriesFound(), "");
    read = layer::keyring::ReadKey();
    EXPECT_FALSE(read.done);
    EXPECT_EQ(read.key, "");
    EXPECT_EQ(read.reason, "the keyring holds no key for Hushpad");
    EXPECT_TRUE(layer::keyring::RemoveKey().done) << "nothing there is no failure";
}

// As a person finds it in the keyring's manager or with secret-tool: the key itself, under a
// label that says what it is; only a key that is not UTF-8 is kept in base64, and says so.
TEST_F(KeyringTest, AKeyOfTextIsKeptAsTextUnderItsOwnLabel) {
    const std::string key = "Our phrase, with \xc3\xbc and \"quotes\",\r\nand a second line";
    ASSERT_TRUE(layer::keyring::StoreKey(key).done);
    EXPECT_EQ(LookedUp().out, key);
    std::string found = EntriesFound();
    EXPECT_NE(found.find("label = Hushpad key\n"), std::string::npos) << found;
    EXPECT_EQ(found.find("attribute.type"), std::string::npos) << found;

    const std::string notText = "caf\xe9 key";
    ASSERT_TRUE(layer::keyring::StoreKey(notText).done);
    EXPECT_EQ(LookedUp().out, "Y2Fm6SBrZXk=");
    found = EntriesFound();
    EXPECT_NE(found.find("attribute.type = base64"), std::string::npos) << found;
    EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;
    EXPECT_EQ(layer::keyring::ReadKey().key, notText);

    ASSERT_TRUE(layer::keyring::StoreKey(key).done);
    found = EntriesFound();
    EXPECT_EQ(found.find("attribute.type"), std::string::npos) << "text again: " << found;
    EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;
}

// The key in every form an entry of it may have: as earlier versions kept it through
// QtKeychain (made here with secret-tool, attribute for attribute as QtKeychain 0.13.2 writes
// them: its schema, type base64 or plaintext, the label "Hushpad"), and as a person stores it
// by hand. Each is the key of the next start and of the filter, and the next store replaces it
// with one entry of text under the program's own label.
TEST_F(KeyringTest, EveryFormOfTheEntryIsTheKeyAndTheNextStoreRewritesItAsText) {
    struct Form {
        const char* what;
        const char* label;
        const char* attributes;
        const char* secret;
        const char* key;
    };
    const Form forms[] = {
        {"QtKeychain's base64", "Hushpad",
         "xdg:schema org.qt.keychain server Hushpad user key type base64",
         "V2FsayBwYXN0IHRoZSBnYXRlLg==", "Walk past the gate."},
        {"QtKeychain's text", "Hushpad",
         "xdg:schema org.qt.keychain server Hushpad user key type plaintext", "Walk on by.",
         "Walk on by."},
        {"stored by hand", "My Hushpad", "server Hushpad user key", "A key by hand",
         "A key by hand"},
    };
    WriteSettings("\"ShowKHelp\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n"
                  "\"AutoPaste\"=dword:00000000\n\"KeyInKeyring\"=dword:00000001\n");
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        StoredBySecretTool(form.label, form.attributes, form.secret);
        const layer::keyring::KeyAnswer read = layer::keyring::ReadKey();
        EXPECT_TRUE(read.done) << read.reason;
        EXPECT_EQ(read.key, form.key);
        const CliRun cli = Cli("encrypt");
        EXPECT_EQ(cli.status, 0) << cli.err;
        EXPECT_EQ(cli.out, Encrypted(MESSAGE, CString(form.key)));
        StartAndSettle();
        EXPECT_EQ(m_window->m_strKey, CString(form.key));
        m_window->DestroyWindow();
        Closed();
        AfxResetQuit();

        ASSERT_TRUE(layer::keyring::StoreKey(form.key).done);
        const std::string found = EntriesFound();
        EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;
        EXPECT_NE(found.find("label = Hushpad key\n"), std::string::npos) << found;
        EXPECT_EQ(found.find("attribute.type"), std::string::npos) << found;
        EXPECT_EQ(LookedUp().out, form.key);
        ASSERT_TRUE(layer::keyring::RemoveKey().done);
        EXPECT_EQ(EntriesFound(), "");
    }
}

// The user's own age identity, an entry of its own beside the key: none at first (which is no
// failure), stored as the text line it is under its own label, found by secret-tool, replaced
// by the next, removed; the key's entry is never touched.
TEST_F(KeyringTest, TheIdentityIsAnEntryOfItsOwnBesideTheKey) {
    using namespace layer::keyring;
    const IdentityAnswer none = ReadIdentity();
    EXPECT_TRUE(none.done) << none.reason;
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.identity, "");
    ASSERT_TRUE(StoreKey("the key beside it").done);

    const std::string first = NewIdentity();
    ASSERT_EQ(first.rfind("AGE-SECRET-KEY-1", 0), 0u) << first;
    const Answer stored = StoreIdentity(first);
    ASSERT_TRUE(stored.done) << stored.reason;
    EXPECT_EQ(Shell("secret-tool lookup server Hushpad user identity 2>/dev/null").out, first);
    std::string found = IdentityEntriesFound();
    EXPECT_NE(found.find("label = Hushpad identity (age)\n"), std::string::npos) << found;
    EXPECT_EQ(found.find("attribute.type"), std::string::npos) << found;
    IdentityAnswer read = ReadIdentity();
    EXPECT_TRUE(read.done && read.found) << read.reason;
    EXPECT_EQ(read.identity, first);

    const std::string second = NewIdentity();
    ASSERT_NE(second, first);
    ASSERT_TRUE(StoreIdentity(second).done);
    EXPECT_EQ(ReadIdentity().identity, second);
    found = IdentityEntriesFound();
    EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;

    // Not one line of text: refused, and what was stored stays.
    for (const std::string& notALine :
         {std::string(), second + "\n" + first, std::string("\xff")}) {
        const Answer refused = StoreIdentity(notALine);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.reason, "an identity is one line of text");
    }
    EXPECT_EQ(ReadIdentity().identity, second);

    EXPECT_TRUE(RemoveIdentity().done);
    EXPECT_EQ(IdentityEntriesFound(), "");
    read = ReadIdentity();
    EXPECT_TRUE(read.done) << read.reason;
    EXPECT_FALSE(read.found);
    EXPECT_TRUE(RemoveIdentity().done) << "nothing there is no failure";
    EXPECT_EQ(ReadKey().key, "the key beside it");
    EXPECT_EQ(LookedUp().out, "the key beside it");
}

TEST_F(KeyringTest, TickedTheKeyIsTheNextStartsAndTheFiltersAndClearedItIsGone) {
    const std::string key = "Our keyring phrase,\r\nsecond line";
    StartAndSettle();
    bool checkedAtFirst = true;
    ModalSteps store({[&](const ModalInfo& editor) {
        checkedAtFirst = RememberChecked(editor);
        TypeKey(editor, "Our keyring phrase,");
        QTest::keyClick(KeyBox(editor), Qt::Key_Return);
        QTest::keyClicks(KeyBox(editor), "second line");
        ClickRememberBox(editor);
        Press(editor, IDC_KEYOK);
    }});
    Click(IDC_KEY);
    EXPECT_TRUE(store.AllTaken()) << "no message";
    EXPECT_FALSE(checkedAtFirst) << "nothing kept yet";
    EXPECT_EQ(m_window->m_strKey.Str(), key);
    EXPECT_EQ(StoredInt("KeyInKeyring"), 1u);
    EXPECT_NE(EntriesFound(), "");
    EXPECT_EQ(ReadSettings().find("keyring phrase"), std::string::npos) << ReadSettings();

    // The next start takes it from the keyring, with no word; Encrypt! and the filter with no
    // key file give what the filter gives with the key in a file.
    {
        ModalSteps none({});
        Restart();
        EXPECT_TRUE(none.opened.empty());
    }
    EXPECT_EQ(m_window->m_strKey.Str(), key);
    SetText(MESSAGE);
    Click(IDC_ENCRYPT);
    const CliRun withFile = Cli("encrypt --key-file " + KeyFile(key));
    ASSERT_EQ(withFile.status, 0) << withFile.err;
    EXPECT_NE(withFile.out, MESSAGE);
    EXPECT_EQ(Text(), withFile.out);
    const CliRun fromKeyring = Cli("encrypt");
    EXPECT_EQ(fromKeyring.status, 0) << fromKeyring.err;
    EXPECT_EQ(fromKeyring.out, withFile.out);
    EXPECT_EQ(fromKeyring.err, "");

    // Shown checked; cleared and cancelled, nothing changes.
    bool checkedNow = false;
    ModalSteps cancel({[&](const ModalInfo& editor) {
        checkedNow = RememberChecked(editor);
        ClickRememberBox(editor);
        Press(editor, IDCANCEL);
    }});
    Click(IDC_KEY);
    EXPECT_TRUE(checkedNow) << "the key in use came from the keyring";
    EXPECT_NE(EntriesFound(), "");
    EXPECT_EQ(StoredInt("KeyInKeyring"), 1u);

    // Cleared and OK: gone from the keyring; this run keeps the key, the next has the shipped.
    ModalSteps clear({[&](const ModalInfo& editor) {
        ClickRememberBox(editor);
        Press(editor, IDC_KEYOK);
    }});
    Click(IDC_KEY);
    EXPECT_TRUE(clear.AllTaken());
    EXPECT_EQ(EntriesFound(), "");
    EXPECT_EQ(StoredInt("KeyInKeyring"), 0u);
    EXPECT_EQ(m_window->m_strKey.Str(), key);
    Restart();
    EXPECT_EQ(m_window->m_strKey, CString(SHIPPED_DEFAULT_KEY));
    EXPECT_EQ(Cli("encrypt").out, Encrypted(MESSAGE, CString(SHIPPED_DEFAULT_KEY)));
    EXPECT_EQ(ReadSettings().find("keyring phrase"), std::string::npos) << ReadSettings();
}

// A locked keyring is asked to unlock; with no prompt to answer (the session has no prompter),
// it stays locked.
TEST_F(LockedKeyringTest, NoKeyIsUsedTheMessageSaysWhyOnceAndTheFilterExitsWithThree) {
    ASSERT_TRUE(layer::keyring::StoreKey("kept key").done);
    WriteSettings("\"ShowKHelp\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n"
                  "\"AutoPaste\"=dword:00000000\n\"KeyInKeyring\"=dword:00000001\n"
                  "\"DefaultKey\"=\"never this one\"\n");
    LockKeyring();

    std::vector<ModalInfo> messages;
    bool windowUp = false;
    {
        ModalSteps steps({[&](const ModalInfo& info) {
            windowUp = AfxWidgetOf(m_windowHandle)->isVisible();
            PressMessageBoxOk (&messages)(info);
        }});
        StartAndSettle();
        QCoreApplication::processEvents();
        EXPECT_TRUE(steps.AllTaken());
        EXPECT_EQ(steps.opened.size(), 1u) << "once";
    }
    EXPECT_TRUE(windowUp);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Hushpad");
    EXPECT_EQ(messages[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(messages[0].text,
              "Your key is kept in the desktop keyring, but Hushpad could not read it: the "
              "keyring is locked and was not unlocked.\n\nNo key is in use, so Encrypt! and "
              "Decrypt! refuse. Unlock the keyring and start Hushpad "
              "again, or enter the key again with the Key... button.");
    EXPECT_EQ(m_window->m_strKey, CString("")) << "neither DefaultKey nor the shipped key";
    EXPECT_EQ(m_window->m_bReady, 1);

    std::vector<ModalInfo> refusals;
    {
        ModalSteps steps({PressMessageBoxOk(&refusals)});
        SetText(MESSAGE);
        Click(IDC_ENCRYPT);
    }
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].text, NO_VALID_KEY_TO_ENCRYPT);
    EXPECT_EQ(Text(), MESSAGE);

    const CliRun cli = Cli("encrypt");
    EXPECT_EQ(cli.status, 3);
    EXPECT_EQ(cli.out, "");
    EXPECT_EQ(cli.err, "hushpad-cli: waiting for the desktop keyring to be unlocked (answer its "
                       "prompt; at most 2 minutes)\n"
                       "hushpad-cli: the key is kept in the desktop keyring (KeyInKeyring is "
                       "set), but could not be read: the keyring is locked and was not unlocked; "
                       "unlock the keyring and run again, or give --key-file\n");

    // The editor shows the box as the user left it; storing into the locked keyring fails,
    // says so, and the editor stays open with nothing changed.
    bool checked = false;
    const auto [storeMessages, openAfterMessage] = OkRefusedThenCancelled(
        IDC_KEYOK,
        [&checked](const ModalInfo& editor) {
            checked = RememberChecked(editor);
            TypeKey(editor, "kept key");
        },
        [this] { Click(IDC_KEY); });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(openAfterMessage);
    ASSERT_EQ(storeMessages.size(), 1u);
    EXPECT_EQ(storeMessages[0].caption, "Key Entry");
    EXPECT_EQ(storeMessages[0].text,
              "The key could not be stored: the keyring is locked and was not unlocked.\n\n"
              "Unlock the keyring and press OK again, or untick \"Remember this key in the "
              "keyring\" to use the key until "
              "Hushpad ends.");
    EXPECT_EQ(m_window->m_strKey, CString(""));
    EXPECT_EQ(StoredInt("KeyInKeyring"), 1u);
}

// A locked keyring, with nobody to answer its unlock prompt: the identity is neither read nor
// replaced nor removed, each says why, and the entry stays as it was.
TEST_F(LockedKeyringTest, TheIdentityIsNeitherReadNorReplacedNorRemoved) {
    using namespace layer::keyring;
    const std::string identity = NewIdentity();
    ASSERT_TRUE(StoreIdentity(identity).done);
    LockKeyring();
    int unlockAsked = 0;
    const UnlockNotice unlocking = [&unlockAsked] { ++unlockAsked; };
    const std::string locked = "the keyring is locked and was not unlocked";

    const IdentityAnswer read = ReadIdentity(unlocking);
    EXPECT_FALSE(read.done);
    EXPECT_FALSE(read.found);
    EXPECT_EQ(read.identity, "");
    EXPECT_EQ(read.reason, locked);
    const Answer replaced = StoreIdentity(NewIdentity(), unlocking);
    EXPECT_FALSE(replaced.done);
    EXPECT_EQ(replaced.reason, locked);
    const Answer removed = RemoveIdentity(unlocking);
    EXPECT_FALSE(removed.done);
    EXPECT_EQ(removed.reason, locked);
    EXPECT_EQ(unlockAsked, 3) << "each asked the keyring to unlock";

    const std::string found = IdentityEntriesFound();
    EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;
    EXPECT_NE(found.find("label = Hushpad identity (age)\n"), std::string::npos) << found;
}

TEST_F(NoSecretServiceTest, NoKeyIsUsedTheMessageSaysWhyAndTheFilterExitsWithThree) {
    StopKeyring();
    WriteSettings("\"ShowKHelp\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n"
                  "\"AutoPaste\"=dword:00000000\n\"KeyInKeyring\"=dword:00000001\n"
                  "\"DefaultKey\"=\"never this one\"\n");
    const std::string reason = "the keyring could not be reached (\"The name "
                               "org.freedesktop.secrets was not provided by any .service files\")";
    std::vector<ModalInfo> messages;
    {
        ModalSteps steps({PressMessageBoxOk(&messages)});
        StartAndSettle();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("could not read it: " + reason + ".\n\n"), std::string::npos)
        << messages[0].text;
    EXPECT_EQ(m_window->m_strKey, CString(""));

    const CliRun cli = Cli("decrypt");
    EXPECT_EQ(cli.status, 3);
    EXPECT_EQ(cli.out, "");
    EXPECT_NE(cli.err.find("could not be read: " + reason + "; unlock"), std::string::npos)
        << cli.err;
    const CliRun withFile = Cli("decrypt --key-file " + KeyFile("given key"));
    EXPECT_EQ(withFile.status, 0) << "a key file needs no keyring: " << withFile.err;

    // Cleared: the setting goes to 0 and the key is accepted; the entry it could not remove
    // is named, so the user can remove it by hand.
    std::vector<ModalInfo> removeMessages;
    {
        ModalSteps steps({[&](const ModalInfo& editor) {
                              TypeKey(editor, "today's key");
                              ClickRememberBox(editor);
                              Press(editor, IDC_KEYOK);
                          },
                          PressMessageBoxOk(&removeMessages)});
        Click(IDC_KEY);
    }
    ASSERT_EQ(removeMessages.size(), 1u);
    EXPECT_NE(removeMessages[0].text.find("could not remove it: " + reason), std::string::npos)
        << removeMessages[0].text;
    EXPECT_NE(removeMessages[0].text.find("\"Hushpad key\""), std::string::npos);
    EXPECT_EQ(m_window->m_strKey, CString("today's key"));
    EXPECT_EQ(StoredInt("KeyInKeyring"), 0u);
    Restart();
    EXPECT_EQ(m_window->m_strKey, CString("never this one")) << "DefaultKey once nothing is kept";
}

// A new key and a new seal choice while the settings file takes no write: the message's Cancel
// keeps things as they were, the key in the keyring among them.
TEST_F(KeyringTest, AnOkTheSettingsFileCannotTakeLeavesTheKeptKeyAsItWas) {
    ASSERT_TRUE(layer::keyring::StoreKey("kept key").done);
    WriteSettings("\"ShowKHelp\"=dword:00000000\n\"KeyInKeyring\"=dword:00000001\n");
    SetSettingsReadOnly(true);
    StartAndSettle();
    ASSERT_EQ(m_window->m_strKey, CString("kept key"));
    const RefusedOk refused = OkRefusedThenCancelled(
        IDC_KEYOK,
        [](const ModalInfo& editor) {
            // Strong enough to seal with, so that OK asks nothing before it writes.
            TypeKey(editor, "a new key, long enough to seal with");
            Press(editor, IDC_STRONG);
        },
        [this] { Click(IDC_KEY); });
    EXPECT_TRUE(refused.openAfterMessage);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_NE(refused.messages[0].text.find("press Cancel to keep things as they were"),
              std::string::npos)
        << refused.messages[0].text;
    EXPECT_EQ(layer::keyring::ReadKey().key, "kept key");
    EXPECT_EQ(m_window->m_strKey, CString("kept key"));
}

// The setting notes where the key is: while the settings file takes no write (read-only, as
// its owner may make it), the keyring is left as the file says, and the editor stays open.
TEST_F(KeyringTest, ASettingsFileThatCannotBeWrittenLeavesTheKeyringAsTheFileSays) {
    // Opens the editor, types the key when one is given, clicks the box, presses OK and, after the
    // message, Cancel.
    const auto toggleAndOk = [this](const char* typed) {
        return OkRefusedThenCancelled(
            IDC_KEYOK,
            [typed](const ModalInfo& editor) {
                if (typed)
                    TypeKey(editor, typed);
                ClickRememberBox(editor);
            },
            [this] { Click(IDC_KEY); });
    };

    // Ticked: the key put into the keyring goes again, since no start would look for it.
    StartAndSettle();
    SetSettingsReadOnly(true);
    RefusedOk refused = toggleAndOk("a key to keep");
    EXPECT_TRUE(refused.openAfterMessage);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].text,
              "The settings file (~/.config/Tallowmere/Hushpad.reg) could not be written, so the "
              "next start would not take the key from the keyring.\n\nMake the file writable "
              "and press OK again, or untick \"Remember this key in the keyring\" to use the key "
              "until Hushpad ends.");
    EXPECT_EQ(EntriesFound(), "");
    EXPECT_EQ(StoredInt("KeyInKeyring", 0), 0u);
    EXPECT_EQ(m_window->m_strKey, CString(SHIPPED_DEFAULT_KEY));

    // Unticked: the key stays, since the next start would still take it.
    m_window->DestroyWindow();
    Closed();
    // The quit that closing the window posted would end the next start's loops at once.
    AfxResetQuit();
    ASSERT_TRUE(layer::keyring::StoreKey("kept key").done);
    SetSettingsReadOnly(false);
    WriteSettings("\"ShowKHelp\"=dword:00000000\n\"KeyInKeyring\"=dword:00000001\n");
    SetSettingsReadOnly(true);
    StartAndSettle();
    ASSERT_EQ(m_window->m_strKey, CString("kept key"));
    refused = toggleAndOk(nullptr);
    EXPECT_TRUE(refused.openAfterMessage);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].text,
              "The settings file (~/.config/Tallowmere/Hushpad.reg) could not be written, so the "
              "next start would still take the key from the keyring.\n\nMake the file writable "
              "and press OK again, or press Cancel to keep it there.");
    EXPECT_EQ(layer::keyring::ReadKey().key, "kept key");
    EXPECT_EQ(StoredInt("KeyInKeyring"), 1u);
}

// ---- The user's own identity
// ---------------------------------------------------------------------

namespace {

// The message box that is up, answered with this button; `seen` gets what it said.
ModalSteps::Step Answer(QMessageBox::StandardButton button, std::vector<ModalInfo>* seen) {
    return [button, seen](const ModalInfo& info) {
        seen->push_back(info);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << info.caption;
        ASSERT_NE(box->button(button), nullptr) << info.text;
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
}

std::string ShownPublicKey(const ModalInfo& recipients) {
    return qobject_cast<QLineEdit*>(Control(recipients, IDC_PUBLICKEY))->text().toStdString();
}

std::string ShownStatus(const ModalInfo& recipients) {
    CString text;
    Dialog(recipients)->GetDlgItem(IDC_IDENTITYSTATUS)->GetWindowText(text);
    return text.Str();
}

// The public key of the identity the keyring keeps, as secret-tool, a client nobody here
// wrote, finds it; empty when none is kept.
std::string KeptPublicKey() {
    const Output found = Shell("secret-tool lookup server Hushpad user identity 2>/dev/null");
    const seal::IdentityParse parse = seal::ParseIdentity(found.out);
    return parse.identity ? seal::FormatRecipient(parse.identity->PublicKey()) : std::string();
}

// Whether any file under the folder holds a secret key line.
bool AnyFileHoldsASecretKey(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.find("AGE-SECRET-KEY-1") != std::string::npos)
            return true;
    }
    return false;
}

class IdentityDialogTest : public KeyringTest {
protected:
    void OpenRecipients(std::vector<ModalSteps::Step> order) {
        if (!m_window)
            StartAndSettle();
        ModalSteps steps(std::move(order));
        CRecipientsDlg recipients;
        recipients.DoModal();
        EXPECT_TRUE(steps.AllTaken());
    }
};

class LockedIdentityTest : public IdentityDialogTest {};

} // namespace

// Create makes an identity and keeps it in the keyring, nowhere else; Copy gives its public
// key; a second Create asks first, and No keeps the first.
TEST_F(IdentityDialogTest, CreateKeepsANewIdentityInTheKeyringAndReplacesOneOnlyWhenTold) {
    std::string statusBefore, first, afterNo, second, copied;
    bool copyBefore = true, copyAfter = false;
    std::vector<ModalInfo> questions;
    OpenRecipients({
        [&](const ModalInfo& dialog) {
            statusBefore = ShownStatus(dialog);
            copyBefore = Control(dialog, IDC_COPYPUBLICKEY)->isEnabled();
            Press(dialog, IDC_CREATEIDENTITY);
            first = ShownPublicKey(dialog);
            copyAfter = Control(dialog, IDC_COPYPUBLICKEY)->isEnabled();
            Press(dialog, IDC_COPYPUBLICKEY);
            copied = ClipboardText();
            Press(dialog, IDC_CREATEIDENTITY);
            afterNo = ShownPublicKey(dialog);
            Press(dialog, IDC_CREATEIDENTITY);
            second = ShownPublicKey(dialog);
            Press(dialog, IDOK);
        },
        Answer(QMessageBox::No, &questions),
        Answer(QMessageBox::Yes, &questions),
    });
    EXPECT_EQ(statusBefore, "You have no key of your own yet.  Create makes one; Import takes "
                            "the one you have (AGE-SECRET-KEY-1…).");
    EXPECT_FALSE(copyBefore);
    EXPECT_TRUE(first.starts_with("age1")) << first;
    EXPECT_TRUE(copyAfter);
    EXPECT_EQ(copied, first);
    EXPECT_EQ(afterNo, first) << "No keeps the identity";
    EXPECT_NE(second, first);
    EXPECT_EQ(KeptPublicKey(), second);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "You have a key of your own already, with the public key\n\n" +
                                     first +
                                     "\n\nReplace it?  Texts sealed to it will no longer open "
                                     "here, unless you import it again, and whoever seals to you "
                                     "needs your new public key.");
    EXPECT_EQ(questions[0].type, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    EXPECT_FALSE(AnyFileHoldsASecretKey(m_configHome)) << "the keyring only";
    const CliRun shown = Cli("public-key");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, second + "\n");
}

// Import takes the whole file age-keygen wrote, hidden as it is pasted; what is not a secret key
// is refused with the dialog left open, and one kept already is replaced only when told.
TEST_F(IdentityDialogTest, ImportTakesAnAgeKeygenFileAndRefusesWhatIsNotOne) {
    const Output made = Shell("age-keygen 2>/dev/null");
    ASSERT_EQ(made.status, 0);
    const std::string line = made.out.substr(made.out.find("AGE-SECRET-KEY-1"));
    const seal::IdentityParse parse = seal::ParseIdentity(line.substr(0, line.size() - 1));
    ASSERT_TRUE(parse.identity);
    const std::string publicKey = seal::FormatRecipient(parse.identity->PublicKey());
    ASSERT_TRUE(layer::keyring::StoreIdentity(NewIdentity()).done);
    const std::string before = KeptPublicKey();

    std::vector<ModalInfo> messages;
    bool hidden = false, openAfterRefusal = false;
    std::string shown;
    OpenRecipients({
        [&](const ModalInfo& dialog) {
            Press(dialog, IDC_IMPORTIDENTITY);
            shown = ShownPublicKey(dialog);
            Press(dialog, IDOK);
        },
        [&](const ModalInfo& import) {
            EXPECT_EQ(import.caption, "Import Your Key");
            auto* box = qobject_cast<QLineEdit*>(Control(import, IDC_IDENTITYTEXT));
            hidden = box->echoMode() == QLineEdit::Password;
            box->setFocus();
            // A public key where the secret one belongs: refused, the dialog stays.
            SetClipboardText(publicKey);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            Press(import, IDOK);
            openAfterRefusal = IsWindow(import.hwnd);
            SetClipboardText(made.out);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Return);
        },
        Answer(QMessageBox::Ok, &messages),
        Answer(QMessageBox::Yes, &messages),
    });
    EXPECT_TRUE(hidden);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "This is not an age secret key: " + seal::ParseIdentity(publicKey).problem + ".");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(messages[1].text.find(before) != std::string::npos) << messages[1].text;
    EXPECT_EQ(shown, publicKey);
    EXPECT_EQ(KeptPublicKey(), publicKey);
    EXPECT_EQ(Shell("secret-tool lookup server Hushpad user identity 2>/dev/null").out,
              line.substr(0, line.size() - 1));
}

// The filter: public-key gives the kept identity's; decrypt, given nothing, opens what is sealed
// to it; public-key with nothing kept says where to make one.
TEST_F(KeyringTest, TheFilterOpensWithTheKeptIdentityAndPrintsItsPublicKey) {
    const CliRun none = Cli("public-key");
    EXPECT_EQ(none.status, 3);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "hushpad-cli: no identity is kept in the desktop keyring; make one in "
                        "Hushpad (Key..., then Recipients..., then Create), or import your own "
                        "there\n");
    ASSERT_TRUE(layer::keyring::StoreIdentity(NewIdentity()).done);
    const CliRun shown = Cli("public-key");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, KeptPublicKey() + "\n");
    const CliRun sealed = Cli("encrypt --to " + KeptPublicKey());
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    const CliRun opened = Cli("decrypt", sealed.out);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, MESSAGE);
}

// The keyring is asked only for what a text needs: locked, a text sealed with the key opens
// without a word of it, and one sealed to people says that the identity could not be read.
TEST_F(LockedIdentityTest, APassphraseTextNeverAsksTheKeyringForTheIdentity) {
    ASSERT_TRUE(layer::keyring::StoreIdentity(NewIdentity()).done);
    const CliRun toPeople = Cli("encrypt --to " + KeptPublicKey());
    const std::string passphrase = "a drawer under seven red umbrellas";
    const CliRun withKey = Cli("encrypt --age --key-file " + KeyFile(passphrase));
    ASSERT_EQ(withKey.status, 0) << withKey.err;
    WriteSettings("\"DefaultKey\"=\"" + passphrase + "\"\n");
    LockKeyring();

    const CliRun opened = Cli("decrypt", withKey.out);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, MESSAGE);
    EXPECT_EQ(opened.err, "") << "the keyring was not asked";

    const CliRun refused = Cli("decrypt", toPeople.out);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("hushpad-cli: your identity could not be read from the desktop "
                               "keyring: the keyring is locked and was not unlocked; unlock the "
                               "keyring and run again, or give --identity FILE\n"),
              std::string::npos)
        << refused.err;

    // The dialog says so, and Create replaces nothing it cannot see.
    std::string status;
    std::vector<ModalInfo> messages;
    OpenRecipients({
        [&](const ModalInfo& dialog) {
            status = ShownStatus(dialog);
            Press(dialog, IDC_CREATEIDENTITY);
            Press(dialog, IDOK);
        },
        Answer(QMessageBox::Ok, &messages),
    });
    EXPECT_EQ(status, "Your own key could not be read from the desktop keyring: the keyring is "
                      "locked and was not unlocked.  It is kept there and nowhere else: unlock "
                      "the keyring, or start one, and open Recipients again.");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Your key could not be kept: the desktop keyring did not say "
                                "whether it holds one already (the keyring is locked and was not "
                                "unlocked).\n\nUnlock the keyring, or start one, and try again.");
    const std::string found = IdentityEntriesFound();
    EXPECT_EQ(found.find("[/"), found.rfind("[/")) << "one entry: " << found;
}

// ---- Encrypt! and Decrypt! with people's keys --------------------------------------------------

namespace {

// Files of keys made by the real age-keygen and ssh-keygen, in the test's folder.
struct KeyFiles {
    std::string identityFile; // for age -d -i
    std::string recipient;    // the line of the recipients file
};

KeyFiles AgeKeygen(const fs::path& folder, const std::string& name) {
    const std::string file = (folder / name).string();
    const Output made = Shell("age-keygen -o '" + file + "' 2>&1");
    EXPECT_EQ(made.status, 0) << made.out;
    const Output publicKey = Shell("age-keygen -y '" + file + "'");
    std::string line = publicKey.out;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return {file, line};
}

KeyFiles SshKeygen(const fs::path& folder, const std::string& name) {
    const std::string file = (folder / name).string();
    const Output made =
        Shell("ssh-keygen -q -t ed25519 -N '' -C bob@laptop -f '" + file + "' 2>&1");
    EXPECT_EQ(made.status, 0) << made.out;
    std::ifstream in(file + ".pub");
    std::string line;
    std::getline(in, line);
    return {file, line};
}

// What the real age opens of a text with an identity file; the status is age's.
Output AgeOpens(const fs::path& folder, const std::string& sealed, const std::string& identity) {
    std::ofstream(folder / "sealed.age", std::ios::binary) << WithLf(sealed);
    return Shell("age -d -i '" + identity + "' '" + (folder / "sealed.age").string() + "' 2>&1");
}

// The armor of age -r: sealed to one public key.
std::string AgeSealsTo(const fs::path& folder, const std::string& recipient,
                       const std::string& plain) {
    std::ofstream(folder / "plain", std::ios::binary) << plain;
    const Output sealed =
        Shell("age -a -r '" + recipient + "' '" + (folder / "plain").string() + "' 2>&1");
    EXPECT_EQ(sealed.status, 0) << sealed.out;
    return sealed.out;
}

class PeopleWindowTest : public KeyringTest {
protected:
    void SetUp() override {
        KeyringTest::SetUp();
        WriteSettings("\"ShowKHelp\"=dword:00000000\n\"AutoCopy\"=dword:00000001\n"
                      "\"AutoPaste\"=dword:00000000\n\"AgeEncrypt\"=dword:00000001\n"
                      "\"SealToRecipients\"=dword:00000001\n");
    }
    fs::path RecipientsFile() const {
        return SettingsFile().parent_path() / (std::string(APP_TITLE_TEXT) + ".recipients");
    }
    void WriteRecipients(const std::string& lines) const {
        std::ofstream(RecipientsFile(), std::ios::binary) << lines;
    }
    // A message box that comes up is answered and kept.
    std::vector<ModalInfo> Press(int button) {
        std::vector<ModalInfo> messages;
        {
            ModalSteps steps({PressMessageBoxOk(&messages)});
            Click(button);
            EXPECT_TRUE(WaitForTheWork());
        }
        return messages;
    }
};

} // namespace

// age -r to the kept identity's public key opens with Decrypt!; a text sealed to someone else
// says so and leaves the box as it was.
TEST_F(PeopleWindowTest, DecryptOpensWhatAgeSealedToTheKeptIdentityAndNoOneElses) {
    ASSERT_TRUE(layer::keyring::StoreIdentity(NewIdentity()).done);
    const std::string sealed =
        AgeSealsTo(m_configHome, KeptPublicKey(), "Meet me at the gate.\nBring the map!");
    StartAndSettle();
    m_window->m_strKey = "";
    SetClipboardText(sealed);
    Click(IDC_PASTE);
    EXPECT_EQ(Press(IDC_DECRYPT).size(), 0u);
    EXPECT_EQ(Text(), "Meet me at the gate.\r\nBring the map!\r\n");
    EXPECT_EQ(ClipboardText(), "Meet me at the gate.\nBring the map!\n");

    const KeyFiles someoneElse = AgeKeygen(m_configHome, "someone-else");
    SetClipboardText(AgeSealsTo(m_configHome, someoneElse.recipient, "not for you"));
    Click(IDC_PASTE);
    const std::string before = Text();
    const std::string clipboardBefore = ClipboardText();
    const std::vector<ModalInfo> messages = Press(IDC_DECRYPT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "This text was sealed for someone else's key.");
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(ClipboardText(), clipboardBefore) << "something was copied";
}

// Encrypt! seals to everyone in the list, an age key and an SSH key, and to the user's own key:
// the real age opens it with each one's identity, and Decrypt! with the kept one.
TEST_F(PeopleWindowTest, EncryptSealsToEveryoneListedAndToTheOwnKey) {
    const std::string own = NewIdentity();
    ASSERT_TRUE(layer::keyring::StoreIdentity(own).done);
    std::ofstream(m_configHome / "own", std::ios::binary) << own << "\n";
    const KeyFiles alice = AgeKeygen(m_configHome, "alice");
    const KeyFiles bob = SshKeygen(m_configHome, "bob");
    WriteRecipients("# Alice\n" + alice.recipient + "\n# Bob\n" + bob.recipient + "\n");
    StartAndSettle();
    SetText(MESSAGE);
    EXPECT_EQ(Press(IDC_ENCRYPT).size(), 0u);
    const std::string sealed = Text();
    ASSERT_TRUE(sealed.starts_with("-----BEGIN AGE ENCRYPTED FILE-----\r\n")) << sealed;
    EXPECT_EQ(ClipboardAsBoxText(), sealed);
    EXPECT_EQ(seal::ReadSealedHeader(sealed).stanzaTypes,
              (std::vector<std::string>{"X25519", "ssh-ed25519", "X25519"}));
    for (const std::string& identity :
         {alice.identityFile, bob.identityFile, (m_configHome / "own").string()}) {
        const Output opened = AgeOpens(m_configHome, sealed, identity);
        EXPECT_EQ(opened.status, 0) << identity << ": " << opened.out;
        EXPECT_EQ(opened.out, WithLf(MESSAGE)) << identity;
    }
    EXPECT_EQ(Press(IDC_DECRYPT).size(), 0u);
    EXPECT_EQ(Text(), MESSAGE);
}

// Without a key of one's own, the text is sealed to the people listed, and nothing is said.
TEST_F(PeopleWindowTest, WithoutAnOwnKeyTheTextIsSealedToThePeopleListed) {
    const KeyFiles alice = AgeKeygen(m_configHome, "alice");
    WriteRecipients(alice.recipient + "\n");
    StartAndSettle();
    SetText(MESSAGE);
    EXPECT_EQ(Press(IDC_ENCRYPT).size(), 0u);
    EXPECT_EQ(seal::ReadSealedHeader(Text()).stanzaTypes, std::vector<std::string>{"X25519"});
    const Output opened = AgeOpens(m_configHome, Text(), alice.identityFile);
    EXPECT_EQ(opened.status, 0) << opened.out;
    EXPECT_EQ(opened.out, WithLf(MESSAGE));
}

// Nobody listed, a list that cannot be read, or a line in it not understood: Encrypt! refuses
// and says why, and nothing is copied.
TEST_F(PeopleWindowTest, ANoOneToSealToIsRefusedAndNothingIsCopied) {
    ASSERT_TRUE(layer::keyring::StoreIdentity(NewIdentity()).done);
    const KeyFiles alice = AgeKeygen(m_configHome, "alice");
    const struct {
        const char* name;
        std::function<void()> make;
        std::string start;
    } cases[] = {
        {"no file", [] {}, NOBODY_TO_SEAL_TO},
        {"only comments", [this] { WriteRecipients("# nobody yet\n\n"); }, NOBODY_TO_SEAL_TO},
        {"a folder in its place", [this] { fs::create_directories(RecipientsFile()); },
         "The list of people to seal to could not be read ("},
        {"a line not understood", [&] { WriteRecipients(alice.recipient + "\nage1notakey\n"); },
         "Line 2 ("},
    };
    StartAndSettle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(RecipientsFile());
        c.make();
        SetText(MESSAGE);
        SetClipboardText("another program's copy");
        const std::vector<ModalInfo> messages = Press(IDC_ENCRYPT);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.starts_with(c.start)) << messages[0].text;
        EXPECT_EQ(Text(), MESSAGE);
        EXPECT_EQ(ClipboardText(), "another program's copy");
    }
}

// With the keyring locked, a text sealed to people says that the user's own key could not be
// read, and Encrypt! seals to the people listed all the same.
TEST_F(PeopleWindowTest, ALockedKeyringIsSaidForATextSealedToPeopleAndSealingGoesOn) {
    ASSERT_TRUE(layer::keyring::StoreIdentity(NewIdentity()).done);
    const std::string sealed = AgeSealsTo(m_configHome, KeptPublicKey(), "for me");
    const KeyFiles alice = AgeKeygen(m_configHome, "alice");
    WriteRecipients(alice.recipient + "\n");
    LockKeyring();
    StartAndSettle();
    SetClipboardText(sealed);
    Click(IDC_PASTE);
    const std::string before = Text();
    const std::vector<ModalInfo> messages = Press(IDC_DECRYPT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "This text was sealed to people's keys, but your own key could not be read from the "
              "desktop keyring: the keyring is locked and was not unlocked. It is kept there and "
              "nowhere else: unlock the keyring, or start one, and try again.");
    EXPECT_EQ(Text(), before);

    SetText(MESSAGE);
    EXPECT_EQ(Press(IDC_ENCRYPT).size(), 0u);
    EXPECT_EQ(seal::ReadSealedHeader(Text()).stanzaTypes, std::vector<std::string>{"X25519"});
    EXPECT_EQ(AgeOpens(m_configHome, Text(), alice.identityFile).out, WithLf(MESSAGE));
}
