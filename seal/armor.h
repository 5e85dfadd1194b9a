// The age ASCII armor: the binary file as strict PEM (RFC 7468, section 3), base64 with
// padding in lines of 64 columns between a BEGIN and an END line. Read strictly, so that an
// armored text has one form only; the reader takes LF and CR LF line breaks, and white space
// before and after the block, which runs from its BEGIN mark to its END mark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace seal {

inline constexpr std::string_view ARMOR_BEGIN = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view ARMOR_END = "-----END AGE ENCRYPTED FILE-----";
// What the BEGIN and the END line both hold: a text without it holds no armored block at all.
inline constexpr std::string_view ARMOR_LINE_MARK = " AGE ENCRYPTED FILE-----";
// What counts as white space around the block, of any length, on lines of its own or beside
// the marks: the ASCII white space that a mail or a chat pastes around a text.
inline constexpr std::string_view ARMOR_WHITESPACE = " \t\r\n\v\f";

// Binary in, armored text out, a piece at a time; holds fewer than 48 bytes between calls.
class ArmorWriter {
public:
    // lineBreak ends every line, the END line included: "\n", or "\r\n" for a text box.
    explicit ArmorWriter(std::string_view lineBreak = "\n") : m_lineBreak(lineBreak) {}

    void Write(std::string_view bytes, std::string& out);
    void Finish(std::string& out);

private:
    void Begin(std::string& out);

    std::string m_lineBreak;
    std::string m_pending;
    bool m_begun = false;
};

// Armored text in, binary out, a piece at a time; holds at most one line between calls.
class ArmorReader {
public:
    // Appends the bytes of the lines completed so far to out. False once the text is found
    // not to be strict armor; Problem() then says what is wrong.
    bool Read(std::string_view text, std::string& out);
    // The end of the text: the END line must have come (its line break may be missing).
    bool Finish(std::string& out);
    const std::string& Problem() const { return m_problem; }

private:
    enum class State { Before, Body, AfterLastLine, After, Failed };

    bool Append(std::string_view piece);
    bool TakeLine(std::string_view line, std::string& out);
    bool Fail(std::string problem);

    State m_state = State::Before;
    std::string m_line;
    bool m_anyBodyLine = false;
    std::string m_problem;
};

// Where the one armored block of a text lies, as Decrypt! looks for it among other text.
struct ArmoredBlock {
    enum class Kind {
        None,       // no BEGIN or END line at all
        One,        // one BEGIN line, then one END line: [begin, end) spans them
        Several,    // more than one BEGIN line
        Incomplete, // a BEGIN without its END, or the other way round
    };
    Kind kind = Kind::None;
    std::size_t begin = 0;
    std::size_t end = 0;
};

ArmoredBlock FindArmoredBlock(std::string_view text);

} // namespace seal
