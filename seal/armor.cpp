#include "seal/armor.h"

#include "common/translation.h"
#include "seal/base64.h"

#include <algorithm>
#include <optional>

namespace seal {

namespace {

constexpr std::size_t LINE_COLUMNS = 64;
// The bytes that make one full line.
constexpr std::size_t LINE_BYTES = LINE_COLUMNS / 4 * 3;

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(ARMOR_WHITESPACE) == std::string_view::npos;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

void ArmorWriter::Begin(std::string& out) {
    if (!m_begun) {
        out.append(ARMOR_BEGIN).append(m_lineBreak);
        m_begun = true;
    }
}

void ArmorWriter::Write(std::string_view bytes, std::string& out) {
    Begin(out);
    // Only whole lines go out; what is left for the next call is less than one.
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), LINE_BYTES - m_pending.size());
        m_pending.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_pending.size() == LINE_BYTES) {
            out.append(EncodeBase64(m_pending, Padding::Padded)).append(m_lineBreak);
            m_pending.clear();
        }
    }
}

void ArmorWriter::Finish(std::string& out) {
    Begin(out);
    if (!m_pending.empty())
        out.append(EncodeBase64(m_pending, Padding::Padded)).append(m_lineBreak);
    m_pending.clear();
    out.append(ARMOR_END).append(m_lineBreak);
}

bool ArmorReader::Fail(std::string problem) {
    m_state = State::Failed;
    m_problem = std::move(problem);
    return false;
}

// White space outside the block stays out of the line as it comes, so that it may be of any
// length: lines of it before and after the block, and what stands before the BEGIN mark or
// after the END mark on their lines.
bool ArmorReader::Append(std::string_view piece) {
    const auto skipWhitespace = [&piece] {
        piece.remove_prefix(std::min(piece.find_first_not_of(ARMOR_WHITESPACE), piece.size()));
    };
    if (m_state == State::Before || m_state == State::After) {
        if (m_line.empty())
            skipWhitespace();
    } else if (m_state == State::Body || m_state == State::AfterLastLine) {
        // As far as the END mark reaches first: once the line is the mark, only white space
        // may follow it.
        const std::size_t take =
            std::min(piece.size(), ARMOR_END.size() - std::min(m_line.size(), ARMOR_END.size()));
        m_line.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (m_line == ARMOR_END)
            skipWhitespace();
    }
    // No line of the armor, its CR included, is longer than this.
    if (m_line.size() + piece.size() > LINE_COLUMNS + 1)
        return Fail(Tr("an armor line is too long"));
    m_line.append(piece);
    return true;
}

bool ArmorReader::TakeLine(std::string_view line, std::string& out) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    switch (m_state) {
    case State::Before:
        if (line == ARMOR_BEGIN) {
            m_state = State::Body;
            return true;
        }
        if (IsBlank(line))
            return true;
        return Fail(Tr("the armor does not begin with its BEGIN line"));
    case State::Body: {
        if (line == ARMOR_END) {
            if (!m_anyBodyLine)
                return Fail(Tr("the armor holds nothing"));
            m_state = State::After;
            return true;
        }
        // Full lines of 64 columns; the last may be shorter, in groups of four with padding.
        if (line.empty() || line.size() > LINE_COLUMNS || line.size() % 4 != 0)
            return Fail(Tr("an armor line is not of a length the armor allows"));
        const std::optional<std::string> bytes = DecodeBase64(line, Padding::Padded);
        if (!bytes)
            return Fail(Tr("an armor line is not canonical base64"));
        out += *bytes;
        m_anyBodyLine = true;
        if (line.size() < LINE_COLUMNS || line.back() == '=')
            m_state = State::AfterLastLine;
        return true;
    }
    case State::AfterLastLine:
        if (line == ARMOR_END) {
            m_state = State::After;
            return true;
        }
        return Fail(Tr("the armor goes on after its last line, or has no END line"));
    case State::After:
        if (IsBlank(line))
            return true;
        return Fail(Tr("there is more than whitespace after the armor's END line"));
    case State::Failed:
        break;
    }
    return false;
}

bool ArmorReader::Read(std::string_view text, std::string& out) {
    if (m_state == State::Failed)
        return false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (!Append(text.substr(0, end)))
            return false;
        if (end == std::string_view::npos)
            return true;
        text.remove_prefix(end + 1);
        const bool taken = TakeLine(m_line, out);
        m_line.clear();
        if (!taken)
            return false;
    }
    return true;
}

bool ArmorReader::Finish(std::string& out) {
    if (m_state == State::Failed)
        return false;
    if (!m_line.empty()) {
        const bool taken = TakeLine(m_line, out);
        m_line.clear();
        if (!taken)
            return false;
    }
    if (m_state != State::After)
        return Fail(m_state == State::Before ? Tr("there is no armor")
                                             : Tr("the armor has no END line"));
    return true;
}

ArmoredBlock FindArmoredBlock(std::string_view text) {
    const std::size_t begins = Count(text, ARMOR_BEGIN);
    const std::size_t ends = Count(text, ARMOR_END);
    ArmoredBlock block;
    if (begins == 0 && ends == 0)
        return block;
    if (begins > 1) {
        block.kind = ArmoredBlock::Kind::Several;
        return block;
    }
    const std::size_t begin = text.find(ARMOR_BEGIN);
    const std::size_t end = text.find(ARMOR_END);
    if (begins == 1 && ends == 1 && begin < end) {
        block.kind = ArmoredBlock::Kind::One;
        block.begin = begin;
        block.end = end + ARMOR_END.size();
        return block;
    }
    block.kind = ArmoredBlock::Kind::Incomplete;
    return block;
}

} // namespace seal
