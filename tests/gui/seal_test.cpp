// Sealing in the age format from the window: Encrypt! with AgeEncrypt on, Decrypt! on a text
// that holds a sealed block, the key editor's check box, and the real age on the other side.
#include "gui_fixture.h"

#include "age_peer.h"
#include "fixtures.h"
#include "modal_steps.h"
#include "seal/age.h"

#include <QCheckBox>
#include <QCursor>
#include <QMessageBox>

#include <random>

namespace {

constexpr char OWN_KEY[] = "our own key, long enough";

// The text of every message box that comes up, each answered with its OK button.
class MessageBoxes {
public:
    MessageBoxes() {
        AfxSetModalHandler([this](const ModalInfo& info) {
            texts.push_back(info.text);
            if (info.kind != ModalInfo::Kind::MessageBox) {
                ADD_FAILURE() << "a dialog came up: " << info.caption;
                AfxEndModal(IDCANCEL);
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    }
    ~MessageBoxes() { AfxSetModalHandler(nullptr); }
    std::vector<std::string> texts;
};

class SealWindowTest : public GuiTest {
protected:
    void StartWith(const std::string& settings) {
        WriteSettings("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n" + settings);
        Start();
        m_window->m_strKey = OWN_KEY;
    }
    static constexpr const char* AGE_ON = "\"AgeEncrypt\"=dword:00000001\n";
};

// Lines with the box's CR LF line breaks, as a message would be.
std::string BoxLines(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "line " + std::to_string(text.size()) + " of a message\r\n";
    return text.substr(0, size);
}

// The text as the clipboard carries it: each CR LF of the box a line feed.
std::string WithLineFeeds(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

// Any bytes but line breaks, which the box keeps only as CR LF pairs.
std::string BoxBytes(std::size_t size) {
    std::minstd_rand random(17);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        do
            c = static_cast<char>(random());
        while (c == '\r' || c == '\n');
    }
    return bytes;
}

struct WindowCase {
    const char* name;
    std::string text;
    std::string key;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

const WindowCase WINDOW_CASES[] = {
    {"Empty", "", OWN_KEY},
    {"OneByte", "x", "Schl\xc3\xbcssel \xe2\x9c\x93"},
    {"ChunkLessOne", BoxLines(65535), "\xe9t\xe9 in Latin-1"},
    {"Chunk", BoxLines(65536), OWN_KEY},
    {"ChunkAndOne", BoxLines(65537), "Schl\xc3\xbcssel \xe2\x9c\x93"},
    {"OneMiB", BoxLines(1 << 20), OWN_KEY},
    {"BinaryBytes", BoxBytes(100000), "\xe9t\xe9 in Latin-1"},
};

class SealWindowInterop : public SealWindowTest,
                          public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SealWindowInterop, EncryptSealsTheWholeBoxAndAgeOpensWhatAutoCopyCopied) {
    const WindowCase& c = GetParam();
    WriteSettings(std::string(AGE_ON) + "\"AutoPaste\"=dword:00000000\n");
    Start();
    m_window->m_strKey = c.key;
    SetText(c.text);
    ASSERT_EQ(Text(), c.text);
    Click(IDC_ENCRYPT);
    ASSERT_TRUE(WaitForTheWork());
    const std::string sealed = Text();
    EXPECT_TRUE(sealed.starts_with("-----BEGIN AGE ENCRYPTED FILE-----\r\n"));
    EXPECT_TRUE(sealed.ends_with("\r\n-----END AGE ENCRYPTED FILE-----"));
    EXPECT_EQ(ClipboardAsBoxText(), sealed);

    agepeer::WriteBytes(m_configHome / "sealed.age", ClipboardText());
    const agepeer::AgeResult age =
        agepeer::RunAge(m_configHome, c.key, {"-d", "-o", "opened", "sealed.age"});
    ASSERT_EQ(age.exitCode, 0) << age.transcript;
    // With the desktop's line breaks, as the clipboard would have carried the text.
    EXPECT_TRUE(agepeer::ReadBytes(m_configHome / "opened") == WithLineFeeds(c.text));

    MessageBoxes boxes;
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{});
    EXPECT_EQ(Text().size(), c.text.size());
    EXPECT_TRUE(Text() == c.text);
}

TEST_P(SealWindowInterop, DecryptOpensWhatAgeSealedPastedAmongOtherText) {
    const WindowCase& c = GetParam();
    StartWith("");
    m_window->m_strKey = c.key;
    // The text as a file of this desktop holds it, with LF line breaks.
    agepeer::WriteBytes(m_configHome / "plain", WithLineFeeds(c.text));
    const agepeer::AgeResult age =
        agepeer::RunAge(m_configHome, c.key, {"-p", "-a", "-o", "sealed.age", "plain"});
    ASSERT_EQ(age.exitCode, 0) << age.transcript;
    // As a mail or chat would bring it: LF line breaks, words before and after.
    SetClipboardText("Here it is:\n\n" + agepeer::ReadBytes(m_configHome / "sealed.age") +
                     "\nSee you.");
    Click(IDC_PASTE);
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_TRUE(Text() == "Here it is:\r\n\r\n" + c.text + "\r\n\r\nSee you.");
}

INSTANTIATE_TEST_SUITE_P(Cases, SealWindowInterop, ::testing::ValuesIn(WINDOW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SealWindowTest, AKeyWithLineBreaksSealsWithThem) {
    StartWith(AGE_ON);
    m_window->m_strKey = "first line\r\nsecond line";
    SetText("text");
    Click(IDC_ENCRYPT);
    ASSERT_TRUE(WaitForTheWork());
    const std::string sealed = Text();
    EXPECT_TRUE(seal::OpenText(sealed, "first line\r\nsecond line").opened);
    EXPECT_FALSE(seal::OpenText(sealed, "first line\nsecond line").opened);
    EXPECT_FALSE(seal::OpenText(sealed, "first line").opened);
}

TEST_F(SealWindowTest, WithoutTheSettingEncryptIsTheClassicTransform) {
    for (const char* setting : {"", "\"AgeEncrypt\"=dword:00000000\n"}) {
        StartWith(setting);
        SetText("Meet me at noon.");
        Click(IDC_ENCRYPT);
        ASSERT_TRUE(WaitForTheWork());
        EXPECT_EQ(Text(), Encrypted("Meet me at noon.", OWN_KEY)) << setting;
        m_window->DestroyWindow();
        Closed();
    }
}

TEST_F(SealWindowTest, SealingWithTheShippedKeyIsRefusedAndNothingChanges) {
    WriteSettings(std::string(AGE_ON) + "\"AutoPaste\"=dword:00000000\n");
    Start();
    ASSERT_EQ(std::string_view(m_window->m_strKey), SHIPPED_DEFAULT_KEY);
    SetText("a secret");
    SetClipboardText("clipboard before");
    MessageBoxes boxes;
    Click(IDC_ENCRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{
                  "The default key is known to everyone: enter a key of your own to seal."});
    EXPECT_EQ(Text(), "a secret");
    EXPECT_EQ(ClipboardText(), "clipboard before");
}

// The key is stretched off the window's thread: meanwhile the pointer shows work in the
// background, the pressed button reads Cancel, and what would change the box waits.
TEST_F(SealWindowTest, SealingAndOpeningRunBesideTheWindowWithTheirCancelUntilDone) {
    const struct {
        int button;
        int other;
        std::string text;
    } cases[] = {
        {IDC_ENCRYPT, IDC_DECRYPT, "short"},
        {IDC_DECRYPT, IDC_ENCRYPT, seal::SealText("short", OWN_KEY, "\r\n")},
    };
    StartWith(AGE_ON);
    m_window->ShowWindow(SW_SHOW);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button == IDC_ENCRYPT ? "Encrypt!" : "Decrypt!");
        SetText(c.text);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::overrideCursor(); }, 10000));
        Click(c.button);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        EXPECT_TRUE(cursor && cursor->shape() == Qt::BusyCursor);
        EXPECT_EQ(Button(c.button)->text(), "Cancel");
        EXPECT_FALSE(Button(c.other)->isEnabled());
        EXPECT_FALSE(Button(IDC_CLEAR)->isEnabled());
        EXPECT_FALSE(Button(IDC_PASTE)->isEnabled());
        EXPECT_FALSE(TextBox()->isEnabled());
        EXPECT_EQ(Text(), c.text) << "a result before the work is done";
        ASSERT_TRUE(WaitForTheWork());
        EXPECT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::overrideCursor(); }, 10000));
        EXPECT_NE(Text(), c.text);
        EXPECT_TRUE(Button(c.other)->isEnabled());
        EXPECT_TRUE(Button(IDC_CLEAR)->isEnabled());
        EXPECT_TRUE(Button(IDC_PASTE)->isEnabled()) << "Auto Paste is off";
        EXPECT_TRUE(TextBox()->isEnabled());
    }
}

TEST_F(SealWindowTest, DecryptOpensTheOneBlockAndKeepsTheTextAround) {
    StartWith("");
    const std::string block = seal::SealText("the plain\ntext", OWN_KEY, "\r\n", 10);
    const std::string around = "Dear you,\r\n> quoted " + block + "-- \r\nme";
    SetText(around);
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(Text(), "Dear you,\r\n> quoted the plain\r\ntext\r\n-- \r\nme");
}

// As mail and chat bring a sealed text: a greeting, then blank lines and white space of every
// kind, also beside the block's marks. Decrypt! opens the block and keeps all of that as it
// was; hushpad-cli takes the same white space around a block (its own tests).
TEST_F(SealWindowTest, DecryptOpensTheBlockAmongBlankLinesAndWhiteSpaceOfEveryKind) {
    StartWith("");
    std::string block = seal::SealText("the plain\ntext", OWN_KEY, "\r\n", 10);
    block.resize(block.size() - 2); // the line break after the END line
    const std::string before = "Hi Bob,\r\n\r\n \t\r\n\v\r\n\f\r\n  \t";
    const std::string after = " \t\v\r\n\r\n\f\r\n";
    SetText(before + block + after);
    MessageBoxes boxes;
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{});
    EXPECT_EQ(Text(), before + "the plain\r\ntext" + after);
}

// The opened text is read as a copy of it would be: each LF a line break, and a CR a
// character of its own, also before an LF (as a text sealed from a file with CR LF lines has
// it). So Encrypt! and Decrypt! give back every byte of the box, lone CRs included, and the
// bytes sealed come back out on the clipboard.
TEST_F(SealWindowTest, SealedAndOpenedTheBoxKeepsEveryLoneCr) {
    StartWith(AGE_ON);
    for (const std::string& text : {std::string("x\r\r\ny"), std::string("\r"),
                                    std::string("a\r\n\r"), std::string("\r\r\n\r\n\rz")}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        SetText(text);
        ASSERT_EQ(Text(), text);
        Click(IDC_ENCRYPT);
        ASSERT_TRUE(WaitForTheWork());
        Click(IDC_DECRYPT);
        ASSERT_TRUE(WaitForTheWork());
        EXPECT_EQ(Text(), text);
    }
    std::string sealedWithCrLf = seal::SealText("one\r\ntwo\r\n", OWN_KEY, "\r\n", 10);
    sealedWithCrLf.resize(sealedWithCrLf.size() - 2); // the line break after the END line
    SetText(sealedWithCrLf);
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(Text(), "one\r\r\ntwo\r\r\n");
    Click(IDC_COPY);
    EXPECT_EQ(ClipboardText(), "one\r\ntwo\r\n");
}

TEST_F(SealWindowTest, DecryptStillTransformsTextWithoutABlockTheClassicWay) {
    StartWith(AGE_ON);
    const std::string scrambled = Encrypted("age-encryption.org/v1\r\nnot sealed", OWN_KEY);
    SetText(scrambled);
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(Text(), "age-encryption.org/v1\r\nnot sealed");
}

// Every rejection fixture, and the block rules, each with its own message and the box as it was.
struct Refusal {
    std::string name;
    std::string text;
    std::string passphrase;
    std::string message;
};

void PrintTo(const Refusal& r, std::ostream* out) {
    *out << r.name;
}

std::vector<Refusal> Refusals() {
    std::vector<Refusal> refusals;
    // Two blocks are a matter of the text around them here, not of the format. A text sealed
    // to people and to none of the kind the user's own key is, is someone else's; one with a
    // stanza of that kind asks the keyring, and the keyring's tests have it.
    for (const fixtures::Rejection& rejection : fixtures::Rejections()) {
        const std::string text = rejection.text();
        std::string message(seal::ProblemText(rejection.problem));
        if (rejection.name == std::string_view("TwoArmoredBlocks"))
            message = OPEN_SEVERAL_BLOCKS;
        if (rejection.problem == seal::Problem::UnknownStanza) {
            const auto types = seal::ReadSealedHeader(text).stanzaTypes;
            if (std::find(types.begin(), types.end(), "X25519") != types.end())
                continue;
            message = seal::ProblemText(seal::Problem::NotForThisKey);
        }
        refusals.push_back(
            {rejection.name, "Before\r\n" + text + "after", rejection.passphrase, message});
    }
    const std::string block = fixtures::Armored(fixtures::Recipe{});
    refusals.push_back({"TwoBlocksAmongText", "one " + block + "two " + block, fixtures::PASSPHRASE,
                        OPEN_SEVERAL_BLOCKS});
    refusals.push_back({"BeginWithoutEnd", block.substr(0, block.find("-----END")),
                        fixtures::PASSPHRASE, OPEN_INCOMPLETE_BLOCK});
    refusals.push_back(
        {"EndWithoutBegin", block.substr(40), fixtures::PASSPHRASE, OPEN_INCOMPLETE_BLOCK});
    return refusals;
}

class SealWindowRefusal : public SealWindowTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SealWindowRefusal, SaysWhyInAMessageBoxAndLeavesTheBox) {
    const Refusal& refusal = GetParam();
    WriteSettings("\"AutoPaste\"=dword:00000000\n");
    Start();
    m_window->m_strKey = refusal.passphrase;
    SetText(refusal.text);
    const std::string before = Text();
    SetClipboardText("clipboard before");
    MessageBoxes boxes;
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{refusal.message});
    EXPECT_TRUE(Text() == before);
    EXPECT_EQ(ClipboardText(), "clipboard before") << "Auto Copy copies nothing";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SealWindowRefusal, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return info.param.name; });

TEST_F(SealWindowTest, TheTrayEncryptSealsAndCopies) {
    StartWith(AGE_ON);
    SetText("from the tray");
    m_window->SendMessage(WM_COMMAND, ID_TRAY_ENCRYPT, 0);
    ASSERT_TRUE(WaitForTheWork());
    const seal::OpenedText opened = seal::OpenText(ClipboardText(), OWN_KEY);
    ASSERT_TRUE(opened.opened) << opened.failure.detail;
    EXPECT_EQ(opened.plaintext, "from the tray");
}

// ---- The key editor's check box -----------------------------------------------------------

class SealKeyEditorTest : public SealWindowTest {
protected:
    // Opens the key editor, lets look() see it and act, then leaves it by leave().
    void InEditor(const std::function<void(const ModalInfo&)>& look) {
        bool seen = false;
        AfxSetModalHandler([&](const ModalInfo& info) {
            ASSERT_EQ(info.templateId, IDD_CHANGEKEY);
            seen = true;
            look(info);
        });
        Click(IDC_KEY);
        AfxSetModalHandler(nullptr);
        EXPECT_TRUE(seen);
    }
};

QCheckBox* StrongBox(const ModalInfo& info) {
    return qobject_cast<QCheckBox*>(Control(info, IDC_STRONG));
}

TEST_F(SealKeyEditorTest, TheCheckBoxStandsWhereItsTemplateSaysBeforeGenerateInTheTabOrder) {
    StartWith("\"ShowKHelp\"=dword:00000000\n");
    InEditor([](const ModalInfo& info) {
        CWnd* dialog = CWnd::FromHandle(info.hwnd);
        QCheckBox* box = StrongBox(info);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Seal with the key as a passphrase (age format)");
        RECT rect{8, 188, 8 + 240, 188 + 10};
        dialog->MapDialogRect(&rect);
        EXPECT_EQ(box->geometry(),
                  QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
        RECT whole{0, 0, 257, 239};
        dialog->MapDialogRect(&whole);
        EXPECT_EQ(AfxWidgetOf(info.hwnd)->size(), QSize(whole.right, whole.bottom));
        // Before Generate: Tab from the box goes to Generate, and Shift+Tab from there comes
        // back to it.
        QWidget* window = AfxWidgetOf(info.hwnd);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Tab);
        QWidget* generate = AfxWidgetOf(dialog->GetDlgItem(IDC_GENERATE)->m_hWnd);
        EXPECT_EQ(window->focusWidget(), generate);
        QTest::keyClick(generate, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(window->focusWidget(), box);
        AfxEndModal(IDCANCEL);
    });
}

TEST_F(SealKeyEditorTest, ShowsTheSettingAndOkAloneWritesIt) {
    struct Case {
        const char* stored;
        bool shown;
        bool toggle;
        int leave;   // IDC_KEYOK or IDCANCEL
        int written; // -1: not written
    };
    const Case cases[] = {
        {"", false, true, IDC_KEYOK, 1},
        {"", false, false, IDC_KEYOK, -1},
        {"\"AgeEncrypt\"=dword:00000001\n", true, true, IDC_KEYOK, 0},
        {"\"AgeEncrypt\"=dword:00000001\n", true, false, IDC_KEYOK, 1},
        {"", false, true, IDCANCEL, -1},
        {"\"AgeEncrypt\"=dword:00000001\n", true, true, IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.toggle ? "toggle " : "") +
                     (c.leave == IDC_KEYOK ? "OK" : "Cancel"));
        StartWith(std::string("\"ShowKHelp\"=dword:00000000\n") + c.stored);
        bool shown = false;
        InEditor([&](const ModalInfo& info) {
            shown = StrongBox(info)->isChecked();
            if (c.toggle) {
                StrongBox(info)->setFocus();
                QTest::keyClick(StrongBox(info), Qt::Key_Space);
            }
            Press(info, c.leave);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(static_cast<int>(StoredInt("AgeEncrypt", -1)), c.written);
        m_window->DestroyWindow();
        Closed();
    }
}

TEST_F(SealKeyEditorTest, TickedInTheEditorEncryptSealsWithTheNewKey) {
    StartWith("\"ShowKHelp\"=dword:00000000\n");
    InEditor([](const ModalInfo& info) {
        CWnd::FromHandle(info.hwnd)
            ->GetDlgItem(IDC_KEYTEXT)
            ->SetWindowText("a new key, long enough to seal with");
        QTest::mouseClick(StrongBox(info), Qt::LeftButton);
        Press(info, IDC_KEYOK);
    });
    SetText("sealed with the new key");
    Click(IDC_ENCRYPT);
    ASSERT_TRUE(WaitForTheWork());
    const seal::OpenedText opened = seal::OpenText(Text(), "a new key, long enough to seal with");
    ASSERT_TRUE(opened.opened) << opened.failure.detail;
    EXPECT_EQ(opened.plaintext, "sealed with the new key");
}

// A settings file that takes no write (read-only, as its owner may make it): the choice is
// not lost without a word, which would leave Encrypt! scrambling where the user asked to seal.
TEST_F(SealKeyEditorTest, AChoiceTheSettingsFileCannotTakeKeepsTheEditorOpenAndSaysWhy) {
    StartWith("\"ShowKHelp\"=dword:00000000\n");
    SetSettingsReadOnly(true);
    const std::string before = ReadSettings();
    const auto [messages, openAfterMessage] = OkRefusedThenCancelled(
        IDC_KEYOK,
        [](const ModalInfo& editor) { QTest::mouseClick(StrongBox(editor), Qt::LeftButton); },
        [this] { Click(IDC_KEY); });
    EXPECT_TRUE(openAfterMessage);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Key Entry");
    EXPECT_EQ(messages[0].text,
              "The settings file (~/.config/Tallowmere/Hushpad.reg) could not be written, so "
              "Encrypt! would not seal in the age format.\n\nMake the file writable and press "
              "OK again, or press Cancel to keep things as they were.");
    EXPECT_EQ(ReadSettings(), before);
    SetText("still the classic way");
    Click(IDC_ENCRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(Text(), Encrypted("still the classic way", OWN_KEY));
}

} // namespace
