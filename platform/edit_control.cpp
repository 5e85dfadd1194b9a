#include "platform/edit_control.h"

#include "platform/clipboard_text.h"
#include "platform/qt_text.h"
#include "platform/window_system.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

using layer::fromQt;
using layer::toQt;

namespace {

// The document holds a line break as the end of a paragraph, U+2029 in its raw text.
QString withLineBreaks(QString text, const QString& lineBreak) {
    text.replace(QChar(QChar::ParagraphSeparator), lineBreak);
    return text;
}

// The document would take these characters for paragraph ends (U+FDD0 and U+FDD1 mark frames
// in it) and give them back as line breaks. They go in as their escaped UTF-8 bytes instead,
// which come back out unchanged.
QString forDocument(std::string_view bytes) {
    QString text = toQt(bytes);
    for (QChar breaking : {QChar(QChar::ParagraphSeparator), QChar(0xFDD0), QChar(0xFDD1)}) {
        if (text.contains(breaking))
            text.replace(breaking, layer::escapeBytes(fromQt(QString(breaking))));
    }
    return text;
}

} // namespace

EditWidget::EditWidget(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameStyle(QFrame::NoFrame);
    setTabChangesFocus(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void EditWidget::applyStyle(DWORD style) {
    // Without automatic horizontal scrolling a multi-line edit box breaks lines at its edge.
    setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                             : QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAlwaysOff);
    // A bordered edit box of a 3D-look dialog has the sunken edge.
    if (style & WS_BORDER)
        applyExStyle(WS_EX_CLIENTEDGE);
}

void EditWidget::applyExStyle(DWORD exStyle) {
    if (exStyle & WS_EX_CLIENTEDGE) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

std::string EditWidget::text() const {
    // toRawText keeps what the user put in; toPlainText would turn a no-break space into a space.
    return fromQt(withLineBreaks(document()->toRawText(), QStringLiteral("\r\n")));
}

void EditWidget::setText(std::string_view text) {
    // CR LF, a lone LF and a lone CR each become one line break.
    setPlainText(forDocument(text));
}

QString EditWidget::selectedText() const {
    const QTextCursor cursor = textCursor();
    // A selection of everything (what every copy of the program makes) reads faster whole.
    const bool everything =
        cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1;
    // The desktop's clipboard carries LF line breaks.
    return withLineBreaks(everything ? document()->toRawText() : cursor.selectedText(),
                          QStringLiteral("\n"));
}

QMimeData* EditWidget::createMimeDataFromSelection() const {
    return layer::textData(fromQt(selectedText()));
}

void EditWidget::insertFromMimeData(const QMimeData* source) {
    const bool fromClipboard =
        source == QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const std::string text = fromClipboard ? layer::clipboardText() : layer::textOf(*source);
    if (!text.empty())
        insertPlainText(forDocument(text));
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
    // Shift+Enter breaks the line like Enter. Qt would put in U+2028 instead, which reads back
    // as that character, not as a line break.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

namespace {

void paste(EditWidget& edit) {
    const std::string text = layer::clipboardText();
    if (text.empty())
        return;
    // Replaces the selection; line breaks of any convention become the box's own.
    edit.insertPlainText(forDocument(text));
}

void copy(EditWidget& edit) {
    const QString selected = edit.selectedText();
    if (selected.isEmpty())
        return;
    layer::setClipboardText(fromQt(selected));
}

void setSelection(EditWidget& edit, int start, int end) {
    QTextCursor cursor = edit.textCursor();
    const int last = edit.document()->characterCount() - 1;
    if (start < 0) {
        cursor.clearSelection();
    } else {
        // Positions count characters, a line break as one.
        auto clamp = [last](int position) {
            return position < 0 || position > last ? last : position;
        };
        cursor.setPosition(clamp(start));
        cursor.setPosition(clamp(end), QTextCursor::KeepAnchor);
    }
    edit.setTextCursor(cursor);
}

} // namespace

namespace layer {

LRESULT editProcessing(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = dynamic_cast<EditWidget*>(record.widget.data());
    if (!edit)
        return 0;
    switch (message) {
    case WM_PASTE:
        paste(*edit);
        return 0;
    case WM_COPY:
        copy(*edit);
        return 0;
    case EM_SETSEL:
        setSelection(*edit, static_cast<int>(static_cast<std::intptr_t>(wParam)),
                     static_cast<int>(lParam));
        return 0;
    case EM_SCROLLCARET:
        edit->ensureCursorVisible();
        return 0;
    default:
        return 0;
    }
}

} // namespace layer
