// Message boxes: AfxMessageBox, owned by the program's active window, and CWnd::MessageBox,
// owned by the window it is called on.
#include "platform/app.h"
#include "platform/dialogs/modal.h"
#include "platform/resources/resource_lookup.h"
#include "platform/text/qt_text.h"
#include "platform/windows/window_system.h"
#include "platform/wnd.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>

#include <string>

namespace {

// The face the dialog templates name; the layer draws it in Liberation Sans.
constexpr char MESSAGE_BOX_FONT[] = "MS Sans Serif";

QMessageBox::Icon IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box has the one OK button, which Escape and the close box answer too, or Yes and No, where
// Escape and the close box answer No, and Enter the first unless MB_DEFBUTTON2 says the second.
QMessageBox::StandardButtons ButtonsFor(UINT type) {
    return (type & MB_TYPEMASK) == MB_YESNO ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
}

int ResultOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

int ShowMessageBox(CWnd* owner, const std::string& caption, const std::string& text, UINT type) {
    const HWND ownerHandle = owner ? owner->m_hWnd : nullptr;
    QWidget* ownerWidget = layer::WidgetOf(ownerHandle);

    // On the heap and deleted here: a child of the owner's widget, it must never be one the
    // owner's deletion frees under this frame.
    QPointer<QMessageBox> box = new QMessageBox(IconFor(type), layer::ToQt(caption),
                                                layer::ToQt(text), ButtonsFor(type), ownerWidget);
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        box->setEscapeButton(QMessageBox::No);
        box->setDefaultButton((type & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
    }
    // The dialogs' own look: their bold font, and buttons that carry no icon.
    if (const QFont* font = layer::FontOf(layer::DialogFont(MESSAGE_BOX_FONT, 8, FW_BOLD)))
        box->setFont(*font);
    for (QAbstractButton* button : box->buttons())
        button->setIcon(QIcon());
    // Window-modal, so the tray icon stays answerable while the box is up.
    if (ownerWidget)
        box->setWindowModality(Qt::WindowModal);

    int forced = 0;
    layer::ModalInfo info{layer::ModalInfo::Kind::MessageBox, caption, text, type, 0, nullptr};
    layer::ModalStarted(info, ownerHandle, [box, &forced](int result) {
        forced = result;
        if (box)
            box->done(0);
    });
    const int clicked = box->exec();
    layer::ModalEnded();
    delete box.data();
    if (forced)
        return forced;
    // Ended another way (its owner went, say): the safe answer.
    if (clicked != QMessageBox::Yes && clicked != QMessageBox::No && clicked != QMessageBox::Ok)
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    return ResultOf(static_cast<QMessageBox::StandardButton>(clicked));
}

} // namespace

int AfxMessageBox(LPCTSTR lpszText, UINT nType) {
    return ShowMessageBox(AfxGetActiveWindow(), layer::FromQt(layer::AppTitle()),
                          lpszText ? lpszText : "", nType);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ShowMessageBox(this, lpszCaption ? lpszCaption : layer::FromQt(layer::AppTitle()),
                          lpszText ? lpszText : "", nType);
}
