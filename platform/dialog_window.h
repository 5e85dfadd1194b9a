// The Qt widget behind a dialog: a top-level window built from a template.
#pragma once

#include <QWidget>

// A close request from the window manager reaches the program as the Close system command
// instead of closing the window.
class DialogWidget : public QWidget {
public:
    explicit DialogWidget(QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;
};
