// The text of an edit control: UTF-16 code units in a gap buffer, with the start of every
// line, so that an edit costs what it changes and a look at a line costs that line. A line
// break is one LF inside; the control reads and writes it as the program counts it.
//
// While every unit of the text is below U+0100 or the stand-in of a lone CR (most texts: no
// unit above Latin-1) the buffer holds one byte a unit, half the memory and half the bytes to
// move. A few wider units typed or pasted into such a text are held aside, each marked in the
// buffer by a byte of its own, so that the first one costs what it changes and not a pass
// over the whole text; once there are more than a few (a thousandth of the text), the buffer
// widens to two bytes a unit, once. Positions count units either way. The text never holds a
// CR of its own (one is part of a line break or stands in for itself), so a lone CR's
// stand-in is the byte 0x0D there; U+0081, a control character no text uses, is never held
// in a byte, which leaves its byte to mark a unit held aside.
#pragma once

#include "platform/controls/text_memory.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace layer {

// A CR or LF that is not a line break is held as a stand-in that decoding UTF-8 never yields
// (the unpaired low surrogate U+DC00 + its code), so that it is a character like the rest and
// comes back out as its byte. A byte that is not UTF-8 is held as U+DC00 + the byte (U+DC80 to
// U+DCFF), as everywhere in the layer.
inline constexpr char16_t STAND_IN_BASE = 0xDC00;
inline constexpr char16_t LONE_CR = STAND_IN_BASE + u'\r';
inline constexpr char16_t LONE_LF = STAND_IN_BASE + u'\n';
// Where the buffer holds one byte a unit: the byte that stands for LONE_CR, and the byte that
// marks a unit held aside.
inline constexpr unsigned char NARROW_LONE_CR = '\r';
inline constexpr unsigned char NARROW_ASIDE = 0x81;

class TextStore {
public:
    // Which line breaks bytes given to AssignBytes have.
    enum class Breaks {
        CrLf, // the program's text: CR LF is a line break, a CR or LF on its own is not
        Lf,   // the clipboard's: every LF is a line break, and no CR is
    };
    // Where the gap is left: where the next edit most likely goes.
    enum class GapAt { Start, End };
    // A stretch of the text as it lies in memory: bytes (Latin-1, NARROW_LONE_CR for LONE_CR)
    // or UTF-16, one of them set.
    struct Run {
        const unsigned char* narrow = nullptr;
        const char16_t* wide = nullptr;
        qsizetype length = 0;
    };
    // A stretch of text kept apart from the store, as undo keeps what an edit took out: one
    // byte a unit, as the buffer holds them, where every unit fits, else UTF-16.
    class Piece {
    public:
        Piece() = default;
        // What a short piece leaves inside the object it goes from is wiped there; a long
        // one's memory is wiped by its allocator.
        Piece(Piece&& other) noexcept;
        Piece& operator=(Piece&& other) noexcept;
        ~Piece();
        qsizetype Size() const {
            return m_isWide ? qsizetype(m_wide.size()) : qsizetype(m_narrow.size());
        }
        bool IsEmpty() const { return Size() == 0; }
        std::size_t MemoryBytes() const {
            return m_narrow.capacity() + m_wide.capacity() * sizeof(char16_t);
        }
        // This piece with another that lies right after it, or right before it.
        void Append(Piece other);
        void Prepend(Piece other);

    private:
        friend class TextStore;
        void Widen();
        void Wipe() noexcept;
        std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> m_narrow;
        std::basic_string<char16_t, std::char_traits<char16_t>, WipingAllocator<char16_t>> m_wide;
        bool m_isWide = false;
    };

    TextStore() = default;
    ~TextStore();
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    // What the text costs in memory, its gap and line starts included.
    std::size_t MemoryBytes() const;

    // The whole text at once, with the gap at its end.
    void Assign(QStringView text);
    // Rewrites the text where it lies. rewrite is given it as bytes, a stretch at a time and in
    // order, each unit below U+0080 as its byte and every other one as a byte of 0x80 or above
    // (a line break as LF, a lone CR's stand-in maybe as CR); it may change bytes from '!' to
    // '}' into bytes of that range, in place, and nothing else. So the lines, the width of the
    // buffer and every unit beyond ASCII stay as they are.
    template <class Rewrite> void RewriteAscii(Rewrite rewrite);
    // The whole text from the bytes of UTF-8 (any byte that is not becomes a character of its
    // own), decoded straight into the buffer with its line starts; the old text goes first.
    void AssignBytes(std::string_view bytes, Breaks breaks, GapAt gap);
    void Clear();
    // Each store takes the other's text.
    void Swap(TextStore& other) noexcept;

    qsizetype Size() const { return m_capacity - GapSize(); }
    bool IsWide() const { return m_wide; }
    QChar At(qsizetype position) const {
        const qsizetype index = position < m_gapStart ? position : position + GapSize();
        if (m_wide)
            return QChar(Wide()[index]);
        const unsigned char narrow = Narrow()[index];
        return narrow == NARROW_ASIDE ? QChar(Aside(position)->unit) : Unit(narrow);
    }
    // The characters from position on as they lie in memory: at most length of them, cut at
    // the gap and before and after a unit held aside (a wide run of one). Position is inside
    // the text and length at least 1.
    Run Contiguous(qsizetype position, qsizetype length) const {
        Run run;
        qsizetype index = position + GapSize();
        if (position < m_gapStart) {
            length = std::min(length, m_gapStart - position);
            index = position;
        }
        run.length = length;
        if (m_wide) {
            run.wide = Wide() + index;
        } else if (m_aside.empty()) {
            run.narrow = Narrow() + index;
        } else if (Narrow()[index] == NARROW_ASIDE) {
            run.wide = &Aside(position)->unit;
            run.length = 1;
        } else {
            run.narrow = Narrow() + index;
            if (const void* mark = std::memchr(run.narrow, NARROW_ASIDE, std::size_t(length)))
                run.length = static_cast<const unsigned char*>(mark) - run.narrow;
        }
        return run;
    }
    // Size characters from position (clamped to the text).
    QString Slice(qsizetype position, qsizetype size) const;
    // The characters from start to end as bytes of UTF-8: each line break as lineBreak, each
    // stand-in as the byte or the CR or LF it stands for. Written straight from the buffer.
    std::string Bytes(qsizetype start, qsizetype end, const char* lineBreak) const;
    // Whether the whole text comes back as itself when its bytes (with LF line breaks) are read
    // back as the clipboard's. Not where a lone LF's stand-in would come back a line break,
    // bytes that are not UTF-8 could come back together as a character, or a lone half of a
    // pair as U+FFFD.
    bool ReadsBackAsItself() const;
    // Whether the text holds these ASCII bytes, none of them CR or LF, as its bytes of UTF-8
    // would: looked for a stretch at a time where the text lies, without converting it.
    bool HoldsAscii(std::string_view ascii) const;
    // Whether AssignBytes would give exactly this text from these bytes. Reads them without
    // keeping anything, as far as they agree.
    bool IsDecodingOf(std::string_view bytes, Breaks breaks) const;

    void Insert(qsizetype position, QStringView text);
    void Remove(qsizetype position, qsizetype size);
    // The characters from start to end, kept apart; and such a piece put back in.
    Piece Copy(qsizetype start, qsizetype end) const;
    void Insert(qsizetype position, const Piece& piece);

    qsizetype LineCount() const { return qsizetype(m_lineStarts.size()); }
    qsizetype LineStart(qsizetype line) const { return m_lineStarts[std::size_t(line)]; }
    // Where a line's own characters end: at its line break, or at the end of the text.
    qsizetype LineEnd(qsizetype line) const {
        return line + 1 < LineCount() ? m_lineStarts[std::size_t(line + 1)] - 1 : Size();
    }
    qsizetype LineOf(qsizetype position) const;

    // The unit a byte of a narrow run stands for.
    static QChar Unit(unsigned char narrow) {
        return narrow == NARROW_LONE_CR ? QChar(LONE_CR) : QChar(char16_t(narrow));
    }

private:
    template <class Sink> void EncodeUtf8(qsizetype start, qsizetype end, Sink& out) const;
    template <class Rewrite> void RewriteUnits(qsizetype from, qsizetype to, Rewrite& rewrite);
    // A wide stretch as RewriteAscii gives it, each unit beyond ASCII as 0x80; and those bytes
    // back, into the units below U+0080 only.
    static void AsciiBytesOf(const char16_t* units, char* bytes, qsizetype length);
    static void PutAsciiBytes(const char* bytes, char16_t* units, qsizetype length);
    qsizetype GapSize() const { return m_gapEnd - m_gapStart; }
    const unsigned char* Narrow() const { return static_cast<const unsigned char*>(m_data); }
    const char16_t* Wide() const { return static_cast<const char16_t*>(m_data); }
    unsigned char* Narrow() { return static_cast<unsigned char*>(m_data); }
    char16_t* Wide() { return static_cast<char16_t*>(m_data); }
    std::size_t UnitSize() const { return m_wide ? 2 : 1; }
    // A buffer of capacity units, of the width asked for, the text gone.
    void Allocate(qsizetype capacity, bool wide);
    void Widen();
    // A unit held aside, by its position in the text.
    struct AsideUnit {
        qsizetype position;
        char16_t unit;
    };
    const AsideUnit* Aside(qsizetype position) const {
        return &*std::lower_bound(
            m_aside.begin(), m_aside.end(), position,
            [](const AsideUnit& held, qsizetype at) { return held.position < at; });
    }
    // How many more units may be held aside before the buffer widens instead.
    std::size_t RoomAside() const;
    // Moves the units held aside at or after position by shift.
    void ShiftAside(qsizetype position, qsizetype shift);
    void MoveGap(qsizetype position);
    void NeedGap(qsizetype size);
    // The line starts after size units inserted at position, of which those at added (in
    // the text, in order) follow a line break.
    void LinesInserted(qsizetype position, qsizetype size, const std::vector<qsizetype>& added);

    void* m_data = nullptr;
    qsizetype m_capacity = 0; // in units, the gap's included
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    bool m_wide = false;
    // Only while the buffer holds one byte a unit; by position.
    using AsideUnits = std::vector<AsideUnit, WipingAllocator<AsideUnit>>;
    AsideUnits m_aside;
    std::vector<qsizetype> m_lineStarts{0};
};

template <class Rewrite> void TextStore::RewriteAscii(Rewrite rewrite) {
    RewriteUnits(0, m_gapStart, rewrite);
    RewriteUnits(m_gapEnd, m_capacity, rewrite);
}

template <class Rewrite>
void TextStore::RewriteUnits(qsizetype from, qsizetype to, Rewrite& rewrite) {
    if (from >= to)
        return;
    if (!m_wide) {
        // The bytes are rewritten as they lie: Latin-1 beyond ASCII, a lone CR's stand-in (a CR,
        // not a byte from '!' to '}') and the mark of a unit held aside are left alone.
        rewrite(reinterpret_cast<char*>(Narrow() + from), std::size_t(to - from));
        return;
    }
    constexpr qsizetype PIECE = qsizetype{1} << 14;
    char bytes[PIECE];
    for (qsizetype start = from; start < to; start += PIECE) {
        const qsizetype length = std::min(PIECE, to - start);
        char16_t* const units = Wide() + start;
        AsciiBytesOf(units, bytes, length);
        rewrite(bytes, std::size_t(length));
        PutAsciiBytes(bytes, units, length);
    }
}

} // namespace layer
