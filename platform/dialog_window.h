// The Qt widget behind a dialog: a top-level window built from a template.
#pragma once

#include <QWidget>

// A close request from the window manager reaches the program as the Close system command
// instead of closing the window. The window manager owns the title bar's menu, so the
// window's own system menu opens from the window: a right click on its background, Shift+F10
// or the Menu key.
class DialogWidget : public QWidget {
public:
    explicit DialogWidget(QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
