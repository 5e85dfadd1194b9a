// The text box's text store under any sequence of edits, against a plain string: the same
// text, character for character and by its runs, the same line starts, and the same bytes as a
// store given the text whole, whether it stays one byte a unit, holds wider units aside, or
// widens on the way.
//
// Input: a start text's bytes up to the first NUL (decoded as the clipboard's), then edits of
// three kinds, each from a first byte's low two bits:
//   0, 1  insert: LENGTH (0-63), POSITION[2], then LENGTH bytes, each a unit from a small table
//   2     remove: POSITION[2], SIZE
//   3     insert one unit of the table many times: UNIT, COUNT (times 8), POSITION[2]
// A position is two bytes, high first, taken modulo one more than the text's size.
#include "fuzz/checks.h"
#include "platform/controls/text_store.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using fuzz::Expect;
using layer::TextStore;

// Units that reach each of the store's ways of holding them.
constexpr std::array<char16_t, 16> UNITS = {
    u'a',   u' ',   u'\n',  u'\t',  0x00E9,         0x00FF,         0x0000, 0x0081,
    0x20AC, 0x4E2D, 0xD83D, 0xDE00, layer::LONE_CR, layer::LONE_LF, 0xDC80, u'z'};

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::size_t Position(qsizetype textSize) {
        const std::size_t high = Byte();
        const std::size_t low = Byte();
        return (high << 8 | low) % std::size_t(textSize + 1);
    }
};

void ExpectSame(const TextStore& store, const QString& reference) {
    Expect(store.Size() == reference.size(), "the sizes differ");
    Expect(store.Slice(0, store.Size()) == reference, "the text differs");
    for (qsizetype i = 0; i < reference.size(); i += 1 + reference.size() / 64)
        Expect(store.At(i) == reference[i], "a character differs");
    qsizetype line = 0;
    Expect(store.LineStart(0) == 0, "the first line does not start at 0");
    for (qsizetype i = 0; i < reference.size(); ++i) {
        if (reference[i] != u'\n')
            continue;
        ++line;
        Expect(line < store.LineCount() && store.LineStart(line) == i + 1, "a line start differs");
    }
    Expect(store.LineCount() == line + 1, "the line count differs");
    // Read back as the box gives its text: the bytes a store given the text whole gives.
    TextStore whole;
    whole.Assign(reference);
    Expect(store.Bytes(0, store.Size(), "\r\n") == whole.Bytes(0, whole.Size(), "\r\n"),
           "the bytes differ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t startSize = nul ? std::size_t(nul - data) : size;
    TextStore store;
    store.AssignBytes(std::string_view(reinterpret_cast<const char*>(data), startSize),
                      TextStore::Breaks::Lf, TextStore::GapAt::End);
    QString reference = store.Slice(0, store.Size());
    Input input{data, size, nul ? startSize + 1 : size};
    for (int edit = 0; input.More() && edit < 256; ++edit) {
        const std::uint8_t kind = input.Byte() & 3;
        if (kind == 2) {
            const qsizetype at = qsizetype(input.Position(reference.size()));
            const qsizetype count = std::min<qsizetype>(input.Byte(), reference.size() - at);
            store.Remove(at, count);
            reference.remove(at, count);
        } else {
            QString piece;
            qsizetype at = 0;
            if (kind == 3) {
                const char16_t unit = UNITS[input.Byte() % UNITS.size()];
                piece = QString(qsizetype(input.Byte()) * 8, QChar(unit));
                at = qsizetype(input.Position(reference.size()));
            } else {
                const std::size_t length = input.Byte() % 64;
                at = qsizetype(input.Position(reference.size()));
                for (std::size_t i = 0; i < length; ++i)
                    piece += QChar(UNITS[input.Byte() % UNITS.size()]);
            }
            store.Insert(at, piece);
            reference.insert(at, piece);
        }
        Expect(store.Size() == reference.size(), "the sizes differ after an edit");
        if (edit % 16 == 0)
            ExpectSame(store, reference);
    }
    ExpectSame(store, reference);
    return 0;
}
