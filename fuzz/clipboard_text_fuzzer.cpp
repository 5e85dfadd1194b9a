// The text box's decoding of the clipboard's bytes and the program's, under any bytes: whatever
// goes in comes back out byte for byte, by either convention, also when it comes out a piece at
// a time; only LF (clipboard) and CR LF (program) become line breaks, and nothing else reaches
// the box as one.
//
// Input: any bytes. The box is modelled as the text view holds its text: decoded, converted in
// place, with one LF for each line break; it reads a stretch back by putting the convention's
// line break in place of each LF, then the stand-ins' characters in place of them.
#include "platform/controls/box_text.h"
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
using layer::ToQt;
using namespace layer::edit;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "clipboard_text: %s\n", what);
    std::abort();
}

// What the box holds after the text came in; a CR in it would not be a character of its own.
QString Held(QString text) {
    if (text.contains(u'\r'))
        Fail("a CR reached the box as itself");
    return text;
}

QString FromClipboard(std::string_view bytes) {
    QString text = ToQt(bytes);
    FromClipboardText(text);
    return Held(std::move(text));
}

QString FromProgram(std::string_view bytes) {
    QString text = ToQt(bytes);
    FromWindowText(text);
    return Held(std::move(text));
}

std::string Read(QString piece, const char* lineBreak) {
    if (std::string_view(lineBreak) != "\n")
        piece.replace(u'\n', QString::fromLatin1(lineBreak));
    WithoutStandIns(piece);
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
    const QString fromClipboard = FromClipboard(bytes);
    if (LineBreaks(fromClipboard) != std::size_t(std::count(bytes.begin(), bytes.end(), '\n')))
        Fail("not one line break for each LF on the clipboard");
    if (InPieces(fromClipboard, cut, "\n") != bytes)
        Fail("the clipboard's bytes did not come back");
    if (InPieces(fromClipboard, cut, "\r\n") != Replaced(bytes, "\n", "\r\n"))
        Fail("the clipboard's LF did not read as CR LF in the program");

    // From the program: CR LF is a line break.
    const QString fromProgram = FromProgram(bytes);
    if (LineBreaks(fromProgram) !=
        Replaced(bytes, "\r\n", "\x01\x02").size() - Replaced(bytes, "\r\n", "\x01").size())
        Fail("not one line break for each CR LF of the program");
    if (InPieces(fromProgram, cut, "\r\n") != bytes)
        Fail("the program's bytes did not come back");
    if (InPieces(fromProgram, cut, "\n") != Replaced(bytes, "\r\n", "\n"))
        Fail("the program's CR LF did not go to the clipboard as LF");
    return 0;
}
