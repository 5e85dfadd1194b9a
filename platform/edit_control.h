// The Qt widget behind an edit control.
#pragma once

#include "platform/types.h"

#include <QPlainTextEdit>

#include <string>
#include <string_view>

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
    void changeEvent(QEvent* event) override;
    // Ctrl+C and Ctrl+X copy exactly what WM_COPY copies (Qt's own copy would turn a
    // no-break space into a space).
    QMimeData* createMimeDataFromSelection() const override;

private:
    void useUnshapedFont();
    void keepLongLinesLaidOut(int from, int added);
    void breakLongWordsAnywhere(int from, int added);
};
