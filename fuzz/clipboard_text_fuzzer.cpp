// The text box's decoding of the clipboard's bytes and the program's (its text store's
// AssignBytes), and its reading them back (Bytes), under any bytes: whatever goes in comes back
// out byte for byte, by either convention, also when it comes out a piece at a time; only LF
// (clipboard) and CR LF (program) become line breaks.
//
// Input: any bytes; the first also says where the text is cut into two pieces.
#include "fuzz/checks.h"
#include "platform/controls/text_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::Fail;
using layer::TextStore;

// The store after it took these bytes; a CR in it would be no character of its own.
void Store(TextStore& store, std::string_view bytes, TextStore::Breaks breaks) {
    store.AssignBytes(bytes, breaks, TextStore::GapAt::Start);
    const QString text = store.Slice(0, store.Size());
    if (text.contains(u'\r'))
        Fail("a CR reached the box as itself");
    if (store.LineCount() != text.count(u'\n') + 1)
        Fail("the store's lines are not its line breaks");
}

// Reads the store's text back in two pieces cut at `at`, as a selection is read, never between
// the halves of a pair.
std::string InPieces(const TextStore& store, qsizetype at, const char* lineBreak) {
    at = std::min(at, store.Size());
    if (at > 0 && at < store.Size() && store.At(at - 1).isHighSurrogate())
        ++at;
    return store.Bytes(0, at, lineBreak) + store.Bytes(at, store.Size(), lineBreak);
}

std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, from.size()) == from) {
            out += to;
            at += from.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::size_t LineBreaks(const TextStore& store) {
    return std::size_t(store.LineCount() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const qsizetype cut = size ? data[0] : 0;

    // From the clipboard: each LF is a line break, and comes back as one.
    TextStore fromClipboard;
    Store(fromClipboard, bytes, TextStore::Breaks::Lf);
    if (LineBreaks(fromClipboard) != std::size_t(std::count(bytes.begin(), bytes.end(), '\n')))
        Fail("not one line break for each LF on the clipboard");
    if (InPieces(fromClipboard, cut, "\n") != bytes)
        Fail("the clipboard's bytes did not come back");
    if (InPieces(fromClipboard, cut, "\r\n") != Replaced(bytes, "\n", "\r\n"))
        Fail("the clipboard's LF did not read as CR LF in the program");

    // From the program: CR LF is a line break.
    TextStore fromProgram;
    Store(fromProgram, bytes, TextStore::Breaks::CrLf);
    if (LineBreaks(fromProgram) !=
        Replaced(bytes, "\r\n", "\x01\x02").size() - Replaced(bytes, "\r\n", "\x01").size())
        Fail("not one line break for each CR LF of the program");
    if (InPieces(fromProgram, cut, "\r\n") != bytes)
        Fail("the program's bytes did not come back");
    if (InPieces(fromProgram, cut, "\n") != Replaced(bytes, "\r\n", "\n"))
        Fail("the program's CR LF did not go to the clipboard as LF");
    return 0;
}
