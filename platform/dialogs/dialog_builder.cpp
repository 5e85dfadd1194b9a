#include "platform/dialogs/dialog_builder.h"

#include "common/translation.h"
#include "platform/controls/controls.h"
#include "platform/dialog.h"
#include "platform/dialogs/dialog_keyboard.h"
#include "platform/dialogs/dialog_window.h"
#include "platform/resources/resource_lookup.h"
#include "platform/text/qt_text.h"
#include "platform/windows/window_system.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Average letter width as the dialog manager measures it: half the width of both alphabets
// over 26, rounded.
int AverageLetterWidth(const QFontMetrics& metrics) {
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (width / 26 + 1) / 2;
}

void ComputeBaseUnits(const WindowRecord& record) {
    const QFont* font = layer::FontOf(record.font);
    QFontMetrics metrics(font ? *font : QApplication::font());
    WindowSystem::Instance().SetBaseUnits(record.hwnd, AverageLetterWidth(metrics),
                                          metrics.height());
}

Qt::WindowFlags FrameFlags(DWORD style, bool owned) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (owned)
        flags |= Qt::Dialog;
    return flags;
}

// The frame the window manager puts around a window, as the owner has it; none before it is
// shown or without a window manager.
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// Where the template puts a dialog: x, y dialog units from the top left of its owner's client
// area (of the screen when it has none), moved back where it would stick out of the screen.
QPoint TemplatePosition(const WindowRecord& record, const DialogTemplate& dialogTemplate,
                        const QWidget* owner, QSize size) {
    RECT offset{dialogTemplate.x, dialogTemplate.y, 0, 0};
    layer::MapDialogRect(record, &offset);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    QPoint origin = owner ? owner->mapToGlobal(QPoint(0, 0))
                          : (screen ? screen->geometry().topLeft() : QPoint());
    QPoint topLeft = origin + QPoint(offset.left, offset.top);
    if (!screen)
        return topLeft;
    const QRect area = screen->availableGeometry();
    const QSize outer = size.grownBy(owner ? FrameMargins(*owner) : QMargins());
    auto keepIn = [](int at, int low, int extent, int room) {
        return std::max(low, std::min(at, low + room - extent));
    };
    topLeft.setX(keepIn(topLeft.x(), area.left(), outer.width(), area.width()));
    topLeft.setY(keepIn(topLeft.y(), area.top(), outer.height(), area.height()));
    return topLeft;
}

// An owner shown a moment ago has no frame yet: the window manager adds it and moves the
// client area a little later. Until then, the dialog follows where its place turns out to be.
void FollowUntilFramed(QWidget& dialog, QWidget& owner, std::function<QPoint()> place) {
    auto* watch = new QObject(&dialog); // goes with the dialog
    QPointer<QWidget> ownerWidget(&owner);
    auto again = [&dialog, watch, ownerWidget, place] {
        if (!ownerWidget)
            return;
        dialog.move(place());
        if (!FrameMargins(*ownerWidget).isNull())
            watch->deleteLater();
    };
    QObject::connect(owner.windowHandle(), &QWindow::xChanged, watch, again);
    QObject::connect(owner.windowHandle(), &QWindow::yChanged, watch, again);
}

} // namespace

namespace layer {

void LoadDialogFonts() {
    std::vector<HFONT> loaded;
    for (const DialogTemplate& dialogTemplate : DialogTemplates()) {
        const HFONT font = DialogFont(dialogTemplate.fontFace, dialogTemplate.fontPoints,
                                      dialogTemplate.fontWeight);
        if (std::find(loaded.begin(), loaded.end(), font) != loaded.end())
            continue;
        loaded.push_back(font);
        if (const QFont* qtFont = FontOf(font))
            (void)AverageLetterWidth(QFontMetrics(*qtFont));
    }
}

HWND CreateDialog(CDialog* dialog, const DialogTemplate& dialogTemplate, HWND owner) {
    auto& system = WindowSystem::Instance();
    const WindowRecord* ownerRecord = system.Find(owner);
    auto* widget = new DialogWidget(ownerRecord ? ownerRecord->widget.data() : nullptr);
    HWND hwnd =
        system.Add(WindowKind::Dialog, &DialogProcessing, widget, owner, 0, dialogTemplate.style);
    const WindowRecord& record = *system.Find(hwnd);
    system.Attach(hwnd, dialog);
    dialog->m_hWnd = hwnd;

    widget->setWindowTitle(ToQt(Tr(dialogTemplate.caption)));
    system.SetFont(hwnd, DialogFont(dialogTemplate.fontFace, dialogTemplate.fontPoints,
                                    dialogTemplate.fontWeight));
    if (const QFont* font = FontOf(record.font))
        widget->setFont(*font);
    ComputeBaseUnits(record);
    widget->setWindowFlags(FrameFlags(dialogTemplate.style, ownerRecord != nullptr));

    RECT size{0, 0, dialogTemplate.cx, dialogTemplate.cy};
    MapDialogRect(record, &size);
    widget->setFixedSize(size.right, size.bottom);

    for (const ControlTemplate& control : dialogTemplate.controls) {
        RECT pixels{control.x, control.y, control.x + control.cx, control.y + control.cy};
        MapDialogRect(record, &pixels);
        HWND child = CreateControl(hwnd, control.className, control.id, Tr(control.text), pixels,
                                   control.style | WS_CHILD);
        // Controls of a template take the dialog's font.
        system.Send(child, WM_SETFONT, reinterpret_cast<WPARAM>(record.font), FALSE);
        if (control.icon)
            system.Send(child, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(control.icon)), 0);
    }

    LinkShortcutLabels(record);

    if (dialogTemplate.style & DS_CENTER) {
        widget->CentreOnScreen();
    } else {
        QWidget* ownerWidget = ownerRecord ? ownerRecord->widget.data() : nullptr;
        const QSize clientSize(size.right, size.bottom);
        widget->move(TemplatePosition(record, dialogTemplate, ownerWidget, clientSize));
        if (ownerWidget && ownerWidget->windowHandle() && FrameMargins(*ownerWidget).isNull())
            FollowUntilFramed(*widget, *ownerWidget, [&dialogTemplate, hwnd, clientSize] {
                const WindowRecord* placed = WindowSystem::Instance().Find(hwnd);
                const WindowRecord* owner =
                    placed ? WindowSystem::Instance().Find(placed->parent) : nullptr;
                return placed && owner && owner->widget
                           ? TemplatePosition(*placed, dialogTemplate, owner->widget, clientSize)
                           : QPoint();
            });
    }
    InstallDialogKeyboard();
    return hwnd;
}

} // namespace layer
