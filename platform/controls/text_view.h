// The multi-line edit control: its own text (a gap buffer with a line index), of which it lays
// out and draws only the rows in view, and of a long line only the part in view, shaping each
// with QTextLayout. Its text reads back byte for byte as it went in: a line break is CR LF in
// the program's text and LF on the clipboard, and a CR or LF on its own is a character.
#pragma once

#include "platform/controls/text_store.h"
#include "platform/controls/undo_history.h"
#include "platform/edit.h"
#include "platform/types.h"
#include "platform/windows/byte_text.h"
#include "platform/windows/window_system.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextLayout;

namespace layer::clipboard {
struct News;
}

class TextView : public QAbstractScrollArea, public layer::ByteText {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent);
    ~TextView() override;

    void ApplyStyle(DWORD style);
    void ApplyExStyle(DWORD exStyle) override;
    std::string Text() const override;
    void SetText(std::string_view text) override;
    // Whether the box holds a secret: its copies carry the mark that keeps them out of
    // clipboard managers' histories. The program says so; a paste of the program's own marked
    // copy says so too.
    bool IsTextSecret() const override { return m_secretText; }
    void MarkTextSecret(bool secret) override {
        m_secretText = secret;
        m_secretSeen = m_secretSeen || secret;
    }

    // What the box holds and where its caret and selection are, in characters (a line break
    // counts as one).
    QString PlainText() const { return m_store.Slice(0, m_store.Size()); }
    qsizetype CharacterCount() const { return m_store.Size(); }
    qsizetype LineCount() const { return m_store.LineCount(); }
    qsizetype CaretPosition() const { return m_caret; }
    qsizetype AnchorPosition() const { return m_anchor; }
    // Where text dragged over the box would be dropped, marked as a caret; -1 without a drag.
    qsizetype DropMarkPosition() const { return m_dropMark; }
    qsizetype SelectionStart() const { return std::min(m_caret, m_anchor); }
    qsizetype SelectionEnd() const { return std::max(m_caret, m_anchor); }
    bool HasSelection() const { return m_caret != m_anchor; }
    QString TextRange(qsizetype start, qsizetype end) const;
    // The selection as the clipboard carries it, with LF line breaks.
    QString SelectedText() const { return TextRange(SelectionStart(), SelectionEnd()); }
    // Start and end clamped to the text; a negative start takes the selection away.
    void SetSelection(qsizetype start, qsizetype end);
    // Typed text, in place of the selection.
    void ReplaceSelection(QString text);

    bool IsWrapping() const { return m_wrap; }
    // The rows on screen, all of them: how many, and where each starts in the text.
    qsizetype RowCount() const;
    qsizetype RowStart(qsizetype row) const { return RowAt(row).start; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    const layer::UndoHistory& History() const { return m_history; }
    void Undo();
    void Redo();
    void Copy();
    void Cut();
    void Paste();
    // WM_PASTE, the paste the program asks for: right after a SetWindowText that emptied the
    // box (as the Paste buttons and Auto Paste do), one step to undo with that emptying.
    void PasteAsTold();
    void Delete();
    // The user's Select All (the key, the menu), which offers it as the primary selection.
    void SelectAll();
    // Empties the box and lets its text and all it could undo go at once, whatever the
    // clipboard holds: the box is going.
    void Discard();
    bool RewriteAscii(const std::function<void(char*, std::size_t)>& rewrite) override;
    bool HoldsAscii(std::string_view ascii) const override { return m_store.HoldsAscii(ascii); }
    void EnsureCaretVisible();
    // Where the user is in the text, and the same place again in a box that holds the same
    // text: the selection, and the row at the top from the same character on.
    EditPlace Place() const;
    void GoTo(const EditPlace& place);
    // Where the caret is drawn, in the viewport's coordinates.
    QRect CaretRect() const;
    // The character at a point of the viewport (the nearest).
    qsizetype PositionAt(QPoint point) const;

signals:
    // The text changed: set anew, or a stretch of it replaced (typed, pasted, cut, dropped,
    // undone). A move of the caret or the selection is no change.
    void Changed();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Row {
        qsizetype line = 0;
        qsizetype start = 0; // in the text
        qsizetype end = 0;   // in the text, before the line break
    };
    struct LinePiece;
    struct LineShape;
    struct SetAside;
    using EditKind = layer::UndoHistory::Kind;

    // SetText but for a text set aside; tells of the new text.
    void Assign(std::string_view text);
    void TellTextSet();
    // The edit every change goes through: replaces [start, end) by text, recorded to undo as
    // the kind of edit it is, with the caret after the new text and the rows up to date.
    void Replace(qsizetype start, qsizetype end, QString text, EditKind kind = EditKind::Block);
    // All of the text replaced by bytes from outside, as an edit (a paste over all of it).
    void ReplaceAll(std::string_view bytes, layer::TextStore::Breaks breaks);
    // The store's [start, end) replaced by what insert puts in at start, inserted units.
    void Splice(qsizetype start, qsizetype end, qsizetype inserted,
                const std::function<void()>& insert);
    layer::UndoHistory::State CurrentState() const;
    // An edit of a step undone or redone: the text it keeps and the box's trade places.
    void SwapEdit(layer::UndoHistory::Edit& edit);
    void PutBack(const layer::UndoHistory::State& state, qsizetype caret, bool exact);
    void TextChanged(qsizetype start, qsizetype end, qsizetype inserted);
    // Where a position is across its line, as measured (not laid out).
    double LineX(qsizetype line, qsizetype position) const;
    void Relayout();
    void EnsureLayout() const;
    void ShowWantedView();
    void Layout();
    void ReshapeLines(qsizetype firstLine, qsizetype oldCount, qsizetype newCount);
    void ShapeLine(qsizetype line);
    bool ReshapeInsideLine(qsizetype line, qsizetype offset, qsizetype removed, qsizetype added);
    void BreakRows(LineShape& shape, qsizetype line, qsizetype fromRow, qsizetype syncAfter,
                   qsizetype delta);
    void CountRows();
    void UpdateScrollBars();
    double Advance(QChar c, QChar next, double x) const;
    double WidthOf(qsizetype start, qsizetype end, double x) const;
    // A long line's pieces: measured, where one ends when it starts at x, and how wide all are.
    LinePiece MeasurePiece(qsizetype start, qsizetype end) const;
    double PieceEnd(const LinePiece& piece, double x) const;
    double PiecesWidth(const std::vector<LinePiece>& pieces) const;
    Row RowAt(qsizetype row) const;
    qsizetype RowOf(qsizetype position) const;
    // The row's text as drawn, laid out from the text's x offset on (0 but in a long line
    // without wrapping, where only the part in view is laid out).
    struct Shaped;
    Shaped ShapeRow(const Row& row, bool withPreedit) const;
    double BaselineDrop(const Row& row, const Shaped& shaped) const;
    // The height of a row of the font's own characters, and of each row as its text needs.
    int RowHeight() const;
    int HeightOf(qsizetype row) const;
    int HeightOf(const QTextLayout& layout) const;
    bool IsOutsideFont(qsizetype start, qsizetype end, QString* outside) const;
    bool IsOutsideFont(const QString& text, QString* outside) const;
    bool IsOutsideFont(char32_t code) const;
    static char32_t DrawnAs(char32_t code);
    int RowY(qsizetype row) const;
    qsizetype RowAtY(int y) const;
    int RowsInView(qsizetype top) const;
    int RowsInViewEndingAt(qsizetype last) const;
    int TopRow() const;
    double RowX(const Row& row, qsizetype position) const;
    qsizetype RowPositionAt(const Row& row, double x) const;
    void MoveCaret(qsizetype position, bool select);
    // Backspace or Delete without a selection: [start, end) goes, a word of it with Ctrl.
    void DeleteByKey(qsizetype start, qsizetype end, bool word);
    void MoveCaretByKey(QKeyEvent* event, bool select, bool& handled);
    bool IsInsideCluster(qsizetype position) const;
    // Whether a character starts at position, as far as the units on either side tell.
    enum class Between { Apart, Together, Unsure };
    Between Neighbours(qsizetype position) const;
    // Where Backspace at position deletes from.
    qsizetype BackspaceStart(qsizetype position) const;
    bool IsEmojiSequence(qsizetype start, qsizetype end) const;
    qsizetype NextCharacter(qsizetype position) const;
    qsizetype PreviousCharacter(qsizetype position) const;
    qsizetype WordStart(qsizetype position) const;
    qsizetype WordEnd(qsizetype position) const;
    qsizetype NextWord(qsizetype position) const;
    qsizetype PreviousWord(qsizetype position) const;
    void CaretChanged();
    // A paste that would give the box's own text back (see text_view.cpp).
    bool ReadsAsClipboardText(const layer::clipboard::News& news) const;
    bool SetAsideForPaste();
    bool TakeBackSetAside();
    void LetSetAsideGo();
    void SwapText(SetAside& other);
    void PasteJoining(bool joinEmptying);
    void ShowMenu(QPoint at);
    // Dragging the selection out of the box, or within it.
    bool IsOnSelection(QPoint point) const;
    void DragSelection();
    void DropDragged(QDropEvent* event, qsizetype position);
    void RestartBlink();
    // Selecting with the mouse by characters, or from a double or triple click by whole words
    // or lines; past an edge of the view, scrolling on.
    enum class SelectBy { Character, Word, Line };
    void SelectFrom(qsizetype position, SelectBy unit);
    std::pair<qsizetype, qsizetype> UnitAround(qsizetype position) const;
    void ExtendSelection(QPoint point);
    QPoint InsideView(QPoint point) const;
    void AutoScroll();
    int AutoScrollBand() const;
    // The X11 primary selection: a selection the user makes is offered as it (never a secret's),
    // and a middle click pastes it at the pointer.
    void OfferSelection();
    void PastePrimaryAt(QPoint point);

    layer::TextStore m_store;
    std::vector<LineShape> m_lines;
    std::vector<qsizetype> m_rowsBefore; // with wrapping: the rows of the lines before each
    double m_widest = 0;
    mutable std::vector<float> m_advances;
    // Which characters the box's font has no glyph for (0 not asked yet, 1 has, 2 has not).
    mutable std::vector<std::uint8_t> m_outsideFont;
    mutable std::unordered_map<char32_t, bool> m_outsideFontAbove; // beyond U+FFFF
    mutable QRawFont m_primaryFont;
    // The heights of rows asked for, by row, until the rows change.
    mutable std::unordered_map<qsizetype, int> m_heights;
    double m_tabWidth = 80;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    double m_wantedX = -1; // the caret's x that Up and Down keep
    bool m_wrap = false;
    mutable bool m_layoutDirty = true;
    bool m_caretPending = false;
    bool m_readOnly = false;
    bool m_secretText = false;
    bool m_caretShown = false;
    bool m_selecting = false;
    SelectBy m_selectBy = SelectBy::Character;
    std::pair<qsizetype, qsizetype> m_selectedUnit; // the word or line first selected
    QPoint m_pointer;                               // where the mouse or a drag was last
    QPoint m_doubleClickAt;
    QBasicTimer m_tripleClick;
    QBasicTimer m_autoScroll;
    // Changes of the text, and middle clicks, counted: a paste of the primary selection goes in
    // only where nothing came between the click and its text.
    std::uint64_t m_changes = 0;
    std::uint64_t m_primaryPastes = 0;
    // A press on the selection, and the drag it may start: what it carries, from where.
    struct {
        bool pressed = false;
        QPoint from;
        bool running = false;
        bool droppedHere = false;
        qsizetype start = 0;
        qsizetype end = 0;
        QString text;
    } m_drag;
    qsizetype m_dropMark = -1;
    void SetDropMark(qsizetype position);
    // The bytes of the program's copy of all of the box's text, while the box is as it was
    // copied and a paste of them gives that text back.
    std::weak_ptr<const std::string> m_wholeCopy;
    // The text SetText("") took out while the clipboard's change was being reported, for the
    // paste of that change to take back.
    std::unique_ptr<SetAside> m_setAside;
    QString m_preedit;
    int m_preeditCaret = 0;
    layer::UndoHistory m_history;
    // Whether the text has been marked a secret since it last changed: kept so with it when
    // an edit replaces it, even where the program took the mark away first.
    bool m_secretSeen = false;
    // The last SetText emptied the box, and nothing has changed it since.
    bool m_emptiedBySetText = false;
    QBasicTimer m_blink;
    // The view GoTo asked for, shown from the character on at the top and as far sideways,
    // laid out again until it has been drawn or the user moves.
    struct {
        qsizetype top = -1;
        int x = 0;
    } m_wantedView;
};

namespace layer {

// How many texts the text boxes have decoded from bytes (set, or pasted), for the tests.
std::size_t TextBoxDecodes();

// What the edit control does with the messages its program leaves to the system.
LRESULT TextViewProcessing(const WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace layer
