// The dialog keyboard interface of the main window, as a table: the control that has the
// focus, a key with its modifiers, and where the focus goes or what command runs.
#include "gui_fixture.h"

namespace {

constexpr int TEXT_BOX = -1; // the text box, which shares its identifier with Show in Tray

enum class Outcome { FocusMoves, FocusStays, WindowCloses, BoxCleared };

struct KeyCase {
    const char* name;
    int from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Outcome outcome;
    int to = 0; // where the focus lands, for FocusMoves
};

} // namespace

TEST_F(GuiTest, KeysMoveTheFocusOrRunCommandsAsTheDialogKeyboardInterfaceSays) {
    // With the default settings Paste and Copy are disabled, so the tab order from Quit runs
    // About, Encrypt!, Decrypt!, Word Wrap, Quick Help, Auto Paste, Auto Copy, Key...,
    // Show in Tray, Clear.
    const KeyCase cases[] = {
        {"Tab", IDC_QUICKHELP, Qt::Key_Tab, Qt::NoModifier, Outcome::FocusMoves, IDC_AUTOPASTE},
        {"Shift+Tab", IDC_QUICKHELP, Qt::Key_Backtab, Qt::ShiftModifier, Outcome::FocusMoves,
         IDC_WORDWRAP},
        {"Tab wraps", IDC_CLEAR, Qt::Key_Tab, Qt::NoModifier, Outcome::FocusMoves, IDCANCEL},
        {"Down", IDC_QUICKHELP, Qt::Key_Down, Qt::NoModifier, Outcome::FocusMoves, IDC_AUTOPASTE},
        {"Right", IDC_WORDWRAP, Qt::Key_Right, Qt::NoModifier, Outcome::FocusMoves, IDC_QUICKHELP},
        {"Up", IDC_AUTOPASTE, Qt::Key_Up, Qt::NoModifier, Outcome::FocusMoves, IDC_QUICKHELP},
        {"Left", IDC_ABOUT, Qt::Key_Left, Qt::NoModifier, Outcome::FocusMoves, IDCANCEL},
        {"Ctrl+Down as Down", IDC_QUICKHELP, Qt::Key_Down, Qt::ControlModifier, Outcome::FocusMoves,
         IDC_AUTOPASTE},
        {"Shift+Up as Up", IDC_QUICKHELP, Qt::Key_Up, Qt::ShiftModifier, Outcome::FocusMoves,
         IDC_WORDWRAP},
        {"arrows stay in the text box", TEXT_BOX, Qt::Key_Down, Qt::NoModifier,
         Outcome::FocusStays},
        {"Left stays in the text box", TEXT_BOX, Qt::Key_Left, Qt::NoModifier, Outcome::FocusStays},
        {"Tab types a tab", TEXT_BOX, Qt::Key_Tab, Qt::NoModifier, Outcome::FocusStays},
        {"Ctrl+Tab leaves the text box", TEXT_BOX, Qt::Key_Tab, Qt::ControlModifier,
         Outcome::FocusMoves, IDCANCEL},
        {"Enter types a line break", TEXT_BOX, Qt::Key_Return, Qt::NoModifier, Outcome::FocusStays},
        {"Enter on a push button presses it", IDC_CLEAR, Qt::Key_Return, Qt::NoModifier,
         Outcome::BoxCleared},
        {"keypad Enter too", IDC_CLEAR, Qt::Key_Enter, Qt::KeypadModifier, Outcome::BoxCleared},
        {"Enter on a check box is OK", IDC_AUTOPASTE, Qt::Key_Return, Qt::NoModifier,
         Outcome::WindowCloses},
        {"Escape is Cancel", IDC_KEY, Qt::Key_Escape, Qt::NoModifier, Outcome::WindowCloses},
        {"Escape in the text box is Cancel", TEXT_BOX, Qt::Key_Escape, Qt::NoModifier,
         Outcome::WindowCloses},
        {"Shift+Escape is nothing", IDC_KEY, Qt::Key_Escape, Qt::ShiftModifier,
         Outcome::FocusStays},
        {"Ctrl+Escape is nothing", IDC_QUICKHELP, Qt::Key_Escape, Qt::ControlModifier,
         Outcome::FocusStays},
    };
    WriteSettings("\"ShowQHelp\"=dword:00000000\n");
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        QWidget* window = AfxWidgetOf(m_window->m_hWnd);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        SetText("some text");
        QWidget* from = c.from == TEXT_BOX ? TextBox() : Widget(c.from);
        from->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), from);

        QTest::keyClick(from, c.key, c.modifiers);

        if (c.outcome == Outcome::WindowCloses) {
            EXPECT_FALSE(IsWindow(m_windowHandle));
            Closed();
            continue;
        }
        ASSERT_TRUE(IsWindow(m_windowHandle)) << "the window closed";
        switch (c.outcome) {
        case Outcome::FocusMoves:
            EXPECT_EQ(QApplication::focusWidget(), Widget(c.to));
            break;
        case Outcome::FocusStays:
            EXPECT_EQ(QApplication::focusWidget(), from);
            break;
        case Outcome::BoxCleared:
            EXPECT_EQ(Text(), "");
            break;
        default:
            break;
        }
        m_window->DestroyWindow();
        Closed();
    }
}
