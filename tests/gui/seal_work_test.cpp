// Sealing and opening off the window's thread, in the real window: the question before a text
// that asks for much work, Cancel and Escape, Quit, Auto Paste meanwhile, a second command
// meanwhile, and the asker of a command hearing once the work has ended.
#include "gui_fixture.h"

#include "fixtures.h"
#include "modal_steps.h"
#include "seal/age.h"

#include <QCursor>
#include <QMessageBox>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr char OWN_KEY[] = "our own key, long enough";

// A block as the window seals it: without a line break after its END line.
std::string Sealed(const std::string& plain, int workFactor = seal::DEFAULT_WORK_FACTOR) {
    std::string sealed = seal::SealText(plain, OWN_KEY, "\r\n", workFactor);
    sealed.resize(sealed.size() - 2);
    return sealed;
}

// A text whose header asks for this work factor: opening it stretches the key that far, and
// then finds that the key does not open it.
std::string AskingFor(int workFactor) {
    fixtures::Recipe recipe;
    recipe.workFactor = std::to_string(workFactor);
    return "Here it is:\r\n" + fixtures::Armored(recipe) + "bye";
}

// What the process holds now, in bytes.
std::uint64_t Resident() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Answers the question with Yes or No, and keeps its text.
ModalSteps::Step Answer(QMessageBox::StandardButton button, std::vector<ModalInfo>* seen) {
    return [button, seen](const ModalInfo& info) {
        seen->push_back(info);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(button), nullptr) << info.text;
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
}

struct Told {
    bool done;
    std::string text;
    std::string boxWhenTold;
};

} // namespace

class SealWorkTest : public GuiTest {
protected:
    void StartWith(const std::string& settings) {
        WriteSettings(settings);
        theApp.m_pMainWnd = Start();
        m_window->m_strKey = OWN_KEY;
    }
    void TearDown() override {
        GuiTest::TearDown();
        theApp.m_pMainWnd = nullptr;
    }
    // Runs the action as another start's request does; what its asker hears arrives later.
    std::shared_ptr<std::optional<Told>> Ask(const char* action) {
        auto told = std::make_shared<std::optional<Told>>();
        AfxRunAppAction(action, [this, told](bool done, const std::string& text) {
            if (!*told)
                *told = Told{done, text, IsWindow(m_windowHandle) ? Text() : std::string()};
        });
        return told;
    }
    // Decrypt! on a text asking for work factor 20, answered Yes: the key is being stretched
    // (1 GiB, seconds) when this returns.
    void StartALongOpening() {
        m_longText = AskingFor(20);
        SetText(m_longText);
        std::vector<ModalInfo> asked;
        {
            ModalSteps steps({Answer(QMessageBox::Yes, &asked)});
            Click(IDC_DECRYPT);
        }
        ASSERT_EQ(asked.size(), 1u);
        ASSERT_TRUE(Working());
    }
    std::string m_longText;
};

// Above the work factor Hushpad seals with, the text's cost is named and the user asked; No
// leaves everything as it was, and nothing is stretched. Above the limit it is refused as before.
TEST_F(SealWorkTest, ATextAskingForMoreWorkThanUsualIsOpenedOnlyWhenTheUserSaysSo) {
    const struct {
        int workFactor;
        const char* question;
    } cases[] = {
        {19, "This text asks for about 2 s and 0.5 GiB of memory to open. Open it?"},
        {20, "This text asks for about 4 s and 1 GiB of memory to open. Open it?"},
        {22, "This text asks for about 14 s and 4 GiB of memory to open. Open it?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workFactor);
        StartWith("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000001\n");
        const std::string text = AskingFor(c.workFactor);
        SetText(text);
        SetClipboardText("clipboard before");
        std::vector<ModalInfo> asked;
        {
            ModalSteps steps({Answer(QMessageBox::No, &asked)});
            Click(IDC_DECRYPT);
            EXPECT_TRUE(steps.AllTaken());
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, c.question);
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(asked[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2) << "Enter must not say Yes";
        EXPECT_FALSE(Working());
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(ClipboardText(), "clipboard before");

        // A command's asker hears that the user said No.
        std::shared_ptr<std::optional<Told>> told;
        {
            ModalSteps steps({Answer(QMessageBox::No, &asked)});
            told = Ask("decrypt");
            ASSERT_TRUE(QTest::qWaitFor([&] { return told->has_value(); }, 10000));
        }
        EXPECT_FALSE((*told)->done);
        EXPECT_EQ((*told)->text, OPENING_DECLINED);
        // Closing posts the quit message, which would end the next case's dialogs at once.
        m_window->DestroyWindow();
        Closed();
        AfxResetQuit();
    }

    // At the default work factor nothing is asked; above the limit the text is refused at once.
    StartWith("\"AutoPaste\"=dword:00000000\n");
    SetText(Sealed("usual work"));
    {
        ModalSteps steps({});
        Click(IDC_DECRYPT);
        ASSERT_TRUE(WaitForTheWork());
    }
    EXPECT_EQ(Text(), "usual work");
    SetText(AskingFor(seal::MAX_WORK_FACTOR + 1));
    std::vector<ModalInfo> refused;
    {
        ModalSteps steps({PressMessageBoxOk(&refused)});
        Click(IDC_DECRYPT);
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, seal::ProblemText(seal::Problem::WorkFactorTooHigh));
    EXPECT_FALSE(Working());
}

// Cancel (the pressed button) and Escape end the work at once: nothing lands, nothing is said
// afterwards, the memory goes back, and the window is as it was, Quit button and all.
TEST_F(SealWorkTest, CancelAndEscapeEndTheWorkAtOnceAndNothingLands) {
    const struct {
        const char* name;
        std::function<void(SealWorkTest&)> cancel;
    } ways[] = {
        {"the Cancel button", [](SealWorkTest& t) { t.Click(IDC_DECRYPT); }},
        {"Escape",
         [](SealWorkTest& t) {
             QWidget* focus = t.Widget(IDC_DECRYPT);
             focus->setFocus();
             QTest::keyClick(focus, Qt::Key_Escape);
         }},
    };
    StartWith("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000001\n");
    SetClipboardText("clipboard before");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::uint64_t before = Resident();
        StartALongOpening();
        // The table fills as the key is stretched; cancelled, it is given back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Resident() > before + (64 << 20); }, 30000))
            << "the key is not being stretched";
        ModalSteps nothingMore({});
        way.cancel(*this);
        EXPECT_TRUE(IsWindow(m_windowHandle)) << "cancelling is not quitting";
        EXPECT_FALSE(Working());
        EXPECT_EQ(Button(IDC_DECRYPT)->text(), "Decrypt!");
        EXPECT_TRUE(Button(IDC_ENCRYPT)->isEnabled());
        EXPECT_TRUE(TextBox()->isEnabled());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Text(), m_longText);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Resident() < before + (32 << 20); }, 10000))
            << "the stretching's memory is still held";
        Settle();
        EXPECT_EQ(Text(), m_longText) << "the cancelled work landed";
        EXPECT_EQ(ClipboardText(), "clipboard before");
    }
}

// Quit during the work ends the program at once, with its settings saved, and a command that
// waits for the work hears that it ended unfinished.
TEST_F(SealWorkTest, QuitDuringTheWorkEndsAtOnceAndSaves) {
    StartWith("\"AutoPaste\"=dword:00000000\n\"Wrap\"=dword:00000000\n");
    SetText(AskingFor(20));
    std::vector<ModalInfo> asked;
    std::shared_ptr<std::optional<Told>> told;
    {
        ModalSteps steps({Answer(QMessageBox::Yes, &asked)});
        told = Ask("decrypt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Working(); }, 10000));
    }
    EXPECT_FALSE(told->has_value()) << "told before the work ended";
    Click(IDC_WORDWRAP);
    Click(IDCANCEL);
    EXPECT_FALSE(IsWindow(m_windowHandle));
    Closed();
    ASSERT_TRUE(told->has_value());
    EXPECT_FALSE((*told)->done);
    EXPECT_EQ((*told)->text, "Hushpad was closed before it was done");
    EXPECT_EQ(StoredInt("Wrap"), 1u) << "the settings were not saved";
}

// A copy made elsewhere during the work waits: the box does not change under it. When a result
// lands, the copy is dropped (the result is newer); when none does, the box takes the copy in.
TEST_F(SealWorkTest, AutoPasteWaitsForTheWork) {
    const std::string sealed = Sealed("the plain text");
    for (const bool autoCopy : {true, false}) {
        SCOPED_TRACE(autoCopy ? "Auto Copy" : "no Auto Copy");
        StartWith(std::string("\"AutoCopy\"=dword:0000000") + (autoCopy ? "1" : "0") + "\n");
        SetText(sealed);
        Click(IDC_DECRYPT);
        ASSERT_TRUE(Working());
        SetClipboardText("copied meanwhile");
        Settle();
        EXPECT_EQ(Text(), sealed) << "the box changed under the work";
        ASSERT_TRUE(WaitForTheWork());
        Settle();
        EXPECT_EQ(Text(), "the plain text");
        EXPECT_EQ(ClipboardText(), autoCopy ? "the plain text" : "copied meanwhile");
        // Closing posts the quit message, which would end the next case's dialogs at once.
        m_window->DestroyWindow();
        Closed();
        AfxResetQuit();
    }

    // Cancelled, or refused: the box follows the clipboard again.
    StartWith("\"AutoCopy\"=dword:00000001\n");
    StartALongOpening();
    SetClipboardText("copied meanwhile");
    Settle();
    EXPECT_EQ(Text(), m_longText);
    Click(IDC_DECRYPT); // Cancel
    EXPECT_EQ(Text(), "copied meanwhile");

    m_window->m_strKey = "not the key it was sealed with";
    SetClipboardText(WithLf(sealed));
    ASSERT_EQ(Text(), sealed);
    std::vector<ModalInfo> refused;
    {
        ModalSteps steps({PressMessageBoxOk(&refused)});
        Click(IDC_DECRYPT);
        SetClipboardText("copied while it was refused");
        ASSERT_TRUE(WaitForTheWork());
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, seal::ProblemText(seal::Problem::WrongKey));
    EXPECT_EQ(Text(), "copied while it was refused");
}

// One at a time: a second Encrypt or Decrypt while the work runs, from wherever it comes, is
// refused with a word of its own, and the work goes on.
TEST_F(SealWorkTest, ASecondEncryptOrDecryptMeanwhileIsRefusedAndTheWorkGoesOn) {
    StartWith("\"AutoPaste\"=dword:00000000\n\"AgeEncrypt\"=dword:00000001\n");
    StartALongOpening();
    for (const UINT command : {ID_TRAY_ENCRYPT, ID_TRAY_DECRYPT}) {
        std::vector<ModalInfo> refused;
        {
            ModalSteps steps({PressMessageBoxOk(&refused)});
            m_window->SendMessage(WM_HOTKEY, command, 0);
        }
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].text, STILL_OPENING);
    }
    std::shared_ptr<std::optional<Told>> told;
    {
        ModalSteps steps({PressMessageBoxOk()});
        told = Ask("encrypt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return told->has_value(); }, 10000));
    }
    EXPECT_FALSE((*told)->done);
    EXPECT_EQ((*told)->text, STILL_OPENING);
    EXPECT_TRUE(Working()) << "the work was stopped";
    EXPECT_FALSE(Button(IDC_ENCRYPT)->isEnabled());
    Click(IDC_DECRYPT);
}

// From the tray and from another start, the work's result lands as the tray's command does
// (copied whatever Auto Copy says), and the command's asker hears once it has landed.
TEST_F(SealWorkTest, TheTrayAndACommandGetTheResultWhenTheWorkEnds) {
    StartWith("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n");
    const std::string sealed = Sealed("for the tray");
    SetText(sealed);
    m_window->SendMessage(WM_COMMAND, ID_TRAY_DECRYPT, 0);
    EXPECT_TRUE(Working());
    ASSERT_TRUE(WaitForTheWork());
    EXPECT_EQ(Text(), "for the tray");
    EXPECT_EQ(ClipboardText(), "for the tray");

    SetText(Sealed("for a command"));
    SetClipboardText("clipboard before");
    const std::shared_ptr<std::optional<Told>> told = Ask("decrypt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told->has_value(); }, 60000));
    EXPECT_TRUE((*told)->done);
    EXPECT_EQ((*told)->boxWhenTold, "for a command") << "told before the result landed";
    EXPECT_EQ(ClipboardText(), "for a command");
}

// At logout the session may end the process without closing the window: the work stops, and
// the check boxes are saved, before it does.
TEST_F(SealWorkTest, TheEndOfTheSessionStopsTheWorkAndSaves) {
    StartWith("\"AutoPaste\"=dword:00000000\n\"Wrap\"=dword:00000000\n");
    StartALongOpening();
    Click(IDC_WORDWRAP);
    m_window->SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(Working());
    EXPECT_EQ(StoredInt("Wrap"), 1u);
    EXPECT_EQ(Text(), m_longText);
}
