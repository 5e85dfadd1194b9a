// Dialogs as a user answers them, for in-process tests: the modal loops answered one step
// each in the order they open, and clicks, keys and typing on a dialog's controls.
#pragma once

#include "gui_fixture.h"

#include <QMessageBox>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Answers the modal loops in the order they open, one step each, and keeps what opened. A
// step ends its loop the way a user would; one that opens a nested loop is answered by the
// next step from inside it.
class ModalSteps {
public:
    using Step = std::function<void(const ModalInfo&)>;

    explicit ModalSteps(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
        AfxSetModalHandler([this](const ModalInfo& info) {
            opened.push_back(info);
            if (m_steps.empty()) {
                ADD_FAILURE() << "unexpected: " << info.caption;
                AfxEndModal(IDCANCEL);
                return;
            }
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(info);
        });
    }
    ~ModalSteps() { AfxSetModalHandler(nullptr); }

    std::vector<UINT> Templates() const {
        std::vector<UINT> ids;
        for (const ModalInfo& info : opened)
            ids.push_back(info.templateId);
        return ids;
    }
    bool AllTaken() const { return m_steps.empty(); }

    std::vector<ModalInfo> opened;

private:
    std::deque<Step> m_steps;
};

inline CWnd* Dialog(const ModalInfo& info) {
    return CWnd::FromHandle(info.hwnd);
}

inline QWidget* Control(const ModalInfo& info, int id) {
    CWnd* control = Dialog(info)->GetDlgItem(id);
    return control ? AfxWidgetOf(control->m_hWnd) : nullptr;
}

// A click on the dialog's control. A dialog without it is not the one the test expected:
// that fails and ends the dialog, so the test goes on.
inline void Press(const ModalInfo& info, int id) {
    QWidget* control = Control(info, id);
    if (!control) {
        ADD_FAILURE() << info.caption << " has no control " << id;
        AfxEndModal(IDCANCEL);
        return;
    }
    QTest::mouseClick(control, Qt::LeftButton);
}

// A key pressed where the dialog has the focus.
inline void Key(const ModalInfo& info, Qt::Key key) {
    QWidget* dialog = AfxWidgetOf(info.hwnd);
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
}

inline void CloseBox(const ModalInfo& info) {
    AfxWidgetOf(info.hwnd)->close();
}

inline TextView* KeyBox(const ModalInfo& info) {
    return dynamic_cast<TextView*>(Control(info, IDC_KEYTEXT));
}

inline std::string KeyBoxText(const ModalInfo& info) {
    CString text;
    Dialog(info)->GetDlgItem(IDC_KEYTEXT)->GetWindowText(text);
    return text.Str();
}

// Replaces the key box's text by typing, as a user does: select everything, delete, type.
inline void TypeKey(const ModalInfo& info, const QString& text) {
    TextView* box = KeyBox(info);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// The message box that is up, answered with its own OK button; `owners` gets the window it
// is modal over.
inline ModalSteps::Step PressMessageBoxOk(std::vector<ModalInfo>* seen = nullptr,
                                          std::vector<QWidget*>* owners = nullptr) {
    return [seen, owners](const ModalInfo& info) {
        if (seen)
            seen->push_back(info);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (owners)
            owners->push_back(box->parentWidget());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
}

// What a dialog's refused OK left: the message boxes it showed, and whether the dialog was still
// open after them.
struct RefusedOk {
    std::vector<ModalInfo> messages;
    bool openAfterMessage = false;
};

// Opens a dialog with open(), makes the change in it, presses its OK button (ok) and, after the
// message that refuses it, Cancel.
inline RefusedOk OkRefusedThenCancelled(int ok, const ModalSteps::Step& change,
                                        const std::function<void()>& open) {
    RefusedOk refused;
    ModalSteps steps({[&](const ModalInfo& dialog) {
                          change(dialog);
                          Press(dialog, ok);
                          refused.openAfterMessage = IsWindow(dialog.hwnd);
                          Press(dialog, IDCANCEL);
                      },
                      PressMessageBoxOk(&refused.messages)});
    open();
    EXPECT_TRUE(steps.AllTaken());
    return refused;
}
