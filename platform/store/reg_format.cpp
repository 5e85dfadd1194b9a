#include "platform/store/reg_format.h"

namespace regformat {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
// Some editors start a UTF-8 file with it; it belongs to no line.
constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

struct ParsedLine {
    enum class Kind { Other, Header, Value };
    Kind kind = Kind::Other;
    std::string name; // the section's name for a header, the value's name for a value
    Value value{ValueType::Malformed, {}};
};

// A stray CR (a last line from an editor that ends lines with CR LF) counts as white space.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsBlankOrComment(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    return trimmed.empty() || trimmed.front() == ';';
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = AsciiLower(c);
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// True when text continues at pos with word, letters in any case; pos then stands after it.
bool ConsumeWord(std::string_view text, std::size_t& pos, std::string_view word) {
    if (text.size() - pos < word.size() || !NamesEqual(text.substr(pos, word.size()), word))
        return false;
    pos += word.size();
    return true;
}

// A quoted string starting at text[pos], which is a quote; pos then stands after the closing
// quote. Nothing when it is not closed or holds an escape this format does not have.
std::optional<std::string> ReadQuoted(std::string_view text, std::size_t& pos) {
    std::string result;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return result;
        }
        if (c != '\\') {
            result += c;
            continue;
        }
        if (++pos == text.size())
            return std::nullopt;
        switch (text[pos]) {
        case '\\':
            result += '\\';
            break;
        case '"':
            result += '"';
            break;
        case 'r':
            result += '\r';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'x': {
            if (text.size() - pos < 3)
                return std::nullopt;
            const int high = HexDigitValue(text[pos + 1]);
            const int low = HexDigitValue(text[pos + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            result += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool OnlyBlanksFrom(std::string_view text, std::size_t pos) {
    SkipBlanks(text, pos);
    return pos == text.size();
}

// 1 to 8 hex digits, the number they spell as 4 bytes, least significant first.
std::optional<std::string> ReadDword(std::string_view text, std::size_t pos) {
    std::uint32_t number = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && HexDigitValue(text[pos]) >= 0; ++pos, ++digits)
        number = number * 16 + static_cast<std::uint32_t>(HexDigitValue(text[pos]));
    if (digits == 0 || digits > 8 || !OnlyBlanksFrom(text, pos))
        return std::nullopt;
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((number >> (8 * i)) & 0xff);
    return bytes;
}

// Comma-separated bytes of one or two hex digits each; none at all is an empty value.
std::optional<std::string> ReadHexBytes(std::string_view text, std::size_t pos) {
    std::string bytes;
    SkipBlanks(text, pos);
    while (pos < text.size()) {
        int byte = 0;
        std::size_t digits = 0;
        // A run of any length is counted, but only two digits fit in a byte.
        for (; pos < text.size() && HexDigitValue(text[pos]) >= 0; ++pos, ++digits) {
            if (digits < 2)
                byte = byte * 16 + HexDigitValue(text[pos]);
        }
        if (digits == 0 || digits > 2)
            return std::nullopt;
        bytes += static_cast<char>(byte);
        SkipBlanks(text, pos);
        if (pos == text.size())
            break;
        if (text[pos] != ',')
            return std::nullopt;
        ++pos;
        SkipBlanks(text, pos);
    }
    return bytes;
}

// The data after '=': its type decides how the rest of the line reads.
Value ReadData(std::string_view text, std::size_t pos) {
    SkipBlanks(text, pos);
    std::optional<std::string> data;
    ValueType type = ValueType::Malformed;
    if (pos < text.size() && text[pos] == '"') {
        data = ReadQuoted(text, pos);
        if (data && !OnlyBlanksFrom(text, pos))
            data.reset();
        type = ValueType::String;
    } else if (ConsumeWord(text, pos, "dword:")) {
        data = ReadDword(text, pos);
        type = ValueType::Dword;
    } else if (ConsumeWord(text, pos, "hex:")) {
        data = ReadHexBytes(text, pos);
        type = ValueType::Binary;
    }
    if (!data)
        return Value{ValueType::Malformed, {}};
    return Value{type, std::move(*data)};
}

ParsedLine ParseLine(std::string_view text) {
    ParsedLine parsed;
    const std::string_view trimmed = Trim(text);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        parsed.kind = ParsedLine::Kind::Header;
        parsed.name = trimmed.substr(1, trimmed.size() - 2);
        return parsed;
    }
    std::size_t pos = 0;
    SkipBlanks(text, pos);
    if (pos == text.size() || text[pos] != '"')
        return parsed;
    std::optional<std::string> name = ReadQuoted(text, pos);
    SkipBlanks(text, pos);
    if (!name || pos == text.size() || text[pos] != '=')
        return parsed;
    // A line with a readable name is that value, even when its data cannot be read: a write of
    // the name replaces it, and a read falls back to the default.
    parsed.kind = ParsedLine::Kind::Value;
    parsed.name = std::move(*name);
    parsed.value = ReadData(text, pos + 1);
    return parsed;
}

// The length of the well-formed UTF-8 sequence that starts at bytes[pos], or 0 when none does
// (stray continuation bytes, overlong forms, surrogates, code points beyond U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xbf;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            secondLow = 0xa0;
        if (lead == 0xed)
            secondHigh = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            secondLow = 0x90;
        if (lead == 0xf4)
            secondHigh = 0x8f;
    } else {
        return 0;
    }
    if (bytes.size() - pos < length || at(1) < secondLow || at(1) > secondHigh)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xbf)
            return 0;
    }
    return length;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HEX_DIGITS[byte >> 4];
    out += HEX_DIGITS[byte & 0xf];
}

std::string FormatName(std::string_view name) {
    return '"' + EscapeText(name) + "\"=";
}

} // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

std::string EscapeText(std::string_view bytes) {
    std::string out;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        switch (byte) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                AppendHexEscape(out, byte);
            } else if (const std::size_t length = Utf8SequenceLength(bytes, pos); length > 0) {
                out += bytes.substr(pos, length);
                pos += length;
                continue;
            } else {
                AppendHexEscape(out, byte);
            }
        }
        ++pos;
    }
    return out;
}

std::string FormatDwordLine(std::string_view name, std::uint32_t value) {
    std::string digits(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[static_cast<std::size_t>(i)] = HEX_DIGITS[value & 0xf];
    return FormatName(name) + "dword:" + digits;
}

std::string FormatStringLine(std::string_view name, std::string_view text) {
    return FormatName(name) + '"' + EscapeText(text) + '"';
}

std::string FormatSectionLine(std::string_view section) {
    return '[' + std::string(section) + ']';
}

Document Document::Parse(std::string_view bytes) {
    Document document;
    if (bytes.starts_with(BYTE_ORDER_MARK)) {
        document.m_byteOrderMark = true;
        bytes.remove_prefix(BYTE_ORDER_MARK.size());
    }
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            document.m_lines.push_back(Line{std::string(bytes), ""});
            break;
        }
        const bool crlf = newline > 0 && bytes[newline - 1] == '\r';
        const std::size_t textLength = crlf ? newline - 1 : newline;
        document.m_lines.push_back(
            Line{std::string(bytes.substr(0, textLength)), crlf ? "\r\n" : "\n"});
        bytes.remove_prefix(newline + 1);
    }
    return document;
}

std::string Document::Serialize() const {
    std::string out(m_byteOrderMark ? BYTE_ORDER_MARK : "");
    for (const Line& line : m_lines)
        out += line.text + line.ending;
    return out;
}

bool Document::HasSection(std::string_view section) const {
    return LastLineOfSection(section).has_value();
}

std::optional<Value> Document::Find(std::string_view section, std::string_view name) const {
    const std::optional<std::size_t> index = FindLine(section, name);
    if (!index)
        return std::nullopt;
    return ParseLine(m_lines[*index].text).value;
}

std::optional<std::size_t> Document::LineNumberOf(std::string_view section,
                                                  std::string_view name) const {
    const std::optional<std::size_t> index = FindLine(section, name);
    if (!index)
        return std::nullopt;
    return *index + 1;
}

void Document::AddSection(std::string_view section) {
    if (HasSection(section))
        return;
    // A blank line sets the new section apart from what comes before, as a person would.
    if (!m_lines.empty() && !Trim(m_lines.back().text).empty())
        AppendLine("");
    AppendLine(FormatSectionLine(section));
}

void Document::SetDword(std::string_view section, std::string_view name, std::uint32_t value) {
    SetValueLine(section, name, [value](std::string_view storedName) {
        return FormatDwordLine(storedName, value);
    });
}

void Document::SetString(std::string_view section, std::string_view name, std::string_view text) {
    SetValueLine(section, name, [text](std::string_view storedName) {
        return FormatStringLine(storedName, text);
    });
}

void Document::SetValueLine(std::string_view section, std::string_view name,
                            const LineFormatter& format) {
    if (const std::optional<std::size_t> index = FindLine(section, name)) {
        m_lines[*index].text = format(ParseLine(m_lines[*index].text).name);
        return;
    }
    AddSection(section);
    InsertLineAfter(*LastLineOfSection(section), format(name));
}

// A section may appear more than once in a hand-edited file; its values are then those of
// every part, and the first line with a name decides.
std::optional<std::size_t> Document::FindLine(std::string_view section,
                                              std::string_view name) const {
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(m_lines[i].text);
        if (parsed.kind == ParsedLine::Kind::Header)
            inSection = NamesEqual(parsed.name, section);
        else if (inSection && parsed.kind == ParsedLine::Kind::Value &&
                 NamesEqual(parsed.name, name))
            return i;
    }
    return std::nullopt;
}

// The header of the section's first part, or its last line that is neither blank nor a comment:
// comments and blank lines at its end usually introduce what follows.
std::optional<std::size_t> Document::LastLineOfSection(std::string_view section) const {
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(m_lines[i].text);
        if (parsed.kind == ParsedLine::Kind::Header) {
            if (last)
                return last;
            if (NamesEqual(parsed.name, section))
                last = i;
        } else if (last && !IsBlankOrComment(m_lines[i].text)) {
            last = i;
        }
    }
    return last;
}

// The new line ends like the one it follows, so a file with CR LF endings keeps them.
void Document::InsertLineAfter(std::size_t index, std::string text) {
    Line& before = m_lines[index];
    if (before.ending.empty())
        before.ending = "\n";
    const std::string ending = before.ending;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                   Line{std::move(text), ending});
}

void Document::AppendLine(std::string text) {
    if (m_lines.empty())
        m_lines.push_back(Line{std::move(text), "\n"});
    else
        InsertLineAfter(m_lines.size() - 1, std::move(text));
}

} // namespace regformat
