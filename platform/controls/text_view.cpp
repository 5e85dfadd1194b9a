#include "platform/controls/text_view.h"

#include "common/translation.h"
#include "platform/clipboard/clipboard_text.h"
#include "platform/controls/busy_cursor.h"
#include "platform/controls/text_memory.h"
#include "platform/text/qt_text.h"
#include "platform/windows/window_system.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

using layer::FromQt;
using layer::ToQt;

namespace {

// The text stands this far from the box's edges.
constexpr int MARGIN = 4;
// A line longer than this is measured in pieces, so that an edit measures one piece again.
constexpr qsizetype LONG_LINE = 4096;
constexpr qsizetype PIECE = 1024;
// Of a long line without wrapping, this much beyond the view on either side is laid out.
constexpr double SLICE_SLACK = 64;
// A selection or a drag held past an edge scrolls the view a step this often.
constexpr int AUTO_SCROLL_MS = 50;

// Whether a key types the text it carries: a printable character, one beyond U+FFFF (a pair
// of surrogates), a formatting character (Persian keyboards type the zero-width non-joiner with
// Shift+Space; direction marks) or one for private use; not with Ctrl, but for a formatting
// character, which some layouts give with Ctrl+Shift.
bool TypesItsText(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    char32_t first = text[0].unicode();
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        first = QChar::surrogateToUcs4(text[0], text[1]);
    const QChar::Category category = QChar::category(first);
    if (category == QChar::Other_Format)
        return true;
    if (key.modifiers() & Qt::ControlModifier)
        return false;
    return QChar::isPrint(first) || category == QChar::Other_PrivateUse;
}

// Ctrl+Shift+Z and Ctrl+Y redo, whichever the desktop's own key for it is.
bool IsRedoKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.matches(QKeySequence::Redo) ||
           (key.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) ||
           (key.key() == Qt::Key_Y && modifiers == Qt::ControlModifier);
}

// Texts decoded from bytes into a box, set or pasted.
std::size_t g_decodes = 0;

bool IsLineBreak(QChar c) {
    return c == u'\n';
}

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// A CR or LF that is not a line break is held as a stand-in (see text_store.h), drawn as the
// replacement character.
constexpr QChar LONE_CR(layer::LONE_CR);
constexpr QChar LONE_LF(layer::LONE_LF);

// The clipboard's text (paste, drop): every LF is a line break, and no CR is.
void FromClipboardText(QString& text) {
    text.replace(u'\r', LONE_CR);
}

// Typed text and an input method's: any line break typed is one.
void NormalizeLineBreaks(QString& text) {
    if (!text.contains(u'\r'))
        return;
    QChar* data = text.data();
    qsizetype out = 0;
    for (qsizetype in = 0; in < text.size(); ++in) {
        if (data[in] == u'\r') {
            data[out++] = u'\n';
            if (in + 1 < text.size() && data[in + 1] == u'\n')
                ++in;
        } else {
            data[out++] = data[in];
        }
    }
    text.truncate(out);
}

// What the box draws for a character that has no glyph of its own: a byte that is not UTF-8
// (held as a lone surrogate) and the line and paragraph separators, which would otherwise
// break the row, show as the replacement character.
QString ForDisplay(QString text) {
    QChar* data = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = data[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && data[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            data[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

// A tab's width depends on where it starts, so a piece keeps its width up to its first
// tab and, after it, from the tab stop that tab reaches: where the piece ends follows from
// where it starts (see PieceEnd).
struct TextView::LinePiece {
    qsizetype length = 0;
    double lead = 0;  // up to the first tab, or all of it without one
    double rest = -1; // after the first tab, from its stop; none without a tab
};

// What the box knows of a line: its width and, for a long or wrapped line, its pieces and
// rows.
struct TextView::LineShape {
    struct Long {
        std::vector<LinePiece> pieces; // without wrapping, a long line's
        std::vector<qsizetype> rows;   // with wrapping, where each row starts in the line
        // Without wrapping, the line's height and the ascent of its tallest characters,
        // measured once; 0 until then.
        mutable int height = 0;
        mutable double ascent = 0;
    };
    double width = 0;
    std::unique_ptr<Long> more;
};

// A text set aside: the store and what the box knew of its lines, the news of the change whose
// paste takes it back, and how the box was before, for the step to undo its emptying.
struct TextView::SetAside {
    layer::TextStore store;
    std::vector<LineShape> lines;
    std::vector<qsizetype> rowsBefore;
    double widest = 0;
    bool layoutDirty = true;
    const layer::clipboard::News* news = nullptr;
    layer::UndoHistory::State before;
};

struct TextView::Shaped {
    std::unique_ptr<QTextLayout> layout;
    qsizetype textStart = 0; // where the laid out text starts in the whole text
    qsizetype textEnd = 0;
    double x = 0;       // where it starts in the row
    int preeditAt = -1; // where a composition was put into it
};

namespace {

// Screen readers read the box's text, caret and selection.
class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextViewAccessible(TextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !View()->IsReadOnly();
        s.readOnly = View()->IsReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return View()->PlainText();
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && View()->HasSelection()) {
            *startOffset = int(View()->SelectionStart());
            *endOffset = int(View()->SelectionEnd());
        }
    }
    int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        View()->SetSelection(startOffset, endOffset);
    }
    void removeSelection(int) override {
        View()->SetSelection(View()->CaretPosition(), View()->CaretPosition());
    }
    void setSelection(int, int startOffset, int endOffset) override {
        View()->SetSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return int(View()->CaretPosition()); }
    void setCursorPosition(int position) override { View()->SetSelection(position, position); }
    QString text(int startOffset, int endOffset) const override {
        return View()->TextRange(startOffset, endOffset);
    }
    int characterCount() const override { return int(View()->CharacterCount()); }
    QRect characterRect(int offset) const override {
        const qsizetype caret = View()->CaretPosition();
        const qsizetype anchor = View()->AnchorPosition();
        auto* view = const_cast<TextView*>(View());
        view->SetSelection(offset, offset);
        const QRect rect = View()->CaretRect();
        view->SetSelection(anchor, caret);
        return QRect(View()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return int(View()->PositionAt(View()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override {
        View()->SetSelection(startIndex, startIndex);
        const_cast<TextView*>(View())->EnsureCaretVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    TextView* View() const { return static_cast<TextView*>(widget()); }
};

QAccessibleInterface* AccessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("TextView"))
        if (auto* view = dynamic_cast<TextView*>(object))
            return new TextViewAccessible(view);
    return nullptr;
}

} // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool factoryInstalled = (QAccessible::installFactory(&AccessibleFor), true);
    (void)factoryInstalled;
    setFrameStyle(QFrame::NoFrame);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    connect(this, &TextView::Changed, this, [this] { ++m_changes; });
    Relayout();
}

TextView::~TextView() = default;

void TextView::ApplyStyle(DWORD style) {
    // Without automatic horizontal scrolling a multi-line edit box breaks lines at its edge.
    const bool wrap = !(style & ES_AUTOHSCROLL);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAlwaysOff);
    // A bordered edit box of a 3D-look dialog has the sunken edge.
    if (style & WS_BORDER)
        ApplyExStyle(WS_EX_CLIENTEDGE);
    if (wrap != m_wrap) {
        m_wrap = wrap;
        Relayout();
    }
}

void TextView::ApplyExStyle(DWORD exStyle) {
    if (exStyle & WS_EX_CLIENTEDGE) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

std::string TextView::Text() const {
    if (std::size_t(m_store.Size()) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    return m_store.Bytes(0, m_store.Size(), "\r\n");
}

void TextView::SetText(std::string_view text) {
    // An emptying that the paste right after it joins in one step to undo.
    const bool emptying = text.empty() && (m_store.Size() > 0 || m_setAside);
    if (!(text.empty() && SetAsideForPaste()))
        Assign(text);
    m_emptiedBySetText = emptying;
}

void TextView::Discard() {
    m_setAside.reset();
    m_history.Clear();
    m_lines.clear();
    m_store.Clear();
    Assign({});
}

bool TextView::RewriteAscii(const std::function<void(char*, std::size_t)>& rewrite) {
    // A text short enough for the history to keep goes the way of SetText: its old self is
    // kept to undo, and it costs little.
    if (std::size_t(m_store.Size()) <= layer::UndoHistory::MOST_REPLACED_UNITS) {
        std::string text = Text();
        rewrite(text.data(), text.size());
        SetText(text);
        return !text.empty();
    }
    // A long one is rewritten where it lies: nothing is decoded, laid in lines or held twice.
    // As SetText does over a text this long, the history starts afresh.
    LetSetAsideGo();
    m_wholeCopy.reset();
    layer::ShowBusyCursor();
    m_lines.clear();
    m_history.Clear();
    m_store.RewriteAscii(rewrite);
    m_secretSeen = false;
    m_emptiedBySetText = false;
    m_caret = m_anchor = 0;
    m_wantedX = -1;
    m_preedit.clear();
    Relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    TellTextSet();
    return true;
}

void TextView::Assign(std::string_view text) {
    LetSetAsideGo();
    m_wholeCopy.reset();
    if (text.size() >= layer::LONG_TEXT || std::size_t(m_store.Size()) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    // The old text moves to the history (where the box stays empty, or is fresh and has no
    // history yet, there is nothing to go back to), and the new one is decoded straight into
    // the store, with the gap where the caret will be.
    m_lines.clear();
    const bool nothingToKeep =
        m_store.Size() == 0 && (text.empty() || (!m_history.CanUndo() && !m_history.CanRedo()));
    const bool tooLongToKeep =
        !text.empty() && std::size_t(m_store.Size()) > layer::UndoHistory::MOST_REPLACED_UNITS;
    if (tooLongToKeep)
        m_history.Clear();
    else if (!nothingToKeep)
        m_history.Record(m_store, 0, m_store.Size(), 0, EditKind::Program, CurrentState());
    m_store.AssignBytes(text, layer::TextStore::Breaks::CrLf, layer::TextStore::GapAt::Start);
    g_decodes += !text.empty();
    m_secretSeen = false;
    // A new text has the caret at the start, scrolled into view.
    m_caret = m_anchor = 0;
    m_wantedX = -1;
    m_preedit.clear();
    Relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    TellTextSet();
}

void TextView::TellTextSet() {
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
    emit Changed();
}

QString TextView::TextRange(qsizetype start, qsizetype end) const {
    start = std::clamp<qsizetype>(start, 0, m_store.Size());
    end = std::clamp<qsizetype>(end, start, m_store.Size());
    return m_store.Slice(start, end - start);
}

void TextView::SetSelection(qsizetype start, qsizetype end) {
    const qsizetype last = m_store.Size();
    if (start < 0) {
        m_anchor = m_caret;
    } else {
        // Out of range counts as the end, as an edit control takes it.
        auto clamp = [last](qsizetype position) {
            return position < 0 || position > last ? last : position;
        };
        m_anchor = clamp(start);
        m_caret = clamp(end);
    }
    m_wantedX = -1;
    CaretChanged();
}

void TextView::ReplaceSelection(QString text) {
    NormalizeLineBreaks(text);
    // Typing joins the typing before it, a line break stands alone, as the undo history says.
    EditKind kind = EditKind::Block;
    if (!HasSelection())
        kind = text.contains(u'\n') ? EditKind::LineBreak : EditKind::Typing;
    Replace(SelectionStart(), SelectionEnd(), std::move(text), kind);
}

void TextView::Replace(qsizetype start, qsizetype end, QString text, EditKind kind) {
    if (start == end && text.isEmpty())
        return;
    LetSetAsideGo();
    if (std::size_t(end - start) + std::size_t(text.size()) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    const bool all = start == 0 && end == m_store.Size();
    m_history.Record(m_store, start, end, text.size(), kind, CurrentState());
    if (all) {
        // All of it replaced (typing over Select All, a drop into an empty box): the new text is
        // taken over whole.
        m_lines.clear();
        m_store.Assign(text);
        Relayout();
        m_caret = m_anchor = text.size();
        m_wantedX = -1;
        TextChanged(start, end, text.size());
        return;
    }
    Splice(start, end, text.size(), [&] { m_store.Insert(start, text); });
}

void TextView::Splice(qsizetype start, qsizetype end, qsizetype inserted,
                      const std::function<void()>& insert) {
    const qsizetype firstLine = m_store.LineOf(start);
    const qsizetype oldCount = m_store.LineOf(end) - firstLine + 1;
    const qsizetype offset = start - m_store.LineStart(firstLine);
    m_store.Remove(start, end - start);
    insert();
    const qsizetype newCount = m_store.LineOf(start + inserted) - firstLine + 1;
    const bool insideLine = oldCount == 1 && newCount == 1;
    if (!m_layoutDirty &&
        (!insideLine || !ReshapeInsideLine(firstLine, offset, end - start, inserted)))
        ReshapeLines(firstLine, oldCount, newCount);

    m_caret = m_anchor = start + inserted;
    m_wantedX = -1;
    UpdateScrollBars();
    TextChanged(start, end, inserted);
}

void TextView::ReplaceAll(std::string_view bytes, layer::TextStore::Breaks breaks) {
    LetSetAsideGo();
    const qsizetype oldSize = m_store.Size();
    if (bytes.size() + std::size_t(oldSize) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    m_history.Record(m_store, 0, oldSize, 0, EditKind::Block, CurrentState());
    // Decoded straight into the store, with the gap at the end, where the caret goes.
    m_lines.clear();
    m_store.AssignBytes(bytes, breaks, layer::TextStore::GapAt::End);
    ++g_decodes;
    Relayout();
    m_caret = m_anchor = m_store.Size();
    m_wantedX = -1;
    TextChanged(0, oldSize, m_store.Size());
}

void TextView::TextChanged(qsizetype start, qsizetype end, qsizetype inserted) {
    m_wholeCopy.reset();
    m_secretSeen = false;
    m_emptiedBySetText = false;
    if (QAccessible::isActive()) {
        if (end > start) {
            QAccessibleTextRemoveEvent removed(this, int(start), QString());
            QAccessible::updateAccessibility(&removed);
        }
        if (inserted > 0) {
            QAccessibleTextInsertEvent added(this, int(start), m_store.Slice(start, inserted));
            QAccessible::updateAccessibility(&added);
        }
    }
    CaretChanged();
    emit Changed();
}

// ---- Undo and redo

layer::UndoHistory::State TextView::CurrentState() const {
    return {m_anchor, m_caret, m_secretText || m_secretSeen};
}

void TextView::SwapEdit(layer::UndoHistory::Edit& edit) {
    if (edit.whole) {
        const qsizetype oldSize = m_store.Size();
        if (std::size_t(oldSize) + std::size_t(edit.whole->Size()) >= layer::LONG_TEXT)
            layer::ShowBusyCursor();
        m_lines.clear();
        m_store.Swap(*edit.whole);
        Relayout();
        TextChanged(0, oldSize, m_store.Size());
        return;
    }
    const qsizetype end = edit.position + edit.length;
    if (std::size_t(edit.length) + std::size_t(edit.text.Size()) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    layer::TextStore::Piece held = m_store.Copy(edit.position, end);
    const layer::TextStore::Piece& back = edit.text;
    Splice(edit.position, end, back.Size(), [&] { m_store.Insert(edit.position, back); });
    edit.length = back.Size();
    edit.text = std::move(held);
}

void TextView::PutBack(const layer::UndoHistory::State& state, qsizetype caret, bool exact) {
    // The program's own replace goes back to exactly how the box was; an edit of the user's
    // leaves the caret after what came back, as QPlainTextEdit does.
    m_secretText = state.secret;
    m_secretSeen = state.secret;
    if (exact)
        SetSelection(state.anchor, state.caret);
    else
        SetSelection(caret, caret);
}

void TextView::Undo() {
    LetSetAsideGo();
    if (!m_history.CanUndo() || m_readOnly)
        return;
    m_preedit.clear();
    layer::UndoHistory::Step& step = m_history.ToUndo();
    step.after = CurrentState();
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit)
        SwapEdit(*edit);
    const layer::UndoHistory::Edit& first = step.edits.front();
    PutBack(step.before, first.whole ? m_store.Size() : first.position + first.length,
            step.kind == EditKind::Program);
    m_history.Undone();
}

void TextView::Redo() {
    LetSetAsideGo();
    if (!m_history.CanRedo() || m_readOnly)
        return;
    m_preedit.clear();
    layer::UndoHistory::Step& step = m_history.ToRedo();
    for (layer::UndoHistory::Edit& edit : step.edits)
        SwapEdit(edit);
    const layer::UndoHistory::Edit& last = step.edits.back();
    PutBack(step.after, last.whole ? m_store.Size() : last.position + last.length,
            step.kind == EditKind::Program);
    m_history.Redone();
}

void TextView::Copy() {
    if (!HasSelection())
        return;
    if (std::size_t(SelectionEnd() - SelectionStart()) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    // The clipboard's last text goes first: the box holds it, or the user asked for a new copy
    // in its place, and three texts (the box's, the old copy, the new one) would be held at once
    // while the new one is made.
    layer::clipboard::LetClipboardTextGo();
    // The desktop's clipboard carries LF line breaks, which the box holds already.
    auto bytes = layer::SharedTextCopy(m_store.Bytes(SelectionStart(), SelectionEnd(), "\n"));
    // Noted before the copy, which is reported at once: Auto Paste may paste it back.
    const bool whole = SelectionStart() == 0 && SelectionEnd() == m_store.Size();
    if (whole && m_store.ReadsBackAsItself())
        m_wholeCopy = bytes;
    else
        m_wholeCopy.reset();
    layer::SetClipboardText(std::move(bytes),
                            m_secretText ? layer::CopyMark::Secret : layer::CopyMark::None);
}

void TextView::Cut() {
    if (!HasSelection() || m_readOnly)
        return;
    Copy();
    Replace(SelectionStart(), SelectionEnd(), {});
}

void TextView::Paste() {
    PasteJoining(false);
}

void TextView::PasteAsTold() {
    PasteJoining(std::exchange(m_emptiedBySetText, false));
}

void TextView::PasteJoining(bool joinEmptying) {
    if (m_readOnly)
        return;
    if (TakeBackSetAside())
        return;
    // Read where the clipboard keeps it, not copied first.
    const std::string& text = layer::clipboard::DesktopClipboard().Text();
    if (text.empty())
        return;
    m_secretText = m_secretText || layer::HoldsOwnSecretCopy();
    // A text set aside that does not come back: its emptying is a step first.
    LetSetAsideGo();
    if (joinEmptying)
        m_history.JoinNext();
    // Replaces the selection; the clipboard's line breaks become the box's own.
    if (SelectionStart() == 0 && SelectionEnd() == m_store.Size()) {
        ReplaceAll(text, layer::TextStore::Breaks::Lf);
        return;
    }
    QString pasted = ToQt(text);
    ++g_decodes;
    FromClipboardText(pasted);
    Replace(SelectionStart(), SelectionEnd(), std::move(pasted));
}

// ---- A paste of what the box holds already

// Auto Paste empties the box (SetText("")) and pastes the clipboard's text, while the change is
// being reported. Where a paste of that change would give exactly the box's text (the program's
// own copy of all of it, known by its bytes; or another program's copy that reads as the same
// text), SetText("") sets the text aside, and the paste of the same change takes it back: nothing
// is decoded or laid out again, and the box ends as it was, with the caret where the paste leaves
// it and nothing new to undo. In between the box is empty, as it was told. A text set aside that
// no paste takes back goes when the report ends, or at the next edit, and the emptying is told
// then and kept to undo.

bool TextView::ReadsAsClipboardText(const layer::clipboard::News& news) const {
    if (news.ownCopy && news.ownCopy == m_wholeCopy.lock())
        return true;
    return m_store.IsDecodingOf(layer::clipboard::DesktopClipboard().Text(),
                                layer::TextStore::Breaks::Lf);
}

bool TextView::SetAsideForPaste() {
    const layer::clipboard::News* news = layer::clipboard::NewsUnderWay();
    if (!news || news->change != layer::clipboard::Change::Copied || m_setAside ||
        m_store.Size() == 0 || !ReadsAsClipboardText(*news))
        return false;
    m_setAside = std::make_unique<SetAside>();
    m_setAside->before = CurrentState();
    SwapText(*m_setAside);
    m_setAside->news = news;
    // As SetText leaves the box, but for telling of it.
    m_caret = m_anchor = 0;
    m_wantedX = -1;
    m_preedit.clear();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    const QPointer<TextView> self(this);
    layer::clipboard::AfterNews([self] {
        if (self)
            self->LetSetAsideGo();
    });
    return true;
}

bool TextView::TakeBackSetAside() {
    if (!m_setAside || m_setAside->news != layer::clipboard::NewsUnderWay())
        return false;
    SwapText(*m_setAside);
    m_setAside.reset();
    UpdateScrollBars();
    // As the paste leaves the box: the caret after the text, which is as it was, with nothing
    // new to undo; a secret stays one.
    m_secretText = m_secretText || layer::HoldsOwnSecretCopy();
    SetSelection(m_store.Size(), m_store.Size());
    return true;
}

void TextView::LetSetAsideGo() {
    if (!m_setAside)
        return;
    // The box stays empty: a step to undo, which takes the text set aside.
    const std::unique_ptr<SetAside> setAside = std::move(m_setAside);
    m_history.Record(setAside->store, 0, setAside->store.Size(), 0, EditKind::Program,
                     setAside->before);
    m_wholeCopy.reset();
    TellTextSet();
}

void TextView::SwapText(SetAside& other) {
    m_store.Swap(other.store);
    m_lines.swap(other.lines);
    m_rowsBefore.swap(other.rowsBefore);
    std::swap(m_widest, other.widest);
    std::swap(m_layoutDirty, other.layoutDirty);
    m_heights.clear();
    viewport()->update();
}

void TextView::Delete() {
    if (HasSelection() && !m_readOnly)
        Replace(SelectionStart(), SelectionEnd(), {});
}

void TextView::DeleteByKey(qsizetype start, qsizetype end, bool word) {
    // One character after another joins into one step to undo, a word (Ctrl) is a step of its
    // own, and so is a line break.
    EditKind kind = word ? EditKind::Block : EditKind::Deleting;
    if (!word && m_store.At(start) == u'\n')
        kind = EditKind::LineBreak;
    Replace(start, end, {}, kind);
}

// ---- Measuring and rows

double TextView::Advance(QChar c, QChar next, double x) const {
    if (c == u'\t')
        return (std::floor(x / m_tabWidth) + 1) * m_tabWidth - x;
    // A pair is measured at its first half, its second half is then passed by.
    if (c.isHighSurrogate() && next.isLowSurrogate())
        return QFontMetricsF(font()).horizontalAdvance(QString(c) + next);
    if (c.isSurrogate())
        c = QChar::ReplacementCharacter;
    float& advance = m_advances[c.unicode()];
    if (advance < 0)
        advance = float(QFontMetricsF(font()).horizontalAdvance(c));
    return advance;
}

double TextView::WidthOf(qsizetype start, qsizetype end, double x) const {
    const double from = x;
    if (m_advances[u'a'] < 0)
        for (char16_t c = 0x20; c < 0x80; ++c)
            Advance(QChar(c), QChar(), 0);
    const float* advances = m_advances.data();
    qsizetype skip = 0;
    while (start < end) {
        // Straight through the part before or after the gap; most characters are looked up.
        const layer::TextStore::Run run = m_store.Contiguous(start, end - start);
        const qsizetype length = run.length;
        qsizetype i = skip;
        skip = 0;
        if (run.narrow) {
            for (; i < length; ++i) {
                const unsigned char c = run.narrow[i];
                x += c >= 0x20 && c < 0x80 ? double(advances[c])
                                           : Advance(layer::TextStore::Unit(c), QChar(), x);
            }
            start += length;
            continue;
        }
        const char16_t* data = run.wide;
        for (; i < length; ++i) {
            const char16_t c = data[i];
            if (c >= 0x20 && c < 0x80) {
                x += double(advances[c]);
                continue;
            }
            const QChar next = start + i + 1 < end ? m_store.At(start + i + 1) : QChar();
            const bool pair = QChar::isHighSurrogate(c) && next.isLowSurrogate();
            x += Advance(QChar(c), pair ? next : QChar(), x);
            if (pair && ++i == length)
                skip = 1;
        }
        start += length;
    }
    return x - from;
}

TextView::LinePiece TextView::MeasurePiece(qsizetype start, qsizetype end) const {
    LinePiece piece;
    piece.length = end - start;
    qsizetype tab = start;
    while (tab < end && m_store.At(tab) != u'\t')
        ++tab;
    piece.lead = WidthOf(start, tab, 0);
    // After a tab the piece goes on from a tab stop, so from 0 as well as from any other.
    if (tab < end)
        piece.rest = WidthOf(tab + 1, end, 0);
    return piece;
}

double TextView::PieceEnd(const LinePiece& piece, double x) const {
    if (piece.rest < 0)
        return x + piece.lead;
    return (std::floor((x + piece.lead) / m_tabWidth) + 1) * m_tabWidth + piece.rest;
}

double TextView::PiecesWidth(const std::vector<LinePiece>& pieces) const {
    double x = 0;
    for (const LinePiece& piece : pieces)
        x = PieceEnd(piece, x);
    return x;
}

void TextView::Relayout() {
    // Laid out when next needed (drawn, or asked where something is), so that a text set
    // several times in a row (a rebuild, a paste after a clear) is laid out once. What made the
    // box lay out anew (its width, its font) goes for a text set aside too.
    m_layoutDirty = true;
    m_heights.clear();
    if (m_setAside)
        m_setAside->layoutDirty = true;
    viewport()->update();
}

void TextView::EnsureLayout() const {
    if (!m_layoutDirty)
        return;
    auto* self = const_cast<TextView*>(this);
    self->Layout();
    if (m_wantedView.top >= 0) {
        self->m_caretPending = false;
        self->ShowWantedView();
    } else if (m_caretPending) {
        self->m_caretPending = false;
        self->EnsureCaretVisible();
    }
}

void TextView::Layout() {
    m_layoutDirty = false;
    m_advances.assign(0x10000, -1.0f);
    m_outsideFont.assign(0x10000, 0);
    m_outsideFontAbove.clear();
    m_primaryFont = QRawFont();
    m_heights.clear();
    m_tabWidth = 80;
    m_lines.clear();
    m_lines.resize(std::size_t(m_store.LineCount()));
    m_widest = 0;
    for (qsizetype line = 0; line < m_store.LineCount(); ++line)
        ShapeLine(line);
    CountRows();
    UpdateScrollBars();
    viewport()->update();
}

void TextView::ShapeLine(qsizetype line) {
    LineShape& shape = m_lines[std::size_t(line)];
    shape = {};
    const qsizetype start = m_store.LineStart(line);
    const qsizetype end = m_store.LineEnd(line);
    if (m_wrap) {
        BreakRows(shape, line, 0, 0, 0);
        return;
    }
    if (end - start <= LONG_LINE) {
        shape.width = WidthOf(start, end, 0);
    } else {
        shape.more = std::make_unique<LineShape::Long>();
        for (qsizetype from = start; from < end; from += PIECE)
            shape.more->pieces.push_back(MeasurePiece(from, std::min(end, from + PIECE)));
        shape.width = PiecesWidth(shape.more->pieces);
    }
    m_widest = std::max(m_widest, shape.width);
}

void TextView::BreakRows(LineShape& shape, qsizetype line, qsizetype fromRow, qsizetype syncAfter,
                         qsizetype delta) {
    // The rows the line had (none when it is shaped anew): kept up to fromRow, and past the
    // edit from the first row that starts where one started before, moved by delta. Only the
    // rows between are broken again, and the list changes in place.
    std::vector<qsizetype>* old = shape.more ? &shape.more->rows : nullptr;
    if (!old || old->empty())
        fromRow = 0;
    const qsizetype lineStart = m_store.LineStart(line);
    const qsizetype lineEnd = m_store.LineEnd(line);
    const double width = std::max(1, viewport()->width() - 2 * MARGIN);
    std::vector<qsizetype> fresh; // the row starts after fromRow's
    std::size_t synced = 0;       // the old row fresh's last start is, moved; 0 for none
    qsizetype rowStart = lineStart + (fromRow > 0 ? (*old)[std::size_t(fromRow)] : 0);
    while (rowStart < lineEnd) {
        // Spaces hang past the edge; a word that does not fit goes to the next row, and one
        // longer than the row breaks where the row is full.
        double x = 0;
        qsizetype breakAt = -1;
        qsizetype i = rowStart;
        for (; i < lineEnd; ++i) {
            const QChar c = m_store.At(i);
            const double advance =
                c.isLowSurrogate() && IsInsideCluster(i)
                    ? 0
                    : Advance(c,
                              i + 1 < lineEnd && c.isHighSurrogate() ? m_store.At(i + 1) : QChar(),
                              x);
            if (c == u' ' || c == u'\t') {
                x += advance;
                breakAt = i + 1;
                continue;
            }
            if (x + advance > width && i > rowStart && !IsInsideCluster(i))
                break;
            x += advance;
        }
        if (i >= lineEnd)
            break;
        const qsizetype next = breakAt > rowStart ? breakAt : i;
        fresh.push_back(next - lineStart);
        // Past the edit, a row that starts where one started before starts the same rows.
        if (old && next - lineStart > syncAfter) {
            auto same = std::lower_bound(old->begin(), old->end(), next - lineStart - delta);
            if (same != old->end() && *same == next - lineStart - delta) {
                synced = std::size_t(same - old->begin());
                break;
            }
        }
        rowStart = next;
    }
    std::vector<qsizetype> rows;
    if (old) {
        rows = std::move(*old);
        rows.resize(std::max<std::size_t>(rows.size(), 1));
    } else {
        rows.push_back(0);
    }
    const std::size_t keep = std::size_t(fromRow) + 1;
    if (synced > 0) {
        // rows[keep, synced] give way to fresh (which ends with rows[synced] moved); the rows
        // after it move by delta.
        for (std::size_t i = synced + 1; i < rows.size(); ++i)
            rows[i] += delta;
        const std::size_t replaced = synced + 1 - keep;
        if (replaced == fresh.size()) {
            std::copy(fresh.begin(), fresh.end(), rows.begin() + std::ptrdiff_t(keep));
        } else {
            rows.erase(rows.begin() + std::ptrdiff_t(keep),
                       rows.begin() + std::ptrdiff_t(synced + 1));
            rows.insert(rows.begin() + std::ptrdiff_t(keep), fresh.begin(), fresh.end());
        }
    } else {
        rows.resize(keep);
        rows.insert(rows.end(), fresh.begin(), fresh.end());
    }
    if (rows.size() > 1) {
        if (!shape.more)
            shape.more = std::make_unique<LineShape::Long>();
        shape.more->rows = std::move(rows);
    } else if (shape.more) {
        shape.more.reset();
    }
}

void TextView::ReshapeLines(qsizetype firstLine, qsizetype oldCount, qsizetype newCount) {
    m_heights.clear();
    bool widestGone = false;
    for (qsizetype i = 0; i < oldCount; ++i)
        widestGone = widestGone || m_lines[std::size_t(firstLine + i)].width >= m_widest;
    // The rows the lines took, to see whether the rows after them moved.
    auto rowsOf = [&](qsizetype line) {
        const LineShape& shape = m_lines[std::size_t(line)];
        return m_wrap && shape.more ? qsizetype(shape.more->rows.size()) : 1;
    };
    qsizetype oldRows = 0;
    for (qsizetype i = 0; i < oldCount; ++i)
        oldRows += rowsOf(firstLine + i);
    if (oldCount != newCount) {
        // Only then does the list of lines move (a large text has many).
        m_lines.erase(m_lines.begin() + firstLine, m_lines.begin() + firstLine + oldCount);
        std::vector<LineShape> fresh(static_cast<std::size_t>(newCount));
        m_lines.insert(m_lines.begin() + firstLine, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    qsizetype newRows = 0;
    for (qsizetype i = 0; i < newCount; ++i) {
        ShapeLine(firstLine + i);
        newRows += rowsOf(firstLine + i);
    }
    if (widestGone) {
        m_widest = 0;
        for (const LineShape& shape : m_lines)
            m_widest = std::max(m_widest, shape.width);
    }
    if (oldCount != newCount || oldRows != newRows)
        CountRows();
}

bool TextView::ReshapeInsideLine(qsizetype line, qsizetype offset, qsizetype removed,
                                 qsizetype added) {
    m_heights.clear();
    LineShape& shape = m_lines[std::size_t(line)];
    const qsizetype lineStart = m_store.LineStart(line);
    const qsizetype length = m_store.LineEnd(line) - lineStart;
    if (m_wrap) {
        if (length <= LONG_LINE || !shape.more)
            return false;
        const std::vector<qsizetype>& oldRows = shape.more->rows;
        auto row = std::upper_bound(oldRows.begin(), oldRows.end(), offset);
        const qsizetype fromRow = std::max<qsizetype>(0, qsizetype(row - oldRows.begin()) - 2);
        const std::size_t rowsBefore = oldRows.size();
        BreakRows(shape, line, fromRow, offset + added, added - removed);
        if ((shape.more ? shape.more->rows.size() : 1) != rowsBefore)
            CountRows();
        return true;
    }
    if (!shape.more || length <= LONG_LINE / 2)
        return false;
    // Only the piece the edit is in is measured again.
    std::vector<LinePiece>& pieces = shape.more->pieces;
    qsizetype pieceStart = 0;
    std::size_t index = 0;
    while (index + 1 < pieces.size() && pieceStart + pieces[index].length <= offset) {
        pieceStart += pieces[index].length;
        ++index;
    }
    if (offset + removed > pieceStart + pieces[index].length)
        return false;
    LinePiece& piece = pieces[index];
    piece = MeasurePiece(lineStart + pieceStart,
                         lineStart + pieceStart + piece.length + added - removed);
    if (piece.length > 4 * PIECE || piece.length == 0)
        return false;
    // What was typed may need another font, and the line another height; what was taken out
    // leaves the line as high as it was, until it is shaped anew.
    if (added > 0 && IsOutsideFont(lineStart + offset, lineStart + offset + added, nullptr))
        shape.more->height = 0;
    const bool wasWidest = shape.width >= m_widest;
    const double before = shape.width;
    shape.width = PiecesWidth(pieces);
    if (wasWidest && shape.width < before) {
        m_widest = 0;
        for (const LineShape& other : m_lines)
            m_widest = std::max(m_widest, other.width);
    } else {
        m_widest = std::max(m_widest, shape.width);
    }
    return true;
}

void TextView::CountRows() {
    m_rowsBefore.clear();
    if (!m_wrap)
        return;
    m_rowsBefore.reserve(m_lines.size() + 1);
    qsizetype rows = 0;
    for (const LineShape& shape : m_lines) {
        m_rowsBefore.push_back(rows);
        rows += shape.more ? qsizetype(shape.more->rows.size()) : 1;
    }
    m_rowsBefore.push_back(rows);
}

qsizetype TextView::RowCount() const {
    EnsureLayout();
    return m_wrap ? m_rowsBefore.back() : m_store.LineCount();
}

TextView::Row TextView::RowAt(qsizetype row) const {
    EnsureLayout();
    row = std::clamp<qsizetype>(row, 0, RowCount() - 1);
    Row r;
    if (!m_wrap) {
        r.line = row;
        r.start = m_store.LineStart(row);
        r.end = m_store.LineEnd(row);
        return r;
    }
    r.line = qsizetype(std::upper_bound(m_rowsBefore.begin(), m_rowsBefore.end(), row) -
                       m_rowsBefore.begin()) -
             1;
    const qsizetype lineStart = m_store.LineStart(r.line);
    r.start = lineStart;
    r.end = m_store.LineEnd(r.line);
    const LineShape& shape = m_lines[std::size_t(r.line)];
    if (shape.more) {
        const std::size_t sub = std::size_t(row - m_rowsBefore[std::size_t(r.line)]);
        r.start = lineStart + shape.more->rows[sub];
        if (sub + 1 < shape.more->rows.size())
            r.end = lineStart + shape.more->rows[sub + 1];
    }
    return r;
}

qsizetype TextView::RowOf(qsizetype position) const {
    EnsureLayout();
    const qsizetype line = m_store.LineOf(position);
    if (!m_wrap)
        return line;
    const LineShape& shape = m_lines[std::size_t(line)];
    qsizetype sub = 0;
    if (shape.more) {
        const std::vector<qsizetype>& rows = shape.more->rows;
        sub = qsizetype(
                  std::upper_bound(rows.begin(), rows.end(), position - m_store.LineStart(line)) -
                  rows.begin()) -
              1;
    }
    return m_rowsBefore[std::size_t(line)] + sub;
}

int TextView::RowHeight() const {
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

int TextView::TopRow() const {
    return verticalScrollBar()->value();
}

// ---- Rows of their own height
//
// A row is as high as the font's rows, unless its text holds a character the font has no
// glyph for, which Qt draws from another font (CJK, emoji, scripts the font lacks): that row
// is laid out and is as high as QTextLayout finds it. So only rows that need it are measured,
// and only when they are in view; the scroll bar counts rows, and where a row stands in the
// view follows from the heights of the rows above it there.

int TextView::HeightOf(qsizetype row) const {
    EnsureLayout();
    row = std::clamp<qsizetype>(row, 0, RowCount() - 1);
    if (const auto known = m_heights.find(row); known != m_heights.end())
        return known->second;
    const Row r = RowAt(row);
    int height = RowHeight();
    const LineShape& shape = m_lines[std::size_t(r.line)];
    const bool preedit = !m_preedit.isEmpty() && RowOf(m_caret) == row;
    if (!m_wrap && shape.more) {
        // A long line, of which only the part in view is laid out: the characters it holds
        // outside the font, once each, laid out once.
        if (shape.more->height == 0) {
            QString outside;
            IsOutsideFont(r.start, r.end, &outside);
            QTextLayout layout(outside, font());
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid())
                line.setLineWidth(1e7);
            layout.endLayout();
            shape.more->height = HeightOf(layout);
            shape.more->ascent =
                std::max(QFontMetricsF(font()).ascent(), line.isValid() ? line.ascent() : 0.0);
        }
        height = shape.more->height;
        // A composition in it that needs another font too.
        if (preedit && IsOutsideFont(m_preedit, nullptr))
            height = std::max(height, HeightOf(*ShapeRow(r, true).layout));
    } else if (IsOutsideFont(r.start, r.end, nullptr) ||
               (preedit && IsOutsideFont(m_preedit, nullptr))) {
        height = HeightOf(*ShapeRow(r, true).layout);
    }
    // Rows in view are asked for again and again; the text and its rows change seldom.
    if (m_heights.size() > 4096)
        m_heights.clear();
    m_heights.emplace(row, height);
    return height;
}

// A row laid out as text with other fonts than the box's: the font's height, and room for
// what the other fonts reach above and below its own ascent and descent.
int TextView::HeightOf(const QTextLayout& layout) const {
    const QTextLine line = layout.lineAt(0);
    if (!line.isValid())
        return RowHeight();
    const QFontMetricsF metrics(font());
    const double extra = std::max(0.0, line.ascent() - metrics.ascent()) +
                         std::max(0.0, line.descent() - metrics.descent());
    return RowHeight() + int(std::ceil(extra - 1.0 / 64));
}

namespace {

// Whether the eight bytes from bytes on are all printable ASCII (0x20 to 0x7E).
bool IsPrintableAscii(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGH = 0x8080808080808080;
    // A byte with its top bit set, one below 0x20, or 0x7F (which XOR 0x7F makes 0, below 1).
    const std::uint64_t above = word & HIGH;
    const std::uint64_t below = (word - 0x20 * ONES) & ~word & HIGH;
    const std::uint64_t flipped = word ^ (0x7F * ONES);
    const std::uint64_t del = (flipped - ONES) & ~flipped & HIGH;
    return (above | below | del) == 0;
}

} // namespace

// How far below the row's top the part of a long line in view is drawn: its baseline where
// the line's tallest characters put it, wherever the view is across the line.
double TextView::BaselineDrop(const Row& row, const Shaped& shaped) const {
    const LineShape& shape = m_lines[std::size_t(row.line)];
    const QTextLine line = shaped.layout->lineAt(0);
    if (m_wrap || !shape.more || shape.more->height == 0 || !line.isValid())
        return 0;
    return std::max(0.0, shape.more->ascent - line.ascent());
}

// Whether the text from start to end holds a character the box's font has no glyph for; with
// outside, each of them once. As drawn: a byte that is not UTF-8, a lone CR or LF and the
// line and paragraph separators as the replacement character; tabs are no glyph.
bool TextView::IsOutsideFont(qsizetype start, qsizetype end, QString* outside) const {
    bool found = false;
    std::vector<bool> seen;
    auto take = [&](char32_t code) {
        found = true;
        if (!outside)
            return;
        if (seen.empty())
            seen.assign(0x110000, false);
        if (seen[code])
            return;
        seen[code] = true;
        *outside += QString::fromUcs4(&code, 1);
    };
    while (start < end && !(found && !outside)) {
        const layer::TextStore::Run run = m_store.Contiguous(start, end - start);
        if (run.narrow) {
            for (qsizetype i = 0; i < run.length; ++i) {
                // Printable ASCII, most of most texts, is passed eight bytes at a time.
                while (i + 8 <= run.length && IsPrintableAscii(run.narrow + i))
                    i += 8;
                if (i >= run.length)
                    break;
                const unsigned char c = run.narrow[i];
                if ((c < 0x20 || c > 0x7E) && c != '\t' &&
                    IsOutsideFont(layer::TextStore::Unit(c).unicode())) {
                    take(DrawnAs(layer::TextStore::Unit(c).unicode()));
                    if (!outside)
                        return true;
                }
            }
        } else {
            for (qsizetype i = 0; i < run.length; ++i) {
                const char16_t c = run.wide[i];
                if (c >= 0x20 && c <= 0x7E)
                    continue;
                char32_t code = c;
                const qsizetype at = start + i;
                if (QChar::isHighSurrogate(c) && at + 1 < end &&
                    m_store.At(at + 1).isLowSurrogate()) {
                    code = QChar::surrogateToUcs4(c, m_store.At(at + 1).unicode());
                    if (i + 1 < run.length)
                        ++i;
                    else
                        ++start; // the second half is past this run
                } else if (QChar::isLowSurrogate(c) && at > 0 &&
                           m_store.At(at - 1).isHighSurrogate()) {
                    continue; // the second half of a pair that began in the run before
                }
                if (c != u'\t' && IsOutsideFont(DrawnAs(code))) {
                    take(DrawnAs(code));
                    if (!outside)
                        return true;
                }
            }
        }
        start += run.length;
    }
    return found;
}

bool TextView::IsOutsideFont(const QString& text, QString* outside) const {
    bool found = false;
    for (const char32_t code : text.toUcs4()) {
        if (code != u'\t' && IsOutsideFont(DrawnAs(code))) {
            found = true;
            if (!outside)
                return true;
            *outside += QString::fromUcs4(&code, 1);
        }
    }
    return found;
}

char32_t TextView::DrawnAs(char32_t code) {
    const bool separator = code == QChar::LineSeparator || code == QChar::ParagraphSeparator;
    return QChar::isSurrogate(code) || separator ? char32_t(QChar::ReplacementCharacter) : code;
}

bool TextView::IsOutsideFont(char32_t code) const {
    code = DrawnAs(code);
    if (code >= 0x20 && code <= 0x7E)
        return false;
    if (!m_primaryFont.isValid())
        m_primaryFont = QRawFont::fromFont(font());
    if (code < 0x10000) {
        std::uint8_t& known = m_outsideFont[code];
        if (known == 0)
            known = m_primaryFont.supportsCharacter(code) ? 1 : 2;
        return known == 2;
    }
    const auto known = m_outsideFontAbove.find(code);
    if (known != m_outsideFontAbove.end())
        return known->second;
    const bool outside = !m_primaryFont.supportsCharacter(code);
    m_outsideFontAbove.emplace(code, outside);
    return outside;
}

// Where a row's top is in the view: the rows from the top row down, each as high as it is; a
// row above the view counts back from it. Exact for the rows in view and near it; further
// off, rows count the font's height.
int TextView::RowY(qsizetype row) const {
    const qsizetype top = TopRow();
    const int reach = viewport()->height() + 4 * RowHeight();
    int y = MARGIN / 2;
    if (row >= top) {
        for (qsizetype r = top; r < row; ++r) {
            if (y > reach)
                return y + int(row - r) * RowHeight();
            y += HeightOf(r);
        }
        return y;
    }
    for (qsizetype r = top - 1; r >= row; --r) {
        if (y < -reach)
            return y - int(r - row + 1) * RowHeight();
        y -= HeightOf(r);
    }
    return y;
}

// The row at a height of the view (the first or the last when beyond the text).
qsizetype TextView::RowAtY(int y) const {
    const qsizetype last = RowCount() - 1;
    qsizetype row = TopRow();
    int top = MARGIN / 2;
    const int reach = viewport()->height() + 4 * RowHeight();
    if (y < top) {
        while (row > 0 && y < top) {
            if (top < -reach)
                return std::max<qsizetype>(0, row - (top - y) / RowHeight() - 1);
            --row;
            top -= HeightOf(row);
        }
        return row;
    }
    while (row < last) {
        if (top > reach)
            return std::min(last, row + (y - top) / RowHeight());
        const int bottom = top + HeightOf(row);
        if (y < bottom)
            break;
        top = bottom;
        ++row;
    }
    return row;
}

// How many rows from top on are in view whole (at least one).
int TextView::RowsInView(qsizetype top) const {
    const int room = viewport()->height() - MARGIN;
    int used = 0;
    int rows = 0;
    for (qsizetype row = top; row < RowCount(); ++row) {
        used += HeightOf(row);
        if (used > room)
            break;
        ++rows;
    }
    return std::max(1, rows);
}

// How many rows up to last, counted back from it, are in view whole together (at least one).
int TextView::RowsInViewEndingAt(qsizetype last) const {
    const int room = viewport()->height() - MARGIN;
    int used = 0;
    int rows = 0;
    for (qsizetype row = last; row >= 0; --row) {
        used += HeightOf(row);
        if (used > room)
            break;
        ++rows;
    }
    return std::max(1, rows);
}

void TextView::UpdateScrollBars() {
    if (m_layoutDirty)
        return;
    QScrollBar* vertical = verticalScrollBar();
    // The view scrolls until the last row is in view whole.
    const qsizetype rows = RowCount();
    vertical->setRange(0, int(std::max<qsizetype>(0, rows - RowsInViewEndingAt(rows - 1))));
    vertical->setPageStep(RowsInView(TopRow()));
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int contentWidth = m_wrap ? 0 : int(std::ceil(m_widest)) + 2 * MARGIN + 1;
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth()));
}

// ---- Laying out a row

TextView::Shaped TextView::ShapeRow(const Row& row, bool withPreedit) const {
    EnsureLayout();
    Shaped shaped;
    shaped.textStart = row.start;
    shaped.textEnd = row.end;
    const LineShape& shape = m_lines[std::size_t(row.line)];
    if (!m_wrap && shape.more) {
        // Of a long line only what is in view, from the start of the piece it begins in,
        // and from a character the caret may stop before.
        const double left = horizontalScrollBar()->value() - SLICE_SLACK;
        const double right = left + viewport()->width() + 2 * SLICE_SLACK;
        qsizetype position = row.start;
        double x = 0;
        for (const LinePiece& piece : shape.more->pieces) {
            const double pieceEnd = PieceEnd(piece, x);
            if (pieceEnd > left)
                break;
            x = pieceEnd;
            position += piece.length;
        }
        while (position < row.end && x < left) {
            const qsizetype next = NextCharacter(position);
            const double width = WidthOf(position, next, x);
            if (x + width > left)
                break;
            x += width;
            position = next;
        }
        qsizetype end = position;
        double endX = x;
        while (end < row.end && endX < right) {
            const qsizetype next = NextCharacter(end);
            endX += WidthOf(end, next, endX);
            end = next;
        }
        while (end < row.end && IsInsideCluster(end))
            ++end;
        shaped.textStart = position;
        shaped.textEnd = end;
        shaped.x = x;
    }
    QString text = ForDisplay(m_store.Slice(shaped.textStart, shaped.textEnd - shaped.textStart));
    if (withPreedit && !m_preedit.isEmpty() && m_caret >= shaped.textStart &&
        m_caret <= shaped.textEnd && RowOf(m_caret) == RowOf(row.start)) {
        shaped.preeditAt = int(m_caret - shaped.textStart);
        text.insert(shaped.preeditAt, m_preedit);
    }
    shaped.layout = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_tabWidth);
    if (shaped.x > 0) {
        // A part of a long line: its tabs stop where the whole line's do, counted from where
        // the part starts.
        QList<QTextOption::Tab> stops;
        const double width = WidthOf(shaped.textStart, shaped.textEnd, shaped.x);
        for (double stop = m_tabWidth - std::fmod(shaped.x, m_tabWidth); stop <= width + m_tabWidth;
             stop += m_tabWidth)
            stops.append(QTextOption::Tab(stop, QTextOption::LeftTab));
        option.setTabs(stops);
    }
    option.setTextDirection(Qt::LeftToRight);
    shaped.layout->setTextOption(option);
    shaped.layout->setCacheEnabled(true);
    if (shaped.preeditAt >= 0) {
        QTextLayout::FormatRange underline;
        underline.start = shaped.preeditAt;
        underline.length = int(m_preedit.size());
        underline.format.setFontUnderline(true);
        shaped.layout->setFormats({underline});
    }
    shaped.layout->beginLayout();
    QTextLine line = shaped.layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
    }
    shaped.layout->endLayout();
    return shaped;
}

double TextView::RowX(const Row& row, qsizetype position) const {
    const Shaped shaped = ShapeRow(row, false);
    const QTextLine line = shaped.layout->lineAt(0);
    if (position >= shaped.textStart && position <= shaped.textEnd && line.isValid())
        return shaped.x + line.cursorToX(int(position - shaped.textStart));
    // Outside the part laid out (in a long line): measured.
    return LineX(row.line, position);
}

double TextView::LineX(qsizetype line, qsizetype position) const {
    const LineShape& shape = m_lines[std::size_t(line)];
    qsizetype from = m_store.LineStart(line);
    double x = 0;
    if (shape.more) {
        for (const LinePiece& piece : shape.more->pieces) {
            if (from + piece.length > position)
                break;
            x = PieceEnd(piece, x);
            from += piece.length;
        }
    }
    return x + WidthOf(from, position, x);
}

qsizetype TextView::RowPositionAt(const Row& row, double x) const {
    const Shaped shaped = ShapeRow(row, false);
    const QTextLine line = shaped.layout->lineAt(0);
    if (!line.isValid())
        return row.start;
    qsizetype position = shaped.textStart + line.xToCursor(x - shaped.x);
    // A wrapped row ends before the next row's first character, not after it.
    if (m_wrap && position == row.end && row.end < m_store.LineEnd(row.line))
        position = PreviousCharacter(row.end);
    return std::clamp(position, row.start, row.end);
}

QRect TextView::CaretRect() const {
    const qsizetype row = RowOf(m_caret);
    const Row r = RowAt(row);
    const int x = int(std::lround(RowX(r, m_caret))) + MARGIN - horizontalScrollBar()->value();
    return QRect(x, RowY(row), 1, HeightOf(row));
}

qsizetype TextView::PositionAt(QPoint point) const {
    const qsizetype row = RowAtY(point.y());
    if (point.y() < MARGIN / 2 && TopRow() > 0)
        return RowPositionAt(RowAt(TopRow() - 1),
                             point.x() - MARGIN + horizontalScrollBar()->value());
    return RowPositionAt(RowAt(row), point.x() - MARGIN + horizontalScrollBar()->value());
}

// ---- Drawing

void TextView::paintEvent(QPaintEvent* event) {
    EnsureLayout();
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int scrollX = horizontalScrollBar()->value();
    const qsizetype caretRow = RowOf(m_caret);
    const QPalette& colors = palette();
    painter.setPen(colors.color(QPalette::Text));
    int y = MARGIN / 2;
    for (qsizetype row = TopRow(); row < RowCount(); y += HeightOf(row), ++row) {
        if (y > area.bottom())
            break;
        if (y + HeightOf(row) <= area.top())
            continue;
        const Row r = RowAt(row);
        const Shaped shaped = ShapeRow(r, true);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(SelectionStart(), shaped.textStart);
        const qsizetype to = std::min(SelectionEnd(), shaped.textEnd);
        if (HasSelection() && from < to) {
            QTextLayout::FormatRange selected;
            selected.start = int(from - shaped.textStart);
            selected.length = int(to - from);
            if (shaped.preeditAt >= 0 && selected.start >= shaped.preeditAt)
                selected.start += int(m_preedit.size());
            selected.format.setBackground(colors.brush(QPalette::Highlight));
            selected.format.setForeground(colors.brush(QPalette::HighlightedText));
            selections.append(selected);
        }
        const QPointF origin(MARGIN + shaped.x - scrollX, y + BaselineDrop(r, shaped));
        shaped.layout->draw(&painter, origin, selections);
        if (row == caretRow && m_caretShown && hasFocus() && isEnabled()) {
            int offset = int(m_caret - shaped.textStart);
            if (shaped.preeditAt >= 0)
                offset += m_preeditCaret;
            shaped.layout->drawCursor(&painter, origin, offset, 1);
        }
        // Where a drag would drop its text, whatever has the focus.
        if (m_dropMark >= shaped.textStart && m_dropMark <= shaped.textEnd &&
            RowOf(m_dropMark) == row) {
            int offset = int(m_dropMark - shaped.textStart);
            if (shaped.preeditAt >= 0 && offset > shaped.preeditAt)
                offset += int(m_preedit.size());
            shaped.layout->drawCursor(&painter, origin, offset, 1);
        }
    }
    // Seen as asked: from now on the view is the user's.
    m_wantedView.top = -1;
}

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_wrap)
        Relayout();
    else
        UpdateScrollBars();
}

void TextView::scrollContentsBy(int, int) {
    if (!m_layoutDirty)
        verticalScrollBar()->setPageStep(RowsInView(TopRow()));
    viewport()->update();
}

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Relayout();
    else if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        viewport()->update();
}

// ---- The caret

void TextView::CaretChanged() {
    m_wantedView.top = -1;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, int(m_caret));
        QAccessible::updateAccessibility(&moved);
        if (HasSelection()) {
            QAccessibleTextSelectionEvent selected(this, int(SelectionStart()),
                                                   int(SelectionEnd()));
            QAccessible::updateAccessibility(&selected);
        }
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TextView::EnsureCaretVisible() {
    if (m_layoutDirty) {
        m_caretPending = true;
        return;
    }
    const qsizetype row = RowOf(m_caret);
    QScrollBar* vertical = verticalScrollBar();
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + RowsInView(vertical->value()))
        vertical->setValue(int(row - RowsInViewEndingAt(row) + 1));
    if (m_wrap)
        return;
    const Row r = RowAt(row);
    const int x = int(std::lround(RowX(r, m_caret)));
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * MARGIN;
    // The view jumps by a quarter of its width, as an edit box scrolls sideways.
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width + width / 4);
}

EditPlace TextView::Place() const {
    EditPlace place;
    place.anchor = int(m_anchor);
    place.caret = int(m_caret);
    place.length = int(m_store.Size());
    place.lines = int(m_store.LineCount());
    if (m_wantedView.top >= 0) {
        place.topCharacter = int(m_wantedView.top);
        place.scrolledX = m_wantedView.x;
    } else if (!m_layoutDirty) {
        // Not laid out since the text was set: then it shows where the caret is anyway.
        place.topCharacter = int(RowStart(TopRow()));
        place.scrolledX = horizontalScrollBar()->value();
    }
    return place;
}

void TextView::GoTo(const EditPlace& place) {
    if (place.length != m_store.Size() || place.lines != m_store.LineCount())
        return;
    SetSelection(place.anchor, place.caret);
    if (place.topCharacter < 0)
        return;
    m_wantedView.top = std::min<qsizetype>(place.topCharacter, m_store.Size());
    m_wantedView.x = place.scrolledX;
    if (!m_layoutDirty)
        ShowWantedView();
}

void TextView::ShowWantedView() {
    verticalScrollBar()->setValue(int(RowOf(m_wantedView.top)));
    horizontalScrollBar()->setValue(m_wantedView.x);
}

void TextView::RestartBlink() {
    m_caretShown = true;
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (interval > 0 && hasFocus())
        m_blink.start(interval, this);
    else
        m_blink.stop();
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_autoScroll.timerId()) {
        AutoScroll();
        return;
    }
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    viewport()->update(CaretRect().adjusted(-2, 0, 2, 0));
}

void TextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

// A place the caret never stops at: inside a character as people see one (a grapheme: a letter
// and its marks, an emoji sequence, a flag, a Hangul syllable of jamo), by Qt's grapheme
// boundaries. Most neighbours are told apart at a glance; the rules run only where they
// decide, on a stretch that starts where a character surely starts. A line break is a
// character of its own, and so is a byte that is not UTF-8 (a lone second half).
bool TextView::IsInsideCluster(qsizetype position) const {
    if (position <= 0 || position >= m_store.Size())
        return false;
    switch (Neighbours(position)) {
    case Between::Apart:
        return false;
    case Between::Together:
        return true;
    case Between::Unsure:
        break;
    }
    // Far enough back for any sequence people write; a run of regional indicators is taken
    // whole, since they pair from its start.
    constexpr qsizetype LOOKBACK = 128;
    const qsizetype line = m_store.LineOf(position);
    const qsizetype lineStart = m_store.LineStart(line);
    qsizetype from = position - 1;
    while (from > lineStart && position - from < LOOKBACK && Neighbours(from) != Between::Apart)
        --from;
    if (from > lineStart && m_store.At(from).isLowSurrogate() &&
        m_store.At(from - 1).isHighSurrogate())
        --from;
    auto isRegionalIndicator = [this, lineStart](qsizetype at) {
        return at >= lineStart && m_store.At(at) == QChar(0xD83C) &&
               m_store.At(at + 1).unicode() >= 0xDDE6 && m_store.At(at + 1).unicode() <= 0xDDFF;
    };
    while (isRegionalIndicator(from - 2))
        from -= 2;
    const qsizetype to = std::min(m_store.LineEnd(line), position + 2);
    const QString text = m_store.Slice(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(position - from));
    return !finder.isAtBoundary();
}

// Whether a character starts between the unit before position and the one at it, as far as
// the two units alone tell: apart around a line break and between most letters, signs and
// spaces; together in a pair; otherwise the grapheme rules decide (a mark, a joiner or a
// variation selector after, a joiner or a prepended sign before, Hangul jamo, and characters
// beyond U+FFFF, which may be emoji, modifiers or regional indicators).
TextView::Between TextView::Neighbours(qsizetype position) const {
    QChar before = m_store.At(position - 1);
    QChar after = m_store.At(position);
    if (IsLineBreak(before) || IsLineBreak(after))
        return Between::Apart;
    const bool beforePaired =
        before.isLowSurrogate() && position > 1 && m_store.At(position - 2).isHighSurrogate();
    if (after.isLowSurrogate()) {
        if (before.isHighSurrogate())
            return Between::Together;
        // A byte that is not UTF-8, or a lone CR or LF: a character as the replacement
        // character it is drawn as.
        after = QChar::ReplacementCharacter;
    }
    if (before.isLowSurrogate() && !beforePaired)
        before = QChar::ReplacementCharacter;
    if (before.isSurrogate() || after.isSurrogate())
        return Between::Unsure;
    auto isJamo = [](char16_t c) {
        return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) ||
               (c >= 0xD7B0 && c <= 0xD7FF);
    };
    const char16_t b = before.unicode();
    const char16_t a = after.unicode();
    if (b < 0x300 && a < 0x300)
        return Between::Apart;
    // What joins the character before: marks, joiners, the halfwidth kana voicing marks, the
    // two vowel signs that are letters.
    const bool joinsBefore = after.isMark() || a == 0x200C || a == 0x200D || a == 0xFF9E ||
                             a == 0xFF9F || a == 0x0E33 || a == 0x0EB3 || isJamo(a);
    // What takes the character after it: a joiner, a mark (a virama links consonants), the
    // prepended signs of Arabic, Syriac and Malayalam.
    const bool joinsAfter = before.isMark() || b == 0x200D || isJamo(b) ||
                            (b >= 0x0600 && b <= 0x0605) || b == 0x06DD || b == 0x070F ||
                            b == 0x0890 || b == 0x0891 || b == 0x08E2 || b == 0x0D4E;
    return joinsBefore || joinsAfter ? Between::Unsure : Between::Apart;
}

qsizetype TextView::NextCharacter(qsizetype position) const {
    if (position >= m_store.Size())
        return m_store.Size();
    ++position;
    while (position < m_store.Size() && IsInsideCluster(position))
        ++position;
    return position;
}

qsizetype TextView::PreviousCharacter(qsizetype position) const {
    if (position <= 0)
        return 0;
    --position;
    while (position > 0 && IsInsideCluster(position))
        --position;
    return position;
}

// Backspace takes the last code point of the character before the caret, so that a mark typed
// wrong goes alone and a jamo or a vowel sign is taken back one at a time; an emoji sequence
// (joined, with a skin tone or a variation selector, a flag, a keycap) goes whole, since
// its parts mean nothing apart.
qsizetype TextView::BackspaceStart(qsizetype position) const {
    const qsizetype start = PreviousCharacter(position);
    if (IsEmojiSequence(start, position))
        return start;
    qsizetype from = position - 1;
    if (from > start && m_store.At(from).isLowSurrogate() && m_store.At(from - 1).isHighSurrogate())
        --from;
    return std::max(from, start);
}

bool TextView::IsEmojiSequence(qsizetype start, qsizetype end) const {
    if (end - start < 2)
        return false;
    const QString text = m_store.Slice(start, end - start);
    const QList<uint> codes = text.toUcs4();
    if (codes.size() < 2)
        return false;
    bool joined = false;
    for (const uint code : codes) {
        const bool skinTone = code >= 0x1F3FB && code <= 0x1F3FF;
        const bool tag = code >= 0xE0020 && code <= 0xE007F;
        const bool regionalIndicator = code >= 0x1F1E6 && code <= 0x1F1FF;
        if (code == 0xFE0F || code == 0x20E3 || skinTone || tag || regionalIndicator)
            return true;
        joined = joined || code == 0x200D;
    }
    // Joiners join Indic letters too; a joined sequence is an emoji one when it starts with a
    // symbol.
    return joined && QChar::category(char32_t(codes.front())) == QChar::Symbol_Other;
}

qsizetype TextView::WordStart(qsizetype position) const {
    while (position > 0 && IsWordCharacter(m_store.At(position - 1)))
        --position;
    return position;
}

qsizetype TextView::WordEnd(qsizetype position) const {
    while (position < m_store.Size() && IsWordCharacter(m_store.At(position)))
        ++position;
    return position;
}

// Ctrl+Right: past the rest of this word and the spaces after it, as an edit box moves.
qsizetype TextView::NextWord(qsizetype position) const {
    const qsizetype size = m_store.Size();
    if (position >= size)
        return size;
    const QChar c = m_store.At(position);
    if (IsLineBreak(c))
        return position + 1;
    if (IsWordCharacter(c))
        position = WordEnd(position);
    else if (!c.isSpace())
        position = NextCharacter(position);
    while (position < size && m_store.At(position).isSpace() && !IsLineBreak(m_store.At(position)))
        ++position;
    // A word may end in a mark that belongs to a sign (an emoji's variation selector).
    while (IsInsideCluster(position))
        ++position;
    return position;
}

qsizetype TextView::PreviousWord(qsizetype position) const {
    if (position <= 0)
        return 0;
    if (IsLineBreak(m_store.At(position - 1)))
        return position - 1;
    while (position > 0 && m_store.At(position - 1).isSpace() &&
           !IsLineBreak(m_store.At(position - 1)))
        --position;
    if (position > 0 && IsWordCharacter(m_store.At(position - 1))) {
        position = WordStart(position);
        while (IsInsideCluster(position))
            --position;
        return position;
    }
    return PreviousCharacter(position);
}

void TextView::MoveCaret(qsizetype position, bool select) {
    m_caret = std::clamp<qsizetype>(position, 0, m_store.Size());
    if (!select)
        m_anchor = m_caret;
    CaretChanged();
}

void TextView::MoveCaretByKey(QKeyEvent* event, bool select, bool& handled) {
    handled = true;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int visible = RowsInView(TopRow());
    auto vertical = [&](qsizetype rows) {
        const qsizetype row = RowOf(m_caret);
        if (m_wantedX < 0)
            m_wantedX = RowX(RowAt(row), m_caret);
        const double wanted = m_wantedX;
        const qsizetype target = std::clamp<qsizetype>(row + rows, 0, RowCount() - 1);
        qsizetype position = RowPositionAt(RowAt(target), wanted);
        if (target == row && rows > 0)
            position = m_store.Size();
        else if (target == row && rows < 0)
            position = 0;
        if (rows >= visible || rows <= -visible)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(rows));
        MoveCaret(position, select);
        m_wantedX = wanted;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        if (HasSelection() && !select)
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(control ? PreviousWord(m_caret) : PreviousCharacter(m_caret), select);
        break;
    case Qt::Key_Right:
        if (HasSelection() && !select)
            MoveCaret(SelectionEnd(), false);
        else
            MoveCaret(control ? NextWord(m_caret) : NextCharacter(m_caret), select);
        break;
    case Qt::Key_Up:
        vertical(-1);
        break;
    case Qt::Key_Down:
        vertical(1);
        break;
    case Qt::Key_PageUp:
        vertical(-visible);
        break;
    case Qt::Key_PageDown:
        vertical(visible);
        break;
    case Qt::Key_Home:
        MoveCaret(control ? 0 : RowAt(RowOf(m_caret)).start, select);
        break;
    case Qt::Key_End: {
        if (control) {
            MoveCaret(m_store.Size(), select);
            break;
        }
        const Row r = RowAt(RowOf(m_caret));
        // The end of a wrapped row is before the next row's first character.
        qsizetype end = r.end;
        if (m_wrap && r.end < m_store.LineEnd(r.line))
            end = PreviousCharacter(r.end);
        MoveCaret(end, select);
        break;
    }
    default:
        handled = false;
    }
}

// ---- Keyboard, mouse, menu, drop, input methods

bool TextView::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Tab types a tab here; only Ctrl+Tab leaves the box.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The editing keys are the box's, not a shortcut's.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() &
                            ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier)) == 0;
        const int k = key->key();
        const bool moving = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up ||
                            k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End ||
                            k == Qt::Key_Delete || k == Qt::Key_Backspace;
        const bool editing = key == QKeySequence::Copy || key == QKeySequence::Cut ||
                             key == QKeySequence::Paste || key == QKeySequence::Undo ||
                             IsRedoKey(*key) || key == QKeySequence::SelectAll ||
                             TypesItsText(*key) || (plain && moving);
        if (editing) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    // The Menu key and Shift+F10 open the box's own menu, at the caret.
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        ShowMenu(viewport()->mapToGlobal(CaretRect().bottomLeft()));
        event->accept();
        return;
    }
    bool handled = false;
    MoveCaretByKey(event, shift, handled);
    if (handled) {
        if (shift)
            OfferSelection();
        event->accept();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event == QKeySequence::Copy || (control && event->key() == Qt::Key_Insert)) {
        Copy();
    } else if (event == QKeySequence::Cut || (shift && event->key() == Qt::Key_Delete)) {
        Cut();
    } else if (event == QKeySequence::Paste || (shift && event->key() == Qt::Key_Insert)) {
        Paste();
    } else if (IsRedoKey(*event)) {
        Redo();
    } else if (event == QKeySequence::Undo) {
        Undo();
    } else if (m_readOnly) {
        event->ignore();
        return;
    } else if (event->key() == Qt::Key_Backspace) {
        if (HasSelection())
            Delete();
        else if (m_caret > 0)
            DeleteByKey(control ? PreviousWord(m_caret) : BackspaceStart(m_caret), m_caret,
                        control);
    } else if (event->key() == Qt::Key_Delete) {
        if (HasSelection())
            Delete();
        else if (m_caret < m_store.Size())
            DeleteByKey(m_caret, control ? NextWord(m_caret) : NextCharacter(m_caret), control);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shift+Enter too breaks the line.
        ReplaceSelection(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Tab && !control) {
        ReplaceSelection(QStringLiteral("\t"));
    } else if (TypesItsText(*event)) {
        ReplaceSelection(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void TextView::mousePressEvent(QMouseEvent* event) {
    // The middle button pastes on release, as text boxes do.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A third click where the double click was selects the line, and a drag from it goes by
    // lines.
    const bool third = m_tripleClick.isActive() && (point - m_doubleClickAt).manhattanLength() <
                                                       QApplication::startDragDistance();
    m_tripleClick.stop();
    if (third) {
        m_pointer = point;
        SelectFrom(PositionAt(point), SelectBy::Line);
        return;
    }
    m_selectBy = SelectBy::Character;
    // A press on the selection may start dragging it; without a drag, the caret goes where
    // the button is released.
    m_drag.pressed = !shift && IsOnSelection(point);
    if (m_drag.pressed) {
        m_drag.from = point;
        return;
    }
    MoveCaret(PositionAt(point), shift);
    m_selecting = true;
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (m_drag.pressed) {
        if ((point - m_drag.from).manhattanLength() >= QApplication::startDragDistance()) {
            m_drag.pressed = false;
            DragSelection();
        }
        return;
    }
    if (!m_selecting)
        return;
    // Past an edge the view scrolls on by itself, at a pace the distance sets, while the
    // pointer stays there; the selection reaches as far as the view shows.
    m_pointer = point;
    ExtendSelection(InsideView(point));
    if (viewport()->rect().contains(point))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(AUTO_SCROLL_MS, this);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (std::exchange(m_drag.pressed, false))
            MoveCaret(PositionAt(event->position().toPoint()), false);
        // A selection made with the mouse is offered once, on release.
        if (std::exchange(m_selecting, false))
            OfferSelection();
        m_autoScroll.stop();
    } else if (event->button() == Qt::MiddleButton) {
        PastePrimaryAt(event->position().toPoint());
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// ---- The primary selection

void TextView::SelectAll() {
    SetSelection(0, m_store.Size());
    OfferSelection();
}

void TextView::OfferSelection() {
    // A secret never goes where any program may read it without asking, as clipboard managers
    // read the primary selection.
    if (!HasSelection() || m_secretText)
        return;
    layer::clipboard::Backend& clipboard = layer::clipboard::DesktopClipboard();
    if (!clipboard.HasPrimarySelection())
        return;
    if (std::size_t(SelectionEnd() - SelectionStart()) >= layer::LONG_TEXT)
        layer::ShowBusyCursor();
    clipboard.OfferPrimary(
        layer::SharedTextCopy(m_store.Bytes(SelectionStart(), SelectionEnd(), "\n")));
}

void TextView::PastePrimaryAt(QPoint point) {
    layer::clipboard::Backend& clipboard = layer::clipboard::DesktopClipboard();
    if (m_readOnly || !clipboard.HasPrimarySelection())
        return;
    // The caret goes there at once; the text follows once its owner has sent it, unless the
    // text changed meanwhile or another middle click came.
    const qsizetype position = PositionAt(point);
    MoveCaret(position, false);
    const std::uint64_t paste = ++m_primaryPastes;
    const std::uint64_t changes = m_changes;
    const QPointer<TextView> self(this);
    clipboard.ReadPrimary([self, paste, changes, position](const std::string& text) {
        if (!self || self->m_primaryPastes != paste || self->m_changes != changes ||
            self->m_readOnly || text.empty())
            return;
        QString pasted = ToQt(text);
        FromClipboardText(pasted);
        self->Replace(position, position, std::move(pasted));
    });
}

// ---- Selecting by words and lines, and scrolling at the edges

void TextView::SelectFrom(qsizetype position, SelectBy unit) {
    m_selectBy = unit;
    const auto [start, end] = UnitAround(position);
    m_selectedUnit = {start, end};
    SetSelection(start, end);
    m_selecting = true;
}

std::pair<qsizetype, qsizetype> TextView::UnitAround(qsizetype position) const {
    if (m_selectBy == SelectBy::Line) {
        // The line with its line break, as text boxes select it.
        const qsizetype line = m_store.LineOf(position);
        const qsizetype end =
            line + 1 < m_store.LineCount() ? m_store.LineStart(line + 1) : m_store.Size();
        return {m_store.LineStart(line), end};
    }
    if (m_selectBy == SelectBy::Word) {
        const qsizetype start = WordStart(position);
        const qsizetype end = WordEnd(position);
        if (start < end)
            return {start, end};
        return {position, NextCharacter(position)};
    }
    return {position, position};
}

void TextView::ExtendSelection(QPoint point) {
    const qsizetype position = PositionAt(point);
    if (m_selectBy == SelectBy::Character) {
        MoveCaret(position, true);
        return;
    }
    // Whole words or lines, from the one first selected.
    const auto [start, end] = UnitAround(position);
    const auto [firstStart, firstEnd] = m_selectedUnit;
    if (start < firstStart) {
        m_anchor = firstEnd;
        m_caret = start;
    } else {
        m_anchor = firstStart;
        m_caret = std::max(end, firstEnd);
    }
    CaretChanged();
}

// The point moved into the view, to the nearest place of its edge.
QPoint TextView::InsideView(QPoint point) const {
    const QRect view = viewport()->rect();
    return QPoint(std::clamp(point.x(), view.left(), view.right()),
                  std::clamp(point.y(), view.top(), view.bottom()));
}

void TextView::AutoScroll() {
    const QRect view = viewport()->rect();
    const bool dropping = m_dropMark >= 0;
    if (!dropping && !m_selecting) {
        m_autoScroll.stop();
        return;
    }
    // How far past the edge the pointer is: a row more each tick for each row's height. A
    // drag of text cannot leave the box to scroll it, so near the edge is past it there.
    const int band = dropping ? AutoScrollBand() : 0;
    const QRect inner = view.adjusted(band, band, -band, -band);
    auto past = [](int at, int low, int high) {
        return at < low ? at - low : at > high ? at - high : 0;
    };
    const int pastY = past(m_pointer.y(), inner.top(), inner.bottom());
    const int pastX = past(m_pointer.x(), inner.left(), inner.right());
    if (pastY == 0 && pastX == 0) {
        if (!dropping)
            m_autoScroll.stop();
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const int page = std::max(1, vertical->pageStep());
    if (pastY != 0) {
        const int rows = std::min(page, 1 + std::abs(pastY) / RowHeight());
        vertical->setValue(vertical->value() + (pastY < 0 ? -rows : rows));
    }
    if (pastX != 0) {
        const int steps = std::min(8, 1 + std::abs(pastX) / std::max(1, horizontal->singleStep()));
        horizontal->setValue(horizontal->value() +
                             (pastX < 0 ? -steps : steps) * horizontal->singleStep());
    }
    if (dropping)
        SetDropMark(PositionAt(m_pointer));
    else
        ExtendSelection(InsideView(m_pointer));
}

int TextView::AutoScrollBand() const {
    return std::min(RowHeight(), viewport()->height() / 4);
}

bool TextView::IsOnSelection(QPoint point) const {
    if (!HasSelection())
        return false;
    const qsizetype position = PositionAt(point);
    if (position < SelectionStart() || position > SelectionEnd())
        return false;
    // The nearest position may lie at the selection's edge while the point is beside it, or
    // below the last row: the point must be on the selected part of its row.
    const qsizetype rowIndex = RowOf(position);
    const int top = RowY(rowIndex);
    if (point.y() < top || point.y() >= top + HeightOf(rowIndex))
        return false;
    const Row row = RowAt(rowIndex);
    const qsizetype from = std::max(SelectionStart(), row.start);
    const qsizetype to = std::min(SelectionEnd(), row.end);
    if (from > to)
        return false;
    const double x = point.x() - MARGIN + horizontalScrollBar()->value();
    const double left = RowX(row, from);
    const double right = RowX(row, to);
    return x >= std::min(left, right) && x <= std::max(left, right);
}

void TextView::DragSelection() {
    // The drag carries exactly what a copy would, with the mark of a secret where it belongs.
    m_drag.start = SelectionStart();
    m_drag.end = SelectionEnd();
    m_drag.text = TextRange(m_drag.start, m_drag.end);
    m_drag.droppedHere = false;
    m_drag.running = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(
        layer::TextData(m_store.Bytes(m_drag.start, m_drag.end, "\n"),
                        m_secretText ? layer::CopyMark::Secret : layer::CopyMark::None));
    // Moved unless the box is read-only or the user asks for a copy (Ctrl).
    const QPointer<TextView> self(this);
    const Qt::DropAction action = m_readOnly
                                      ? drag->exec(Qt::CopyAction, Qt::CopyAction)
                                      : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (!self)
        return;
    m_drag.running = false;
    // Moved elsewhere: the text goes from here, unless it changed meanwhile. A drop in this
    // box moved it already.
    if (action == Qt::MoveAction && !m_drag.droppedHere && !m_readOnly &&
        TextRange(m_drag.start, m_drag.end) == m_drag.text)
        Replace(m_drag.start, m_drag.end, {});
    m_drag.text.clear();
}

void TextView::DropDragged(QDropEvent* event, qsizetype position) {
    // As text editors do: moved (one edit, which one undo takes back), or copied with Ctrl;
    // dropped on itself, it stays. The dropped text is selected.
    m_drag.droppedHere = true;
    const qsizetype start = m_drag.start;
    const qsizetype end = m_drag.end;
    const QString& text = m_drag.text;
    const bool copy = event->proposedAction() == Qt::CopyAction;
    if (copy) {
        Replace(position, position, text);
        SetSelection(position, position + text.size());
    } else if (position > end || position < start) {
        // Taken out and put in again, as one step to undo.
        const QString moved = text;
        const qsizetype at = position > end ? position - moved.size() : position;
        Replace(start, end, {});
        m_history.JoinNext();
        Replace(at, at, moved);
        SetSelection(at, at + moved.size());
    }
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A double click selects the word under the pointer, and a drag from it goes by words; a
    // third click soon after selects the line.
    const QPoint point = event->position().toPoint();
    m_drag.pressed = false;
    m_pointer = point;
    SelectFrom(PositionAt(point), SelectBy::Word);
    m_doubleClickAt = point;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    ShowMenu(event->reason() == QContextMenuEvent::Mouse
                 ? event->globalPos()
                 : viewport()->mapToGlobal(CaretRect().bottomLeft()));
}

void TextView::ShowMenu(QPoint at) {
    // The menu goes its own way (a dialog's keys and clicks go on meanwhile) and away when
    // closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !m_readOnly;
    // The layer's reader knows whether there is text to paste; asking the toolkit would wait
    // on the clipboard's owner, which need not answer.
    const bool canPaste = !layer::clipboard::DesktopClipboard().Text().empty();
    // Each item with its key after a tab, as Qt's own menus show them.
    const auto item = [&](const char* text, QKeySequence key, void (TextView::*command)(),
                          bool enabled) {
        const QString label =
            QString::fromUtf8(text) + u'\t' + key.toString(QKeySequence::NativeText);
        menu->addAction(label, this, command)->setEnabled(enabled);
    };
    item(Tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), &TextView::Undo, editable && CanUndo());
    item(Tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TextView::Redo,
         editable && CanRedo());
    menu->addSeparator();
    item(Tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), &TextView::Cut,
         editable && HasSelection());
    item(Tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TextView::Copy, HasSelection());
    item(Tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &TextView::Paste, editable && canPaste);
    item(Tr("&Delete"), QKeySequence(Qt::Key_Delete), &TextView::Delete,
         editable && HasSelection());
    menu->addSeparator();
    item(Tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), &TextView::SelectAll,
         m_store.Size() > 0);
    menu->popup(at);
}

void TextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_readOnly && event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_readOnly || !event->mimeData()->hasText()) {
        SetDropMark(-1);
        return;
    }
    event->acceptProposedAction();
    m_pointer = event->position().toPoint();
    SetDropMark(PositionAt(m_pointer));
    // Held near an edge, the view scrolls on to where the text should go.
    if (!viewport()
             ->rect()
             .adjusted(AutoScrollBand(), AutoScrollBand(), -AutoScrollBand(), -AutoScrollBand())
             .contains(m_pointer)) {
        if (!m_autoScroll.isActive())
            m_autoScroll.start(AUTO_SCROLL_MS, this);
    } else {
        m_autoScroll.stop();
    }
}

void TextView::dragLeaveEvent(QDragLeaveEvent* event) {
    SetDropMark(-1);
    m_autoScroll.stop();
    QAbstractScrollArea::dragLeaveEvent(event);
}

void TextView::SetDropMark(qsizetype position) {
    if (position == m_dropMark)
        return;
    m_dropMark = position;
    viewport()->update();
}

void TextView::dropEvent(QDropEvent* event) {
    SetDropMark(-1);
    m_autoScroll.stop();
    if (m_readOnly || !event->mimeData()->hasText())
        return;
    const qsizetype position = PositionAt(event->position().toPoint());
    // The box's own selection, dragged here while it is unchanged.
    if (m_drag.running && event->source() == this &&
        TextRange(m_drag.start, m_drag.end) == m_drag.text) {
        DropDragged(event, position);
        setFocus();
        return;
    }
    // A drop takes the dropped text's bytes, at the place it was dropped.
    const std::string text = layer::TextOf(*event->mimeData());
    m_caret = m_anchor = position;
    QString dropped = ToQt(text);
    FromClipboardText(dropped);
    Replace(SelectionStart(), SelectionEnd(), std::move(dropped));
    event->acceptProposedAction();
    setFocus();
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
    if (m_readOnly) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype start = SelectionStart();
        qsizetype end = SelectionEnd();
        if (event->replacementLength() > 0 && !HasSelection()) {
            start = std::clamp<qsizetype>(m_caret + event->replacementStart(), 0, m_store.Size());
            end = std::clamp<qsizetype>(start + event->replacementLength(), 0, m_store.Size());
        }
        QString commit = event->commitString();
        NormalizeLineBreaks(commit);
        m_preedit.clear();
        Replace(start, end, commit);
    }
    m_preedit = event->preeditString();
    m_heights.clear();
    m_preeditCaret = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCaret = attribute.start;
    viewport()->update();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The input method sees the caret's line, or a part of it around the caret.
    constexpr qsizetype AROUND = 512;
    const qsizetype line = m_store.LineOf(m_caret);
    const qsizetype from = std::max(m_store.LineStart(line), m_caret - AROUND);
    const qsizetype to = std::min(m_store.LineEnd(line), m_caret + AROUND);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
        return QRectF(CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_caret - from);
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor, from, to) - from);
    case Qt::ImSurroundingText:
        return m_store.Slice(from, to - from);
    case Qt::ImCurrentSelection:
        return TextRange(std::max(SelectionStart(), from), std::min(SelectionEnd(), to));
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImAbsolutePosition:
        return int(m_caret);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

namespace layer {

std::size_t TextBoxDecodes() {
    return g_decodes;
}

LRESULT TextViewProcessing(const WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    auto* edit = dynamic_cast<TextView*>(record.widget.data());
    if (!edit)
        return 0;
    switch (message) {
    case WM_PASTE:
        edit->PasteAsTold();
        return 0;
    case WM_COPY:
        edit->Copy();
        return 0;
    case EM_SETSEL:
        // Positions count characters, a line break as one.
        edit->SetSelection(static_cast<int>(static_cast<std::intptr_t>(wParam)),
                           static_cast<int>(lParam));
        return 0;
    case EM_SCROLLCARET:
        edit->EnsureCaretVisible();
        return 0;
    case WM_DESTROY:
        // The widget itself goes only when the event loop runs again, and a rebuild makes its
        // successor before then: free a large text now, not two or three at once.
        edit->Discard();
        return 0;
    default:
        return 0;
    }
}

} // namespace layer
