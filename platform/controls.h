// The Qt widgets behind the layer's windows: top-level dialog windows and the edit control.
#pragma once

#include "platform/types.h"

#include <QPlainTextEdit>
#include <QWidget>

// A top-level window built from a dialog template. A close request from the window manager
// reaches the program as the Close system command instead of closing the window.
class DialogWidget : public QWidget {
public:
    explicit DialogWidget(QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;
};

// A multi-line edit control. Its text reads and writes as the user put it in: a no-break
// space stays one, line breaks read back as CR LF.
class EditWidget : public QPlainTextEdit {
public:
    explicit EditWidget(QWidget* parent);

    void applyStyle(DWORD style);
    void applyExStyle(DWORD exStyle);
    std::string text() const;
    void setText(std::string_view text);
    // The selection as the clipboard carries it, with LF line breaks.
    QString selectedText() const;

protected:
    // Ctrl+C and Ctrl+X copy exactly what WM_COPY copies (Qt's own copy would turn a
    // no-break space into a space).
    QMimeData* createMimeDataFromSelection() const override;
};
