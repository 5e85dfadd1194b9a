#include "platform/controls/text_store.h"

#include "common/wiped_string.h"
#include "platform/controls/text_memory.h"

#include "platform/text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace layer {

namespace {

constexpr char16_t LINE_FEED = u'\n';

void AddLineStarts(std::vector<qsizetype>& starts, QStringView text, qsizetype offset) {
    for (qsizetype at = text.indexOf(QChar(LINE_FEED)); at >= 0;
         at = text.indexOf(QChar(LINE_FEED), at + 1))
        starts.push_back(offset + at + 1);
}

bool FitsNarrow(char16_t unit) {
    return (unit < 0x100 && unit != u'\r' && unit != NARROW_ASIDE) || unit == LONE_CR;
}

bool FitsNarrow(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return FitsNarrow(c.unicode()); });
}

unsigned char NarrowOf(char16_t unit) {
    return unit == LONE_CR ? NARROW_LONE_CR : static_cast<unsigned char>(unit);
}

// Calls put with each UTF-16 unit the bytes stand for, with the line breaks as told, while it
// returns true. Whether it went through all of them.
template <class Emit> bool Decode(std::string_view bytes, TextStore::Breaks breaks, Emit&& put) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const bool crLf = breaks == TextStore::Breaks::CrLf;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = in[i];
        if (byte >= 0x80) {
            const text::Utf8Sequence sequence = text::DecodeUtf8(bytes, i);
            if (sequence.length == 0) {
                if (!put(char16_t(STAND_IN_BASE + byte)))
                    return false;
                ++i;
            } else if (sequence.codePoint < 0x10000) {
                if (!put(char16_t(sequence.codePoint)))
                    return false;
                i += sequence.length;
            } else {
                if (!put(QChar::highSurrogate(sequence.codePoint)))
                    return false;
                if (!put(QChar::lowSurrogate(sequence.codePoint)))
                    return false;
                i += sequence.length;
            }
            continue;
        }
        ++i;
        if (byte == '\r') {
            if (crLf && i < size && in[i] == '\n') {
                if (!put(LINE_FEED))
                    return false;
                ++i;
            } else {
                if (!put(LONE_CR))
                    return false;
            }
        } else if (byte == '\n') {
            if (!put(crLf ? LONE_LF : LINE_FEED))
                return false;
        } else {
            if (!put(char16_t(byte)))
                return false;
        }
    }
    return true;
}

// Large texts cross between the box and the program in pieces of about this many characters.
constexpr qsizetype TEXT_PIECE = qsizetype{1} << 20;

// Whether any of the eight units from in on is a half of a pair (or a stand-in).
bool HasSurrogate(const char16_t* in) {
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Zero where a unit lies from U+D800 to U+DFFF.
    const __m128i beyond =
        _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(short(0xD800))), _mm_set1_epi16(0x7FF));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0;
#else
    return std::any_of(in, in + 8, [](char16_t unit) { return QChar::isSurrogate(unit); });
#endif
}

// The bits set in a 16-bit mask, without the library call that __builtin_popcount is where
// the processor's own instruction is not assumed.
int BitsSet(unsigned mask) {
    mask -= (mask >> 1) & 0x5555U;
    mask = (mask & 0x3333U) + ((mask >> 2) & 0x3333U);
    mask = (mask + (mask >> 4)) & 0x0F0FU;
    return int((mask + (mask >> 8)) & 0x1FU);
}

// Whether the eight units from in on are plain: none a half of a pair (or a stand-in), none a
// line break. Such units are one to three bytes of UTF-8 each, by their value alone.
bool ArePlain8(const char16_t* in) {
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Zero where a unit lies from U+D800 to U+DFFF.
    const __m128i beyond =
        _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(short(0xD800))), _mm_set1_epi16(0x7FF));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(beyond, _mm_setzero_si128()),
                                         _mm_cmpeq_epi16(units, _mm_set1_epi16(LINE_FEED)));
    return _mm_movemask_epi8(special) == 0;
#else
    return std::none_of(
        in, in + 8, [](char16_t unit) { return QChar::isSurrogate(unit) || unit == LINE_FEED; });
#endif
}

// How many bytes of UTF-8 eight plain units make.
std::size_t Utf8LengthOf8(const char16_t* in) {
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i zero = _mm_setzero_si128();
    // A bit a unit for those below U+0080, and one for those below U+0800: each unit is three
    // bytes less one for each of its bits.
    const __m128i oneByte = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), zero);
    const __m128i upToTwo = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7FF)), zero);
    return 24 -
           std::size_t(BitsSet(unsigned(_mm_movemask_epi8(_mm_packs_epi16(oneByte, upToTwo)))));
#else
    std::size_t length = 0;
    for (int i = 0; i < 8; ++i)
        length += 1 + (in[i] >= 0x80) + (in[i] >= 0x800);
    return length;
#endif
}

// Where TextStore::Bytes puts its UTF-8: counted, or written. Each line break as told, each
// stand-in as the byte or the CR or LF it stands for, a half of a pair without the other as
// U+FFFD (it has no UTF-8 of its own).
template <bool WRITE> class Utf8Sink {
public:
    explicit Utf8Sink(std::string_view lineBreak, unsigned char* out = nullptr)
        : m_lineBreak(lineBreak), m_out(out) {}
    std::size_t Count() const { return m_count; }

    void CodePoint(char32_t code) {
        if (code < 0x80) {
            Put(static_cast<unsigned char>(code));
        } else if (code < 0x800) {
            Put(static_cast<unsigned char>(0xC0 | (code >> 6)));
            Put(static_cast<unsigned char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            Put(static_cast<unsigned char>(0xE0 | (code >> 12)));
            Put(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)));
            Put(static_cast<unsigned char>(0x80 | (code & 0x3F)));
        } else {
            Put(static_cast<unsigned char>(0xF0 | (code >> 18)));
            Put(static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F)));
            Put(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)));
            Put(static_cast<unsigned char>(0x80 | (code & 0x3F)));
        }
    }
    void Replacement() { CodePoint(QChar::ReplacementCharacter); }

    // One byte a unit: Latin-1, and NARROW_LONE_CR, which is the CR it stands for.
    void Narrow(const unsigned char* in, const unsigned char* const stop) {
        while (in < stop) {
            const unsigned char* plain = in;
            while (plain < stop && *plain < 0x80 && *plain != '\n')
                ++plain;
            PutAll(in, std::size_t(plain - in));
            if (plain == stop)
                return;
            if (*plain == '\n') {
                LineBreak();
            } else {
                Put(static_cast<unsigned char>(0xC0 | (*plain >> 6)));
                Put(static_cast<unsigned char>(0x80 | (*plain & 0x3F)));
            }
            in = plain + 1;
        }
    }

    // UTF-16 up to a high half that is last in the run, which is left for the caller (where
    // it is returned; stop when there is none).
    const char16_t* Wide(const char16_t* in, const char16_t* const stop) {
        while (in < stop) {
            // Eight at a time where no pair or line break is among them: counted at once, or
            // written without a test of each.
            if (stop - in >= 8 && ArePlain8(in)) {
                if constexpr (WRITE) {
                    for (int i = 0; i < 8; ++i)
                        Short(in[i]);
                } else {
                    m_count += Utf8LengthOf8(in);
                }
                in += 8;
                continue;
            }
            const char16_t unit = *in;
            if (unit == LINE_FEED) {
                LineBreak();
                ++in;
            } else if (!QChar::isSurrogate(unit)) {
                // Without a branch on the length: text that mixes scripts would mispredict it
                // at every other character.
                Short(unit);
                ++in;
            } else if (QChar::isHighSurrogate(unit)) {
                if (in + 1 == stop)
                    return in;
                if (QChar::isLowSurrogate(in[1])) {
                    CodePoint(QChar::surrogateToUcs4(unit, in[1]));
                    in += 2;
                } else {
                    Replacement();
                    ++in;
                }
            } else {
                StandIn(unit);
                ++in;
            }
        }
        return stop;
    }

private:
    void Put(unsigned char byte) {
        if constexpr (WRITE)
            *m_out++ = byte;
        else
            ++m_count;
    }
    void PutAll(const unsigned char* bytes, std::size_t size) {
        if constexpr (WRITE) {
            std::memcpy(m_out, bytes, size);
            m_out += size;
        } else {
            m_count += size;
        }
    }
    // A unit of the Basic Multilingual Plane that is no half of a pair: one to three bytes,
    // four written whatever the length (the result has room past its end for that).
    void Short(char16_t unit) {
        const std::uint32_t code = unit;
        const std::uint32_t two = code >= 0x80;
        const std::uint32_t three = code >= 0x800;
        if constexpr (WRITE) {
            // Each form's bytes, the lowest first, and the one that applies picked by masks.
            const std::uint32_t threeBytes = (0xE0 | (code >> 12)) |
                                             (0x80 | ((code >> 6) & 0x3F)) << 8 |
                                             (0x80 | (code & 0x3F)) << 16;
            const std::uint32_t twoBytes = (0xC0 | (code >> 6)) | (0x80 | (code & 0x3F)) << 8;
            const std::uint32_t bytes =
                (threeBytes & -three) | (twoBytes & -(two & ~three)) | (code & -(two ^ 1));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // One store for all of them, the fourth byte spare.
            std::memcpy(m_out, &bytes, sizeof bytes);
#else
            m_out[0] = static_cast<unsigned char>(bytes);
            m_out[1] = static_cast<unsigned char>(bytes >> 8);
            m_out[2] = static_cast<unsigned char>(bytes >> 16);
#endif
            m_out += 1 + two + three;
        } else {
            m_count += 1 + two + three;
        }
    }
    void LineBreak() {
        PutAll(reinterpret_cast<const unsigned char*>(m_lineBreak.data()), m_lineBreak.size());
    }
    // A low half on its own.
    void StandIn(char16_t unit) {
        if (unit == LONE_CR)
            Put('\r');
        else if (unit == LONE_LF)
            Put('\n');
        else if (unit >= STAND_IN_BASE + 0x80 && unit <= STAND_IN_BASE + 0xFF)
            Put(static_cast<unsigned char>(unit - STAND_IN_BASE));
        else
            Replacement();
    }

    std::string_view m_lineBreak;
    unsigned char* m_out;
    std::size_t m_count = 0;
};

} // namespace

TextStore::~TextStore() {
    FreeTextBlock(m_data, std::size_t(m_capacity) * UnitSize());
}

void TextStore::Allocate(qsizetype capacity, bool wide) {
    FreeTextBlock(m_data, std::size_t(m_capacity) * UnitSize());
    m_data = nullptr;
    m_capacity = m_gapStart = m_gapEnd = 0;
    m_wide = wide;
    m_aside.clear();
    m_aside.shrink_to_fit();
    m_lineStarts.assign(1, 0);
    m_lineStarts.shrink_to_fit();
    if (capacity == 0)
        return;
    // Untouched, the gap costs address space only.
    m_data = AllocateTextBlock(std::size_t(capacity) * UnitSize());
    m_capacity = capacity;
}

// Eight units at a time where the processor has SSE2 (every x86-64): text that mixes scripts
// would mispredict a branch at every other unit, and the compiler leaves these loops scalar.
void TextStore::AsciiBytesOf(const char16_t* units, char* bytes, qsizetype length) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i ascii = _mm_set1_epi16(0x7F);
    const __m128i beyond = _mm_set1_epi16(0x80);
    for (; i + 16 <= length; i += 16) {
        const auto narrowed = [&](const char16_t* at) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            // Zero where the unit is at most 0x7F.
            const __m128i above = _mm_subs_epu16(in, ascii);
            const __m128i isAscii = _mm_cmpeq_epi16(above, _mm_setzero_si128());
            return _mm_or_si128(_mm_and_si128(isAscii, in), _mm_andnot_si128(isAscii, beyond));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i),
                         _mm_packus_epi16(narrowed(units + i), narrowed(units + i + 8)));
    }
#endif
    for (; i < length; ++i)
        bytes[i] = static_cast<char>(units[i] < 0x80 ? units[i] : 0x80);
}

void TextStore::PutAsciiBytes(const char* bytes, char16_t* units, qsizetype length) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i ascii = _mm_set1_epi16(0x7F);
    for (; i + 8 <= length; i += 8) {
        auto* at = reinterpret_cast<__m128i*>(units + i);
        const __m128i old = _mm_loadu_si128(at);
        const __m128i isAscii = _mm_cmpeq_epi16(_mm_subs_epu16(old, ascii), _mm_setzero_si128());
        const __m128i fresh = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i)), _mm_setzero_si128());
        _mm_storeu_si128(
            at, _mm_or_si128(_mm_and_si128(isAscii, fresh), _mm_andnot_si128(isAscii, old)));
    }
#endif
    for (; i < length; ++i) {
        if (units[i] < 0x80)
            units[i] = static_cast<unsigned char>(bytes[i]);
    }
}

void TextStore::Clear() {
    Allocate(0, false);
}

void TextStore::Swap(TextStore& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_gapStart, other.m_gapStart);
    std::swap(m_gapEnd, other.m_gapEnd);
    std::swap(m_wide, other.m_wide);
    m_aside.swap(other.m_aside);
    m_lineStarts.swap(other.m_lineStarts);
}

void TextStore::Assign(QStringView text) {
    Allocate(text.size(), !FitsNarrow(text));
    if (m_wide) {
        std::memcpy(Wide(), text.data(), std::size_t(text.size()) * sizeof(char16_t));
    } else {
        unsigned char* out = Narrow();
        for (QChar c : text)
            *out++ = NarrowOf(c.unicode());
    }
    m_gapStart = m_gapEnd = text.size();
    AddLineStarts(m_lineStarts, text, 0);
}

void TextStore::AssignBytes(std::string_view bytes, Breaks breaks, GapAt gap) {
    // Once to count (and to see whether one byte a unit will do), once to write.
    qsizetype units = 0;
    std::size_t lines = 1;
    bool narrow = true;
    Decode(bytes, breaks, [&](char16_t unit) {
        ++units;
        lines += unit == LINE_FEED;
        narrow = narrow && FitsNarrow(unit);
        return true;
    });
    const qsizetype gapSize = std::max<qsizetype>(4096, units / 16);
    Allocate(units + gapSize, !narrow);
    m_lineStarts.reserve(lines);
    const qsizetype offset = gap == GapAt::Start ? gapSize : 0;
    qsizetype at = 0;
    if (m_wide) {
        char16_t* out = Wide() + offset;
        Decode(bytes, breaks, [&](char16_t unit) {
            out[at++] = unit;
            if (unit == LINE_FEED)
                m_lineStarts.push_back(at);
            return true;
        });
    } else {
        unsigned char* out = Narrow() + offset;
        Decode(bytes, breaks, [&](char16_t unit) {
            out[at++] = NarrowOf(unit);
            if (unit == LINE_FEED)
                m_lineStarts.push_back(at);
            return true;
        });
    }
    m_gapStart = gap == GapAt::Start ? 0 : units;
    m_gapEnd = m_gapStart + gapSize;
}

std::string TextStore::Bytes(qsizetype start, qsizetype end, const char* lineBreak) const {
    // Once to count and once to write, straight from the buffer: the result is the only copy
    // made, in a block of exactly its size, which never grows (a string that grows leaves its
    // old room behind as it was).
    start = std::clamp<qsizetype>(start, 0, Size());
    end = std::clamp<qsizetype>(end, start, Size());
    const std::string_view breakBytes(lineBreak);
    Utf8Sink<false> counter(breakBytes);
    EncodeUtf8(start, end, counter);
    // Room for the bytes a short unit writes past the last one.
    std::string bytes;
    bytes.reserve(counter.Count() + 3);
    PreferLargePages(bytes.data(), bytes.capacity());
    bytes.resize(counter.Count() + 3);
    Utf8Sink<true> writer(breakBytes, reinterpret_cast<unsigned char*>(bytes.data()));
    EncodeUtf8(start, end, writer);
    bytes.resize(counter.Count());
    return bytes;
}

template <class Sink> void TextStore::EncodeUtf8(qsizetype start, qsizetype end, Sink& out) const {
    // A high half pairs with the low half right after it, also across the gap or a unit held
    // aside, and also with a lone CR's stand-in (the low half U+DC0D), as decoding made them.
    char16_t high = 0;
    while (start < end) {
        const Run run = Contiguous(start, end - start);
        start += run.length;
        if (run.narrow) {
            const unsigned char* in = run.narrow;
            const unsigned char* const stop = in + run.length;
            if (high) {
                if (*in == NARROW_LONE_CR) {
                    out.CodePoint(QChar::surrogateToUcs4(high, LONE_CR));
                    ++in;
                } else {
                    out.Replacement();
                }
                high = 0;
            }
            out.Narrow(in, stop);
            continue;
        }
        const char16_t* in = run.wide;
        const char16_t* const stop = in + run.length;
        if (high) {
            if (QChar::isLowSurrogate(*in)) {
                out.CodePoint(QChar::surrogateToUcs4(high, *in));
                ++in;
            } else {
                out.Replacement();
            }
            high = 0;
        }
        in = out.Wide(in, stop);
        if (in < stop) // a high half last in the run: its pair, if any, starts the next one
            high = *in;
    }
    if (high)
        out.Replacement();
}

bool TextStore::HoldsAscii(std::string_view ascii) const {
    if (ascii.empty())
        return true;
    // Each stretch as RewriteAscii gives it (every unit beyond ASCII as a byte that matches no
    // ASCII), after the end of the stretch before it, so that a match across the gap or a
    // stretch's end is found too.
    constexpr qsizetype STRETCH = qsizetype{1} << 16;
    const std::size_t carried = ascii.size() - 1;
    std::vector<char, WipingAllocator<char>> bytes(carried + std::size_t(STRETCH));
    std::size_t held = 0;
    for (qsizetype position = 0; position < Size();) {
        const qsizetype stop = std::min(Size(), position + STRETCH);
        char* out = bytes.data() + held;
        while (position < stop) {
            const Run run = Contiguous(position, stop - position);
            if (run.narrow)
                std::memcpy(out, run.narrow, std::size_t(run.length));
            else
                AsciiBytesOf(run.wide, out, run.length);
            out += run.length;
            position += run.length;
        }
        const std::string_view stretch(bytes.data(), std::size_t(out - bytes.data()));
        if (stretch.find(ascii) != std::string_view::npos)
            return true;
        held = std::min(carried, stretch.size());
        std::memmove(bytes.data(), stretch.data() + stretch.size() - held, held);
    }
    return false;
}

bool TextStore::IsDecodingOf(std::string_view bytes, Breaks breaks) const {
    // Each unit comes of one to three bytes (a pair of units of four).
    const qsizetype size = Size();
    if (bytes.size() < std::size_t(size) || bytes.size() > 3 * std::size_t(size))
        return false;
    qsizetype at = 0;
    const bool all = Decode(bytes, breaks,
                            [&](char16_t unit) { return at < size && At(at++).unicode() == unit; });
    return all && at == size;
}

bool TextStore::ReadsBackAsItself() const {
    // One byte a unit is Latin-1 and a lone CR, which always come back.
    if (!m_wide && m_aside.empty())
        return true;
    bool high = false; // the unit before was the high half of a pair
    const auto comesBack = [&high](char16_t unit) {
        if (std::exchange(high, false))
            return QChar::isLowSurrogate(unit);
        if (QChar::isHighSurrogate(unit)) {
            high = true;
            return true;
        }
        return unit == LONE_CR || !QChar::isLowSurrogate(unit);
    };
    if (!m_wide) {
        // Only the units held aside are wide; a high half's pair is the next of them.
        qsizetype previous = -1;
        for (const AsideUnit& held : m_aside) {
            if (high && held.position != previous + 1)
                return false;
            if (!comesBack(held.unit))
                return false;
            previous = held.position;
        }
        return !high;
    }
    for (qsizetype position = 0; position < Size();) {
        const Run run = Contiguous(position, Size() - position);
        const char16_t* in = run.wide;
        const char16_t* const stop = in + run.length;
        while (in < stop) {
            // Eight units without a half of a pair among them come back as they are.
            if (!high && stop - in >= 8 && !HasSurrogate(in)) {
                in += 8;
                continue;
            }
            if (!comesBack(*in++))
                return false;
        }
        position += run.length;
    }
    return !high;
}

QString TextStore::Slice(qsizetype position, qsizetype size) const {
    position = std::clamp<qsizetype>(position, 0, Size());
    size = std::clamp<qsizetype>(size, 0, Size() - position);
    QString slice(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(slice.data());
    while (size > 0) {
        const Run run = Contiguous(position, size);
        if (run.wide) {
            std::memcpy(out, run.wide, std::size_t(run.length) * sizeof(char16_t));
            out += run.length;
        } else {
            for (qsizetype i = 0; i < run.length; ++i)
                *out++ = Unit(run.narrow[i]).unicode();
        }
        position += run.length;
        size -= run.length;
    }
    return slice;
}

qsizetype TextStore::LineOf(qsizetype position) const {
    auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return qsizetype(after - m_lineStarts.begin()) - 1;
}

void TextStore::Widen() {
    // Into a block of its own, and the old one wiped: no copy of the text is left behind.
    if (m_capacity > 0) {
        auto* const wide =
            static_cast<char16_t*>(AllocateTextBlock(std::size_t(m_capacity) * sizeof(char16_t)));
        const unsigned char* narrow = Narrow();
        for (qsizetype i = 0; i < m_gapStart; ++i)
            wide[i] = Unit(narrow[i]).unicode();
        for (qsizetype i = m_gapEnd; i < m_capacity; ++i)
            wide[i] = Unit(narrow[i]).unicode();
        for (const AsideUnit& held : m_aside)
            wide[held.position < m_gapStart ? held.position : held.position + GapSize()] =
                held.unit;
        FreeTextBlock(m_data, std::size_t(m_capacity));
        m_data = wide;
    }
    decltype(m_aside)().swap(m_aside);
    m_wide = true;
}

std::size_t TextStore::RoomAside() const {
    // Each edit moves the units held aside after it: a thousandth of the text keeps that
    // well below the cost of moving the gap across the text.
    const std::size_t most = std::max<std::size_t>(256, std::size_t(Size()) / 1024);
    return most > m_aside.size() ? most - m_aside.size() : 0;
}

void TextStore::ShiftAside(qsizetype position, qsizetype shift) {
    for (auto held = m_aside.rbegin(); held != m_aside.rend() && held->position >= position; ++held)
        held->position += shift;
}

void TextStore::MoveGap(qsizetype position) {
    auto* data = static_cast<unsigned char*>(m_data);
    const std::size_t unit = UnitSize();
    if (position < m_gapStart) {
        const qsizetype moved = m_gapStart - position;
        std::memmove(data + std::size_t(m_gapEnd - moved) * unit,
                     data + std::size_t(position) * unit, std::size_t(moved) * unit);
        m_gapStart -= moved;
        m_gapEnd -= moved;
    } else if (position > m_gapStart) {
        const qsizetype moved = position - m_gapStart;
        std::memmove(data + std::size_t(m_gapStart) * unit, data + std::size_t(m_gapEnd) * unit,
                     std::size_t(moved) * unit);
        m_gapStart += moved;
        m_gapEnd += moved;
    }
}

void TextStore::NeedGap(qsizetype size) {
    if (GapSize() >= size)
        return;
    // The gap grows with the text, so that typing into a large text seldom moves all of it.
    // The text moves into a larger block, what follows the gap to its end, and the old block
    // is wiped (a realloc would leave it as it was where it cannot grow in place).
    const qsizetype extra = std::max<qsizetype>(size, std::max<qsizetype>(4096, Size() / 16));
    const std::size_t unit = UnitSize();
    const qsizetype tail = m_capacity - m_gapEnd;
    auto* const grown =
        static_cast<unsigned char*>(AllocateTextBlock(std::size_t(m_capacity + extra) * unit));
    const auto* const data = static_cast<const unsigned char*>(m_data);
    if (m_data) {
        std::memcpy(grown, data, std::size_t(m_gapStart) * unit);
        std::memcpy(grown + std::size_t(m_gapEnd + extra) * unit,
                    data + std::size_t(m_gapEnd) * unit, std::size_t(tail) * unit);
    }
    FreeTextBlock(m_data, std::size_t(m_capacity) * unit);
    m_data = grown;
    m_capacity += extra;
    m_gapEnd += extra;
}

void TextStore::Insert(qsizetype position, QStringView text) {
    if (text.isEmpty())
        return;
    position = std::clamp<qsizetype>(position, 0, Size());
    AsideUnits aside;
    if (!m_wide) {
        const std::size_t room = RoomAside();
        for (qsizetype i = 0; i < text.size() && aside.size() <= room; ++i)
            if (!FitsNarrow(text[i].unicode()))
                aside.push_back({position + i, text[i].unicode()});
        if (aside.size() > room) {
            aside.clear();
            Widen();
        }
    }
    NeedGap(text.size());
    MoveGap(position);
    if (m_wide) {
        std::memcpy(Wide() + m_gapStart, text.data(), std::size_t(text.size()) * sizeof(char16_t));
    } else {
        unsigned char* out = Narrow() + m_gapStart;
        for (QChar c : text)
            *out++ = FitsNarrow(c.unicode()) ? NarrowOf(c.unicode()) : NARROW_ASIDE;
        ShiftAside(position, text.size());
        const auto at = std::lower_bound(
            m_aside.begin(), m_aside.end(), position,
            [](const AsideUnit& held, qsizetype before) { return held.position < before; });
        m_aside.insert(at, aside.begin(), aside.end());
    }
    m_gapStart += text.size();

    std::vector<qsizetype> added;
    AddLineStarts(added, text, position);
    LinesInserted(position, text.size(), added);
}

void TextStore::LinesInserted(qsizetype position, qsizetype size,
                              const std::vector<qsizetype>& added) {
    const qsizetype line = LineOf(position);
    for (std::size_t i = std::size_t(line) + 1; i < m_lineStarts.size(); ++i)
        m_lineStarts[i] += size;
    m_lineStarts.insert(m_lineStarts.begin() + line + 1, added.begin(), added.end());
}

void TextStore::Remove(qsizetype position, qsizetype size) {
    position = std::clamp<qsizetype>(position, 0, Size());
    size = std::clamp<qsizetype>(size, 0, Size() - position);
    if (size == 0)
        return;
    MoveGap(position);
    m_gapEnd += size;
    if (!m_aside.empty()) {
        const auto inside = [](const AsideUnit& held, qsizetype at) { return held.position < at; };
        const auto first = std::lower_bound(m_aside.begin(), m_aside.end(), position, inside);
        const auto last = std::lower_bound(first, m_aside.end(), position + size, inside);
        m_aside.erase(first, last);
        ShiftAside(position + size, -size);
    }

    // Line starts inside the removed range go; those after it move back.
    auto first = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    auto last = std::upper_bound(first, m_lineStarts.end(), position + size);
    first = m_lineStarts.erase(first, last);
    for (auto it = first; it != m_lineStarts.end(); ++it)
        *it -= size;
}

std::size_t TextStore::MemoryBytes() const {
    return std::size_t(m_capacity) * UnitSize() + m_aside.capacity() * sizeof(AsideUnit) +
           m_lineStarts.capacity() * sizeof(qsizetype);
}

TextStore::Piece TextStore::Copy(qsizetype start, qsizetype end) const {
    start = std::clamp<qsizetype>(start, 0, Size());
    end = std::clamp<qsizetype>(end, start, Size());
    Piece piece;
    bool narrow = true;
    if (!m_wide) {
        const auto held = std::lower_bound(
            m_aside.begin(), m_aside.end(), start,
            [](const AsideUnit& aside, qsizetype at) { return aside.position < at; });
        narrow = held == m_aside.end() || held->position >= end;
    } else {
        for (qsizetype position = start; narrow && position < end;) {
            const Run run = Contiguous(position, end - position);
            narrow = std::all_of(run.wide, run.wide + run.length,
                                 [](char16_t unit) { return FitsNarrow(unit); });
            position += run.length;
        }
    }
    piece.m_isWide = !narrow;
    if (narrow)
        piece.m_narrow.reserve(std::size_t(end - start));
    else
        piece.m_wide.reserve(std::size_t(end - start));
    for (qsizetype position = start; position < end;) {
        const Run run = Contiguous(position, end - position);
        if (narrow && run.narrow)
            piece.m_narrow.append(reinterpret_cast<const char*>(run.narrow),
                                  std::size_t(run.length));
        else if (narrow)
            for (qsizetype i = 0; i < run.length; ++i)
                piece.m_narrow += char(NarrowOf(run.wide[i]));
        else if (run.wide)
            piece.m_wide.append(run.wide, std::size_t(run.length));
        else
            for (qsizetype i = 0; i < run.length; ++i)
                piece.m_wide += Unit(run.narrow[i]).unicode();
        position += run.length;
    }
    return piece;
}

void TextStore::Insert(qsizetype position, const Piece& piece) {
    if (piece.m_isWide) {
        Insert(position, QStringView(piece.m_wide.data(), qsizetype(piece.m_wide.size())));
        return;
    }
    const auto& bytes = piece.m_narrow;
    const auto size = qsizetype(bytes.size());
    if (size == 0)
        return;
    position = std::clamp<qsizetype>(position, 0, Size());
    if (m_wide) {
        // Into UTF-16 a part at a time, so that no copy of all of it is made.
        for (qsizetype done = 0; done < size; done += TEXT_PIECE) {
            const qsizetype length = std::min(TEXT_PIECE, size - done);
            QString part(length, Qt::Uninitialized);
            for (qsizetype i = 0; i < length; ++i)
                part[i] = Unit(static_cast<unsigned char>(bytes[std::size_t(done + i)]));
            Insert(position + done, part);
        }
        return;
    }
    // One byte a unit into one byte a unit: as it lies.
    NeedGap(size);
    MoveGap(position);
    std::memcpy(Narrow() + m_gapStart, bytes.data(), bytes.size());
    ShiftAside(position, size);
    m_gapStart += size;
    std::vector<qsizetype> added;
    const char* const begin = bytes.data();
    const char* const end = begin + size;
    for (const char* at = begin;
         (at = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)))); ++at)
        added.push_back(position + (at - begin) + 1);
    LinesInserted(position, size, added);
}

namespace {

// Overwrites what a string holds inside its own object (a short one's text); a longer one's
// room is its allocator's to wipe.
template <class String> void WipeInside(String& text) {
    const auto* const room = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const object = reinterpret_cast<const unsigned char*>(&text);
    if (room >= object && room < object + sizeof text) {
        text.resize(text.capacity());
        WipeBytes(text.data(), text.size() * sizeof(text[0]));
    }
    text.clear();
}

} // namespace

TextStore::Piece::Piece(Piece&& other) noexcept
    : m_narrow(std::move(other.m_narrow)), m_wide(std::move(other.m_wide)),
      m_isWide(other.m_isWide) {
    other.Wipe();
}

TextStore::Piece& TextStore::Piece::operator=(Piece&& other) noexcept {
    if (this != &other) {
        Wipe();
        m_narrow = std::move(other.m_narrow);
        m_wide = std::move(other.m_wide);
        m_isWide = other.m_isWide;
        other.Wipe();
    }
    return *this;
}

TextStore::Piece::~Piece() {
    Wipe();
}

void TextStore::Piece::Wipe() noexcept {
    WipeInside(m_narrow);
    WipeInside(m_wide);
}

void TextStore::Piece::Widen() {
    if (m_isWide)
        return;
    m_wide.reserve(m_narrow.size());
    for (const char byte : m_narrow)
        m_wide += Unit(static_cast<unsigned char>(byte)).unicode();
    WipeInside(m_narrow);
    m_narrow.shrink_to_fit();
    m_isWide = true;
}

void TextStore::Piece::Append(Piece other) {
    if (IsEmpty()) {
        *this = std::move(other);
        return;
    }
    if (m_isWide || other.m_isWide) {
        Widen();
        other.Widen();
        m_wide += other.m_wide;
    } else {
        m_narrow += other.m_narrow;
    }
}

void TextStore::Piece::Prepend(Piece other) {
    other.Append(std::move(*this));
    *this = std::move(other);
}

} // namespace layer
