// The text box's decoding of the clipboard's bytes and the program's (its text store's
// AssignBytes), under any bytes: whatever goes in comes back out byte for byte, by either
// convention, also when it comes out a piece at a time; only LF (clipboard) and CR LF (program)
// become line breaks.
//
// Input: any bytes. A stretch of the store reads back as the text view reads it: the
// convention's line break in place of each LF, then each stand-in's character in its place.
#include "platform/controls/text_store.h"
#include "platform/text/qt_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using layer::FromQt;
using layer::TextStore;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "clipboard_text: %s\n", what);
    std::abort();
}

// The store's whole text after it took these bytes; a CR in it would be no character of its
// own.
QString Stored(std::string_view bytes, TextStore::Breaks breaks) {
    TextStore store;
    store.AssignBytes(bytes, breaks, TextStore::GapAt::Start);
    QString text = store.Slice(0, store.Size());
    if (text.contains(u'\r'))
        Fail("a CR reached the box as itself");
    if (store.LineCount() != text.count(u'\n') + 1)
        Fail("the store's lines are not its line breaks");
    return text;
}

std::string Read(QString piece, const char* lineBreak) {
    if (std::string_view(lineBreak) != "\n")
        piece.replace(u'\n', QString::fromLatin1(lineBreak));
    // A stand-in is a low surrogate without its high half; the second half of a pair stays.
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i].isHighSurrogate() && i + 1 < piece.size() && piece[i + 1].isLowSurrogate())
            ++i;
        else if (piece[i] == QChar(layer::LONE_CR))
            piece[i] = u'\r';
        else if (piece[i] == QChar(layer::LONE_LF))
            piece[i] = u'\n';
    }
    return FromQt(piece);
}

// Reads the box's text back in two pieces cut at `at`, never between the halves of a pair.
std::string InPieces(const QString& held, qsizetype at, const char* lineBreak) {
    at = std::min(at, held.size());
    if (at > 0 && at < held.size() && held.at(at - 1).isHighSurrogate())
        ++at;
    return Read(held.first(at), lineBreak) + Read(held.sliced(at), lineBreak);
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

std::size_t LineBreaks(const QString& held) {
    return std::size_t(held.count(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const qsizetype cut = size ? data[0] : 0;

    // From the clipboard: each LF is a line break, and comes back as one.
    const QString fromClipboard = Stored(bytes, TextStore::Breaks::Lf);
    if (LineBreaks(fromClipboard) != std::size_t(std::count(bytes.begin(), bytes.end(), '\n')))
        Fail("not one line break for each LF on the clipboard");
    if (InPieces(fromClipboard, cut, "\n") != bytes)
        Fail("the clipboard's bytes did not come back");
    if (InPieces(fromClipboard, cut, "\r\n") != Replaced(bytes, "\n", "\r\n"))
        Fail("the clipboard's LF did not read as CR LF in the program");

    // From the program: CR LF is a line break.
    const QString fromProgram = Stored(bytes, TextStore::Breaks::CrLf);
    if (LineBreaks(fromProgram) !=
        Replaced(bytes, "\r\n", "\x01\x02").size() - Replaced(bytes, "\r\n", "\x01").size())
        Fail("not one line break for each CR LF of the program");
    if (InPieces(fromProgram, cut, "\r\n") != bytes)
        Fail("the program's bytes did not come back");
    if (InPieces(fromProgram, cut, "\n") != Replaced(bytes, "\r\n", "\n"))
        Fail("the program's CR LF did not go to the clipboard as LF");
    return 0;
}
