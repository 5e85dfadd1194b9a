// The text form of a settings file: [Section] headers and one typed value a line,
//   "Name"=dword:0000000a
//   "Name"="text with \\ \" \r \n \t and \xHH escapes"
//   "Name"=hex:de,ad,be,ef
// Values are written in exactly this form and read leniently. Every line the program does not
// change (blank lines, ; comments, lines it does not understand, other sections) is kept byte
// for byte, and so is a UTF-8 byte order mark at its start, so a hand-edited file survives
// every write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regformat {

enum class ValueType { Dword, String, Binary, Malformed };

// A stored value. For a dword, data holds its 4 bytes, least significant first; for a string,
// its text without the terminating NUL; for binary, its bytes; for a malformed value, nothing.
struct Value {
    ValueType type;
    std::string data;
};

// Names of sections and values compare like the registry's: ASCII letters without regard to
// case, every other byte exactly.
bool NamesEqual(std::string_view a, std::string_view b);

// The text between the quotes of a string value, escaped so that it reads back as the same bytes.
std::string EscapeText(std::string_view bytes);
std::string FormatDwordLine(std::string_view name, std::uint32_t value);
std::string FormatStringLine(std::string_view name, std::string_view text);
std::string FormatSectionLine(std::string_view section);

// The whole file as lines, each with its own line ending, so that what is not changed is
// written back exactly as it was read.
class Document {
public:
    static Document Parse(std::string_view bytes);
    std::string Serialize() const;

    bool HasSection(std::string_view section) const;
    // The first value of that name in the section; nullopt when there is none.
    std::optional<Value> Find(std::string_view section, std::string_view name) const;
    // The line that value stands on, counting from 1, for messages about it.
    std::optional<std::size_t> LineNumberOf(std::string_view section, std::string_view name) const;

    // Appends an empty section at the end of the file unless it is there already.
    void AddSection(std::string_view section);
    // Sets the value, in place of the first line holding that name in the section (whatever its
    // type; the name keeps its stored spelling), or after the section's last value when there is
    // none, adding the section if needed.
    void SetDword(std::string_view section, std::string_view name, std::uint32_t value);
    void SetString(std::string_view section, std::string_view name, std::string_view text);

private:
    struct Line {
        std::string text; // without its line ending
        std::string ending;
    };

    using LineFormatter = std::function<std::string(std::string_view name)>;

    void SetValueLine(std::string_view section, std::string_view name, const LineFormatter& format);
    std::optional<std::size_t> FindLine(std::string_view section, std::string_view name) const;
    std::optional<std::size_t> LastLineOfSection(std::string_view section) const;
    void InsertLineAfter(std::size_t index, std::string text);
    void AppendLine(std::string text);

    bool m_byteOrderMark = false;
    std::vector<Line> m_lines;
};

} // namespace regformat
