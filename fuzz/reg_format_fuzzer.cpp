// The settings file's text form under arbitrary input: a file reads and writes back byte for
// byte, and one edit changes exactly the value it names, loses no other line, and reads back
// the same after the file is written and read again.
//
// Input: a settings file, optionally after an edit to apply to it:
//     KIND SECTION '\0' NAME '\0' VALUE '\0' FILE...
// KIND's low bit picks a number (0) or a text (1); a number is VALUE's first four bytes, least
// significant first. Input with fewer than three NULs is all file, edited by DEFAULT_EDITS.
#include "fuzz/checks.h"
#include "platform/store/reg_format.h"
#include "tests/store/string_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Expect;

using layer::store::Document;
using layer::store::NamesEqual;
using layer::store::Value;
using layer::store::ValueType;

struct Edit {
    bool isText;
    std::string section;
    std::string name;
    std::string value;
};

const Edit DEFAULT_EDITS[] = {
    {false, "Settings", "AutoPaste", std::string("\x01\x00\x00\x00", 4)},
    {true, "Settings", "DefaultKey", "Two \"lines\"\r\n\tand \\ \x01\x7f\xc3\xa9\xff"},
};

// Splits off the next NUL-terminated field; nothing when no NUL is left.
std::optional<std::string_view> NextField(std::string_view& input) {
    const std::size_t end = input.find('\0');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end + 1);
    return field;
}

struct Line {
    std::string_view text;
    std::string_view ending;
};

// A UTF-8 byte order mark at the start of a file belongs to no line.
constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

bool StripByteOrderMark(std::string_view& bytes) {
    if (!bytes.starts_with(BYTE_ORDER_MARK))
        return false;
    bytes.remove_prefix(BYTE_ORDER_MARK.size());
    return true;
}

// The lines of a file after its byte order mark.
std::vector<Line> LinesOf(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        const std::size_t textLength =
            newline > 0 && bytes[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back(
            {bytes.substr(0, textLength), bytes.substr(textLength, newline + 1 - textLength)});
        bytes.remove_prefix(newline + 1);
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A header line is the section's name in brackets, so a name that a line cannot hold, or whose
// ends would be trimmed as blanks, cannot be written.
bool SectionFitsALine(std::string_view section) {
    return section.find_first_of("\r\n") == std::string_view::npos &&
           TrimBlanks(section) == section;
}

// Sections and names the file seems to hold, read roughly (a name up to its first quote), so
// that the check of untouched values also covers values the file really has.
std::vector<std::pair<std::string, std::string>> RoughNamesIn(std::string_view file) {
    constexpr std::size_t MOST = 32;
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    StripByteOrderMark(file);
    for (const Line& line : LinesOf(file)) {
        const std::string_view text = TrimBlanks(line.text);
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            section = text.substr(1, text.size() - 2);
        } else if (!text.empty() && text.front() == '"' && names.size() < MOST) {
            const std::size_t close = text.find('"', 1);
            if (close != std::string_view::npos)
                names.emplace_back(section, text.substr(1, close - 1));
        }
    }
    return names;
}

bool SameValue(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->type == b->type && a->data == b->data);
}

std::uint32_t NumberOf(std::string_view bytes) {
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        number |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return number;
}

std::string BytesOf(std::uint32_t number) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((number >> (8 * i)) & 0xff);
    return bytes;
}

// Whether a line stands unchanged in the written file. A last line without an ending gains one
// when a line is added after it; a CR at its end then reads back as part of a CR LF.
bool Kept(const Line& old, const Line& now, bool lastOfOld) {
    if (now.text == old.text && now.ending == old.ending)
        return true;
    if (!lastOfOld || !old.ending.empty())
        return false;
    const std::string bytes = std::string(now.text) + std::string(now.ending);
    const std::string_view gained =
        std::string_view(bytes).substr(std::min(old.text.size(), bytes.size()));
    return std::string_view(bytes).starts_with(old.text) && (gained == "\n" || gained == "\r\n");
}

// Every line of the file before the edit is still there, in order and with its ending (a last
// line without one may gain one): in place, with at most one line's text changed, when the
// value was there; otherwise with one to three lines (a blank, a header, the value) added.
void ExpectNoLineLost(std::string_view before, std::string_view after, bool replaced) {
    Expect(StripByteOrderMark(before) == StripByteOrderMark(after),
           "an edit added or dropped the byte order mark");
    const std::vector<Line> old = LinesOf(before);
    const std::vector<Line> now = LinesOf(after);
    if (replaced) {
        Expect(now.size() == old.size(), "replacing a value changed the number of lines");
        std::size_t changed = 0;
        for (std::size_t i = 0; i < old.size(); ++i) {
            Expect(now[i].ending == old[i].ending, "replacing a value changed a line ending");
            changed += now[i].text != old[i].text ? 1 : 0;
        }
        Expect(changed <= 1, "replacing a value changed more than one line");
        return;
    }
    Expect(now.size() > old.size() && now.size() <= old.size() + 3,
           "adding a value added no line or too many");
    std::size_t j = 0;
    for (std::size_t i = 0; i < old.size(); ++i, ++j) {
        while (j < now.size() && !Kept(old[i], now[j], i + 1 == old.size()))
            ++j;
        Expect(j < now.size(), "adding a value lost a line");
    }
}

void CheckEdit(std::string_view file, const Edit& edit) {
    if (!SectionFitsALine(edit.section))
        return;
    Document document = Document::Parse(std::string(file));
    const std::optional<Value> before = document.Find(edit.section, edit.name);
    const auto others = RoughNamesIn(file);
    std::vector<std::optional<Value>> othersBefore;
    for (const auto& [section, name] : others)
        othersBefore.push_back(document.Find(section, name));

    Value expected{ValueType::String, edit.value};
    if (edit.isText) {
        stringwriter::SetString(document, edit.section, edit.name, edit.value);
    } else {
        const std::uint32_t number = NumberOf(edit.value);
        document.SetDword(edit.section, edit.name, number);
        expected = Value{ValueType::Dword, BytesOf(number)};
    }
    Expect(document.HasSection(edit.section), "the edited section is missing");
    Expect(SameValue(document.Find(edit.section, edit.name), expected),
           "the edited value does not read back");

    const std::string written = document.Bytes();
    Expect(document.IsChanged() == (written != file),
           "an edit says it changed the file when it did not, or the other way round");
    ExpectNoLineLost(file, written, before.has_value());
    const Document reread = Document::Parse(written);
    Expect(reread.Bytes() == written, "a written file does not read back byte for byte");
    Expect(SameValue(reread.Find(edit.section, edit.name), expected),
           "the edited value does not read back from the written file");
    for (std::size_t i = 0; i < others.size(); ++i) {
        const auto& [section, name] = others[i];
        if (NamesEqual(section, edit.section) && NamesEqual(name, edit.name))
            continue;
        Expect(SameValue(reread.Find(section, name), othersBefore[i]),
               "an edit changed another value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string_view rest = input;
    const bool isText = !rest.empty() && (static_cast<unsigned char>(rest.front()) & 1) != 0;
    if (!rest.empty())
        rest.remove_prefix(1);
    const auto section = NextField(rest);
    const auto name = NextField(rest);
    const auto value = NextField(rest);
    const bool hasEdit = section && name && value;
    const std::string_view file = hasEdit ? rest : input;

    const Document unedited = Document::Parse(std::string(file));
    Expect(unedited.Bytes() == file && !unedited.IsChanged(),
           "a file does not read back byte for byte");
    if (hasEdit) {
        CheckEdit(file,
                  Edit{isText, std::string(*section), std::string(*name), std::string(*value)});
    } else {
        for (const Edit& edit : DEFAULT_EDITS)
            CheckEdit(file, edit);
    }
    return 0;
}
