// A key worth sealing with, from the window: Encrypt!, the tray's Encrypt and `hushpad
// --encrypt` refuse a weak key and the shipped key in every spelling, Decrypt! takes any key,
// and Change Key shows the key's strength, generates passphrases and asks before it takes a key
// that sealing refuses.
#include "gui_fixture.h"

#include "age_peer.h"
#include "key_cases.h"
#include "modal_steps.h"
#include "seal/age.h"
#include "strength/strength.h"
#include "strength/word_list.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

#include <set>
#include <string>
#include <vector>

namespace {

// These are whole lines for WriteSettings, which puts them under its "[Settings]" header. Each
// ends in its own line break, so several can be joined by plain concatenation.
constexpr const char* AGE_ON = "\"AgeEncrypt\"=dword:00000001\n";
constexpr const char* KEY_HELP_OFF = "\"ShowKHelp\"=dword:00000000\n";
// The refusal of a weak key is split around the estimate, which differs from key to key. Tests
// compare the start and the end and leave the number between them open. The question in Change Key
// shares this start but has an ending of its own.
const std::string WEAK_KEY_START = "The key is too weak to seal with: about ";
const std::string WEAK_KEY_END =
    "; sealing needs at least 50 bits.\n\nPress Key... and then Generate for a strong key "
    "of random words, or use a long phrase of random words, and give it to the other side some "
    "other way than the text itself.";

// The message box that is up.
QMessageBox* ShownMessageBox() {
    // The cast gives null when the active modal widget is of another kind or when there is none,
    // so callers check the result before they click.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Every message box that comes up, answered with the button given (OK unless said).
class MessageBoxes {
public:
    // The handler captures this, so the object has to stay alive for as long as the handler is
    // installed; the destructor takes it out again. Create it before the action under test, or a
    // box that comes up during the action is not recorded.
    explicit MessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        AfxSetModalHandler([this, answer](const ModalInfo& info) {
            // Recorded before anything is checked, so a box that cannot be answered still shows up
            // in seen and in Texts().
            seen.push_back(info);
            if (info.kind != ModalInfo::Kind::MessageBox) {
                // An unexpected dialog counts as a failure and is ended as cancelled, so that it
                // does not stay up waiting for an answer that no one gives.
                ADD_FAILURE() << "a dialog came up: " << info.caption;
                AfxEndModal(IDCANCEL);
                return;
            }
            QMessageBox* box = ShownMessageBox();
            // An ASSERT in here returns from the handler only, not from the test: the failure is
            // recorded and the test's body goes on.
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->button(answer), nullptr) << info.text;
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
    }
    ~MessageBoxes() { AfxSetModalHandler(nullptr); }
    // Comparing this with an empty vector, rather than checking a count, makes a failure print the
    // messages that came up.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ModalInfo& info : seen)
            texts.push_back(info.text);
        return texts;
    }
    std::vector<ModalInfo> seen;
};

// The words of a passphrase the generator made. None of the list's four words with a hyphen of
// their own starts with a word of the list, so a hyphen after a word of the list ends it.
std::vector<std::string> ListWords(const std::string& passphrase) {
    // The hyphen appended to the passphrase closes its last word. For a list word spelled X-Y, X
    // alone is not in the list, so that hyphen joins the part and the word is closed by the next
    // one, as X-Y.
    std::vector<std::string> words;
    std::string part;
    for (const char c : passphrase + "-") {
        if (c == '-' && strength::IsListWord(part)) {
            words.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // What is left matched no word of the list. An unknown word also swallows the words after it,
    // so the remainder becomes one marked entry, which upsets both the word count and the
    // IsListWord check of the caller.
    if (!part.empty())
        words.push_back("(not of the list: " + part + ")");
    return words;
}

// ---- Encrypt!, the tray and hushpad --encrypt, with the table of keys
// ----------------------------

class WindowKeyVerdict : public GuiTest, public ::testing::WithParamInterface<keycases::KeyCase> {
protected:
    // The base goes first because it makes the temporary folder that the settings are written to.
    // The settings then have to be in place before Start() creates the window.
    void SetUp() override {
        GuiTest::SetUp();
        WriteSettings(std::string(AGE_ON) + "\"AutoPaste\"=dword:00000000\n");
        // As InitInstance makes it, so that the application's actions reach it.
        theApp.m_pMainWnd = Start();
    }
    // The window is destroyed while it is still the application's main window. The pointer is
    // cleared afterwards because theApp outlives the test and would otherwise keep the address of
    // a deleted window.
    void TearDown() override {
        GuiTest::TearDown();
        theApp.m_pMainWnd = nullptr;
    }
};

// One key goes through all three ways in the same window. A strong key must leave sealed text in
// both the box and the clipboard without a message; any other key must give exactly one message
// and leave both as they were.
TEST_P(WindowKeyVerdict, EveryWayToEncryptSealsOnlyWithAKeyStrongEnough) {
    const keycases::KeyCase& c = GetParam();
    // Set directly on the window, since Change Key would question the weak keys before it took
    // them.
    m_window->m_strKey = c.key;
    const struct {
        const char* name;
        std::function<void()> encrypt;
        bool copiesAnyway; // the tray's commands copy their result whatever Auto Copy says
    } ways[] = {
        {"Encrypt!", [this] { Click(IDC_ENCRYPT); }, false},
        {"the tray's Encrypt", [this] { m_window->SendMessage(WM_COMMAND, ID_TRAY_ENCRYPT, 0); },
         true},
        {"hushpad --encrypt",
         [] {
             // The action is called in this process, on the window that SetUp made theApp's main
             // window. The note it may fill in is not checked.
             CString note;
             theApp.OnAppAction("encrypt", note);
         },
         true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Both are set afresh for each way: after a strong key the box and the clipboard hold the
        // sealed text of the round before, which would otherwise be the input of this one.
        SetText("a secret");
        SetClipboardText("clipboard before");
        MessageBoxes boxes;
        way.encrypt();
        // Sealing runs on the worker, and the wait watches the button captions. After a refusal no
        // button reads Cancel, so it returns at once.
        ASSERT_TRUE(WaitForTheWork());
        if (c.verdict == keycases::Verdict::Strong) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
            ASSERT_TRUE(Text().starts_with("-----BEGIN AGE ENCRYPTED FILE-----\r\n")) << Text();
            // The box breaks lines with CR LF and the clipboard with LF, so the clipboard's text
            // is converted before the two are compared.
            EXPECT_EQ(ClipboardAsBoxText(), Text());
            if (way.copiesAnyway)
                continue;
            // Only the Encrypt! round gets here, as the other two have copiesAnyway set. The text
            // is opened with the case's key by the seal code directly, without going through the
            // window.
            const seal::OpenedText opened = seal::OpenText(Text(), c.key);
            ASSERT_TRUE(opened.opened) << opened.failure.detail;
            EXPECT_EQ(opened.plaintext, "a secret");
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].type, MB_ICONEXCLAMATION);
        const std::string& text = boxes.seen[0].text;
        // The message for the shipped key is fixed and compared whole; the one for a weak key
        // carries an estimate, so only its two ends are compared.
        if (c.verdict == keycases::Verdict::Shipped) {
            EXPECT_EQ(text, SEAL_REFUSED_SHIPPED_KEY);
        } else {
            EXPECT_TRUE(text.starts_with(WEAK_KEY_START)) << text;
            EXPECT_TRUE(text.ends_with(WEAK_KEY_END)) << text;
        }
        EXPECT_EQ(Text(), "a secret");
        EXPECT_EQ(ClipboardText(), "clipboard before");
    }
}

// The case's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Keys, WindowKeyVerdict, ::testing::ValuesIn(keycases::KeyCases()),
                         [](const auto& info) { return info.param.name; });

// Decrypt! judges no key: a text that someone sealed with a weak one opens with it.
TEST_F(GuiTest, AWeakKeyStillOpensWhatAgeSealedWithIt) {
    WriteSettings(std::string(AGE_ON) + "\"AutoPaste\"=dword:00000000\n");
    Start();
    m_window->m_strKey = "ab";
    agepeer::WriteBytes(m_configHome / "plain", "sealed by age\nwith a weak key");
    // The age tool does the sealing because Encrypt! would refuse this key. The options ask for a
    // passphrase (-p), armored text (-a) and an output file (-o).
    const agepeer::AgeResult age =
        agepeer::RunAge(m_configHome, "ab", {"-p", "-a", "-o", "sealed.age", "plain"});
    ASSERT_EQ(age.exitCode, 0) << age.transcript;
    // As a mail would bring it: LF line breaks, the last after the END line.
    SetClipboardText(agepeer::ReadBytes(m_configHome / "sealed.age"));
    Click(IDC_PASTE);
    MessageBoxes boxes;
    Click(IDC_DECRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    // The plain file has one LF and no line break at its end. The LF comes out as CR LF, and the
    // final CR LF stands for the line break that followed the END line on the clipboard.
    EXPECT_EQ(Text(), "sealed by age\r\nwith a weak key\r\n");
}

// ---- Change Key --------------------------------------------------------------------------------

class StrengthEditorTest : public GuiTest {
protected:
    // WriteSettings replaces the whole file, so a test that calls this once per round starts each
    // round without the values that the round before stored.
    void StartWith(const std::string& settings) {
        WriteSettings(std::string(KEY_HELP_OFF) + "\"AutoPaste\"=dword:00000000\n" + settings);
        Start();
    }
    static QLabel* Line(const ModalInfo& editor) {
        return qobject_cast<QLabel*>(Control(editor, IDC_KEYSTRENGTH));
    }
    // A control that is missing or is no label also reads as "(hidden)", so a test that expects a
    // hidden line does not prove that the label exists.
    static std::string LineText(const ModalInfo& editor) {
        QLabel* line = Line(editor);
        return line && line->isVisible() ? line->text().toStdString() : "(hidden)";
    }
    // This is a click, so it toggles: the box ends up ticked only if it was not ticked before.
    // With no AgeEncrypt line in the settings the editor opens with it unticked.
    static void ClickSealBox(const ModalInfo& editor) {
        QTest::mouseClick(Control(editor, IDC_STRONG), Qt::LeftButton);
    }
};

TEST_F(StrengthEditorTest, TheLineShowsWhileTheSealBoxIsTickedAndFollowsTheTyping) {
    StartWith("");
    // Six readings: as opened, after ticking, with the box emptied, with a long phrase, after
    // unticking, and after one more key while unticked. The readings for the single letters go to
    // typed.
    std::vector<std::string> seen;
    std::vector<std::string> typed;
    ModalSteps steps({[&](const ModalInfo& editor) {
        seen.push_back(LineText(editor));
        ClickSealBox(editor);
        seen.push_back(LineText(editor));
        TypeKey(editor, "");
        seen.push_back(LineText(editor));
        // Key by key, as a user types.
        for (const char c : std::string("password")) {
            QTest::keyClicks(KeyBox(editor), QString(QChar(c)));
            typed.push_back(LineText(editor));
        }
        QTest::keyClicks(KeyBox(editor), " kept in a drawer under seven red umbrellas");
        seen.push_back(LineText(editor));
        ClickSealBox(editor);
        seen.push_back(LineText(editor));
        QTest::keyClicks(KeyBox(editor), "!");
        seen.push_back(LineText(editor));
        Press(editor, IDCANCEL);
    }});
    // The click returns only when the editor has closed. The step above runs inside it, which is
    // why it must be set up beforehand and why its findings are checked afterwards.
    Click(IDC_KEY);
    ASSERT_TRUE(steps.AllTaken());
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "(hidden)") << "the classic scramble asks for no strength";
    // Nothing has been typed at this point: the window starts with the shipped key, and the editor
    // opens with the window's key.
    EXPECT_EQ(seen[1], "weak: the shipped key is known to everyone");
    EXPECT_EQ(seen[2], "weak, 0 bits: 10,000 GPUs guess it in under a second");
    EXPECT_TRUE(seen[3].starts_with("strong, ") &&
                seen[3].ends_with(": 10,000 GPUs need centuries"))
        << seen[3];
    EXPECT_EQ(seen[4], "(hidden)");
    EXPECT_EQ(seen[5], "(hidden)");
    // The line follows each key: it changes as the estimate does, down to the dictionary word.
    ASSERT_EQ(typed.size(), 8u);
    EXPECT_EQ(typed.front(), "weak, 4 bits: 10,000 GPUs guess it in under a second");
    EXPECT_EQ(typed.back(), "weak, 0 bits: 10,000 GPUs guess it in under a second");
    // Eight keystrokes need give only five different lines, because neighbouring beginnings of the
    // word may come to the same whole number of bits.
    EXPECT_GE(std::set<std::string>(typed.begin(), typed.end()).size(), 5u);
    for (const std::string& line : typed)
        EXPECT_TRUE(line.starts_with("weak, ")) << line;
}

TEST_F(StrengthEditorTest, TheLineIsThereFromTheStartWhenTheSettingSeals) {
    StartWith(AGE_ON);
    m_window->m_strKey = "Jennifer1987";
    std::string shown;
    ModalSteps steps({[&](const ModalInfo& editor) {
        shown = LineText(editor);
        Press(editor, IDCANCEL);
    }});
    Click(IDC_KEY);
    EXPECT_EQ(shown, "weak, 11 bits: 10,000 GPUs guess it in under a second");
}

TEST_F(StrengthEditorTest, GenerateFillsTheBoxWithAFreshPassphraseThatSeals) {
    StartWith("");
    std::vector<std::string> generated;
    std::string line;
    ModalSteps steps({[&](const ModalInfo& editor) {
        ClickSealBox(editor);
        // Each press has to replace the box's content, not add to it: the three results must
        // differ and each must have exactly six words. The strength line read after the loop
        // belongs to the last one, which is also the one OK takes.
        for (int i = 0; i < 3; ++i) {
            Press(editor, IDC_GENERATE);
            generated.push_back(KeyBoxText(editor));
        }
        line = LineText(editor);
        Press(editor, IDC_KEYOK);
    }});
    Click(IDC_KEY);
    EXPECT_TRUE(steps.AllTaken()) << "no question for a strong key";
    ASSERT_EQ(generated.size(), 3u);
    EXPECT_EQ(std::set<std::string>(generated.begin(), generated.end()).size(), 3u);
    for (const std::string& passphrase : generated) {
        const std::vector<std::string> words = ListWords(passphrase);
        EXPECT_EQ(words.size(), 6u) << passphrase;
        for (const std::string& word : words)
            EXPECT_TRUE(strength::IsListWord(word)) << word;
    }
    EXPECT_TRUE(line.starts_with("strong, ")) << line;
    EXPECT_EQ(m_window->m_strKey, CString(generated.back()));
    // The settings began without this value, so the 1 was stored by OK with the seal box ticked.
    EXPECT_EQ(StoredInt("AgeEncrypt"), 1u);

    SetText("sealed with a generated key");
    MessageBoxes boxes;
    Click(IDC_ENCRYPT);
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    // Opened with the passphrase as read from the editor's box, so what the user saw there is
    // proved to be the key that sealed the text.
    const seal::OpenedText opened = seal::OpenText(Text(), generated.back());
    ASSERT_TRUE(opened.opened) << opened.failure.detail;
    EXPECT_EQ(opened.plaintext, "sealed with a generated key");
}

// OK with the seal box ticked and a key that sealing refuses asks first; the key may be meant
// for the classic scramble. Taking it changes nothing about sealing: Encrypt! still refuses.
TEST_F(StrengthEditorTest, OkAsksBeforeItTakesAKeySealingRefusesAndSealingStillRefuses) {
    const std::string weakQuestionEnd =
        "\n\nTake this key anyway?  Encrypt! will still refuse to seal with it; the classic "
        "scramble and Decrypt! take it.  Press No to go back, and Generate for a strong key.";
    // The field tick says whether the seal box is ticked before OK, and asked whether the question
    // must then come up. The field taken says whether OK ends with the editor closed and the
    // window holding the new key; if not, the old key and settings must remain.
    struct Case {
        const char* name;
        std::string key;
        bool tick;
        bool asked;
        QMessageBox::StandardButton answer; // when asked
        bool taken;
    };
    const Case cases[] = {
        {"weak, ticked, No", "password", true, true, QMessageBox::No, false},
        {"weak, ticked, Yes", "password", true, true, QMessageBox::Yes, true},
        {"shipped spelled with LF, ticked, Yes", keycases::ShippedKeyWith("\n"), true, true,
         QMessageBox::Yes, true},
        {"weak, not ticked", "password", false, false, QMessageBox::Ok, true},
        {"strong, ticked", "a drawer under seven red umbrellas", true, false, QMessageBox::Ok,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith("");
        // No case uses this key, so a key that was kept can be told from one that was taken.
        m_window->m_strKey = "the key before";
        std::vector<ModalInfo> questions;
        bool openAfterOk = false;
        std::string leftInBox;
        // The steps nest: pressing OK here brings up the question, and the second step answers it
        // before Press returns. What follows therefore sees the editor as it is after the answer.
        std::vector<ModalSteps::Step> answers = {[&](const ModalInfo& editor) {
            if (c.tick)
                ClickSealBox(editor);
            Dialog(editor)->GetDlgItem(IDC_KEYTEXT)->SetWindowText(c.key);
            Press(editor, IDC_KEYOK);
            // Once the key is taken the editor is closed, and its controls must not be touched any
            // more.
            if (c.taken)
                return;
            openAfterOk = IsWindow(editor.hwnd);
            leftInBox = KeyBoxText(editor);
            Press(editor, IDCANCEL);
        }};
        // The second step exists only where a question is due, so AllTaken() fails if the question
        // does not come.
        if (c.asked)
            answers.push_back([&](const ModalInfo& question) {
                questions.push_back(question);
                QMessageBox* box = ShownMessageBox();
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box->button(c.answer), Qt::LeftButton);
            });
        ModalSteps steps(answers);
        Click(IDC_KEY);
        EXPECT_TRUE(steps.AllTaken());
        if (c.asked) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].caption, "Key Entry");
            // MB_DEFBUTTON2 makes the second button, No, the default one.
            EXPECT_EQ(questions[0].type, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
            EXPECT_TRUE(questions[0].text.starts_with(
                c.key == "password" ? WEAK_KEY_START : SEAL_REFUSED_SHIPPED_KEY))
                << questions[0].text;
            EXPECT_TRUE(questions[0].text.ends_with(weakQuestionEnd)) << questions[0].text;
        }
        if (!c.taken) {
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(leftInBox, c.key) << "the key as the user left it";
            EXPECT_EQ(m_window->m_strKey, CString("the key before"));
            // The fallback of -1 tells a value that was never stored from a stored 0. StoredInt
            // returns it unsigned, hence the cast back to int.
            EXPECT_EQ(static_cast<int>(StoredInt("AgeEncrypt", -1)), -1) << "nothing written";
        } else {
            EXPECT_EQ(m_window->m_strKey, CString(c.key));
            // Taking a key with the seal box left unticked stores nothing either, so the fallback
            // is expected there as well.
            EXPECT_EQ(static_cast<int>(StoredInt("AgeEncrypt", -1)), c.tick ? 1 : -1);
        }
        if (c.taken && c.tick && c.asked) {
            SetText("still refused");
            MessageBoxes boxes;
            Click(IDC_ENCRYPT);
            // There is no wait before this: the refusal has to come within the click itself,
            // before any work starts.
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_TRUE(boxes.seen[0].text.starts_with(
                c.key == "password" ? WEAK_KEY_START : SEAL_REFUSED_SHIPPED_KEY));
            EXPECT_EQ(Text(), "still refused");
        }
        // Closing posts the quit message, which would end the next case's dialogs at once.
        m_window->DestroyWindow();
        // The window object has deleted itself by now, so the fixture's pointer to it is dropped
        // before the next round starts a new one.
        Closed();
        AfxResetQuit();
    }
}

// Escape and Enter both go back to the editor: No is the default answer.
TEST_F(StrengthEditorTest, EscapeOrEnterOnTheQuestionGoesBackToTheEditor) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Enter");
        StartWith(AGE_ON);
        bool openAfterOk = false;
        // Listed first because the editor comes up first, though it finishes last: the step for
        // the question runs inside its Press of OK, and only then is the editor checked and
        // cancelled.
        ModalSteps steps({[&](const ModalInfo& editor) {
                              TypeKey(editor, "password");
                              Press(editor, IDC_KEYOK);
                              openAfterOk = IsWindow(editor.hwnd);
                              Press(editor, IDCANCEL);
                          },
                          [key](const ModalInfo&) {
                              QMessageBox* box = ShownMessageBox();
                              ASSERT_NE(box, nullptr);
                              // The key goes to the message box and not to one of its buttons, so
                              // the box's own default and escape buttons decide what it means.
                              QTest::keyClick(box, key);
                          }});
        Click(IDC_KEY);
        EXPECT_TRUE(steps.AllTaken());
        EXPECT_TRUE(openAfterOk);
        // Neither the refused "password" nor the cancelled editor may change the key that the
        // window started with.
        EXPECT_EQ(std::string_view(m_window->m_strKey), SHIPPED_DEFAULT_KEY);
        m_window->DestroyWindow();
        Closed();
        AfxResetQuit();
    }
}

// The line and Generate stand under the check boxes, every control of before where it was,
// and every text the line can show fits its one line.
TEST_F(StrengthEditorTest, TheLineAndGenerateStandUnderTheCheckBoxesAndEveryLineFits) {
    StartWith(AGE_ON);
    QSize size;
    QRect line, generate, sealBox;
    QString generateText;
    std::vector<std::string> tooWide;
    // These widgets are gone with the editor by the time the lists are compared. Only the
    // addresses are compared; the pointers must not be followed then.
    std::vector<QWidget*> tabbed;
    std::vector<QWidget*> expectedTabs;
    ModalSteps steps({[&](const ModalInfo& editor) {
        QWidget* dialog = AfxWidgetOf(editor.hwnd);
        size = dialog->size();
        line = Line(editor)->geometry();
        generate = Control(editor, IDC_GENERATE)->geometry();
        sealBox = Control(editor, IDC_STRONG)->geometry();
        generateText = qobject_cast<QAbstractButton*>(Control(editor, IDC_GENERATE))->text();
        // Generate comes after the seal box, and Recipients... after it, the last tab stop; Tab
        // from there wraps to OK.
        Control(editor, IDC_STRONG)->setFocus();
        // The key is sent to whichever widget has the focus at that moment, since each Tab moves
        // it on.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            tabbed.push_back(dialog->focusWidget());
        }
        expectedTabs = {Control(editor, IDC_GENERATE), Control(editor, IDC_RECIPIENTS),
                        Control(editor, IDC_KEYOK)};

        // Every kind of line, with the longest numbers each can have.
        std::vector<strength::KeyStrength> strengths;
        // The times lie just under a minute, an hour, a day, a month, a year and a century, where
        // the numbers are longest, and 49.9 and 50.0 bits lie on either side of the limit for
        // sealing. Every pairing is tried, likely or not, because only the width of the text
        // counts: 48 lines, and the shipped key's makes 49.
        for (const double bits : {0.0, 9.9, 49.9, 50.0, 99.9, 999.9}) {
            for (const double seconds : {0.5, 59.0, 3599.0, 86399.0, 29 * 86400.0, 364 * 86400.0,
                                         99 * 365.25 * 86400, 1e30}) {
                strength::KeyStrength strengthOf;
                strengthOf.bits = bits;
                strengthOf.attackerSeconds = seconds;
                strengths.push_back(strengthOf);
            }
        }
        strengths.push_back(strength::KeyStrength{});
        strengths.back().shipped = true;
        QLabel* label = Line(editor);
        for (const strength::KeyStrength& strengthOf : strengths) {
            const std::string text = strength::StrengthLine(strengthOf);
            // The text is set through the control and measured as the label holds it, in the
            // label's own font, against the width it has on screen.
            Dialog(editor)->GetDlgItem(IDC_KEYSTRENGTH)->SetWindowText(text);
            if (label->fontMetrics().horizontalAdvance(label->text()) > label->width())
                tooWide.push_back(text);
        }
        Press(editor, IDCANCEL);
    }});
    Click(IDC_KEY);
    // Dialog units at the font's 7 x 12 pixels per 4 x 8 units: 257 x 239, 16 units (24
    // pixels) taller for this row, and 18 (27 pixels) more for Recipients... under it.
    EXPECT_EQ(size, QSize(450, 359));
    // Widths scale by 7/4 and heights by 12/8: 8 units across are 14 pixels, 202 down are 303, and
    // 184 x 10 become 322 x 15.
    EXPECT_EQ(line, QRect(14, 303, 322, 15)) << "8,202 184 x 10";
    EXPECT_EQ(generate, QRect(343, 300, 91, 21)) << "196,200 52 x 14";
    EXPECT_EQ(sealBox, QRect(14, 282, 420, 15)) << "where it stood before";
    EXPECT_GT(line.top(), sealBox.bottom());
    // QRect's right edge is left + width - 1, here 14 + 322 - 1 = 335, which leaves seven free
    // pixels before Generate at 343.
    EXPECT_LT(line.right(), generate.left());
    EXPECT_LT(generate.bottom(), size.height());
    EXPECT_EQ(generateText, "Generate");
    EXPECT_EQ(tabbed, expectedTabs);
    EXPECT_EQ(tooWide, std::vector<std::string>{});
}

} // namespace
