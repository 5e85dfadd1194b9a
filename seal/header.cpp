#include "seal/header.h"

#include "common/translation.h"
#include "seal/base64.h"

#include <algorithm>
#include <optional>

namespace seal {

namespace {

constexpr std::size_t BODY_COLUMNS = 64;
constexpr std::string_view STANZA_MARK = "-> ";
constexpr std::size_t MAC_TEXT_SIZE = 43;

// The header's lines one at a time, each without its line feed.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : m_bytes(bytes) {}

    // The next whole line, or nothing when the bytes end before its line feed.
    std::optional<std::string_view> Next() {
        const std::size_t end = m_bytes.find('\n', m_at);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = m_bytes.substr(m_at, end - m_at);
        m_at = end + 1;
        return line;
    }
    // Where the line Next gives starts.
    std::size_t At() const { return m_at; }
    std::string_view Rest() const { return m_bytes.substr(m_at); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

bool IsVisible(char c) {
    return c >= 0x21 && c <= 0x7e;
}

HeaderParse Fault(HeaderStatus status, std::string problem = {}) {
    HeaderParse parse;
    parse.status = status;
    parse.problem = std::move(problem);
    return parse;
}

// A fault already shows in what is there, or the header is still coming.
HeaderParse Unfinished(std::string_view bytes) {
    return bytes.size() > HEADER_LIMIT ? Fault(HeaderStatus::TooLarge) : HeaderParse{};
}

// "-> " then one or more arguments of visible characters, each after a single space.
std::optional<std::vector<std::string>> SplitArguments(std::string_view line) {
    line.remove_prefix(STANZA_MARK.size());
    std::vector<std::string> arguments;
    for (;;) {
        const std::size_t space = line.find(' ');
        const std::string_view argument = line.substr(0, space);
        if (argument.empty() || !std::all_of(argument.begin(), argument.end(), IsVisible))
            return std::nullopt;
        arguments.emplace_back(argument);
        if (space == std::string_view::npos)
            return arguments;
        line.remove_prefix(space + 1);
    }
}

} // namespace

HeaderParse ParseHeader(std::string_view bytes) {
    LineReader lines(bytes);
    const std::optional<std::string_view> version = lines.Next();
    if (!version) {
        // Cut short: whatever is there must still be able to become the version line.
        const std::string_view start = bytes.substr(0, VERSION_PREFIX.size());
        if (!VERSION_PREFIX.starts_with(start))
            return Fault(HeaderStatus::NotAge);
        return Unfinished(bytes);
    }
    if (!version->starts_with(VERSION_PREFIX))
        return Fault(HeaderStatus::NotAge);
    if (*version != VERSION_LINE)
        return Fault(HeaderStatus::UnsupportedVersion);

    Header header;
    for (;;) {
        const std::optional<std::string_view> line = lines.Next();
        if (!line) {
            if (lines.Rest().starts_with(MAC_MARK) && lines.Rest().size() > 4 + MAC_TEXT_SIZE)
                return Fault(HeaderStatus::Malformed, Tr("the header's MAC line is too long"));
            return Unfinished(bytes);
        }
        if (line->starts_with(MAC_MARK)) {
            if (header.stanzas.empty())
                return Fault(HeaderStatus::Malformed, Tr("the header has no recipient stanza"));
            if (line->size() != 4 + MAC_TEXT_SIZE || (*line)[3] != ' ')
                return Fault(HeaderStatus::Malformed, Tr("the header's MAC line is malformed"));
            const std::optional<std::string> mac = DecodeBase64(line->substr(4), Padding::None);
            if (!mac || mac->size() != header.mac.size())
                return Fault(HeaderStatus::Malformed,
                             Tr("the header's MAC is not canonical base64"));
            std::copy(mac->begin(), mac->end(), header.mac.begin());
            const std::size_t macLineStart = lines.At() - line->size() - 1;
            header.macInput = std::string(bytes.substr(0, macLineStart + MAC_MARK.size()));
            HeaderParse parse;
            parse.status = HeaderStatus::Complete;
            parse.header = std::move(header);
            parse.size = lines.At();
            return parse;
        }
        if (!line->starts_with(STANZA_MARK))
            return Fault(HeaderStatus::Malformed,
                         Tr("a header line is neither a stanza nor the MAC"));
        std::optional<std::vector<std::string>> arguments = SplitArguments(*line);
        if (!arguments)
            return Fault(HeaderStatus::Malformed, Tr("a stanza's arguments are malformed"));

        // The body: full lines of 64 columns, ended by a shorter one, which may be empty.
        std::string bodyText;
        for (;;) {
            const std::optional<std::string_view> bodyLine = lines.Next();
            if (!bodyLine) {
                if (lines.Rest().size() > BODY_COLUMNS)
                    return Fault(HeaderStatus::Malformed, Tr("a stanza's body line is too long"));
                return Unfinished(bytes);
            }
            if (bodyLine->size() > BODY_COLUMNS)
                return Fault(HeaderStatus::Malformed, Tr("a stanza's body line is too long"));
            bodyText += *bodyLine;
            if (bodyLine->size() < BODY_COLUMNS)
                break;
            if (bodyText.size() > HEADER_LIMIT)
                return Fault(HeaderStatus::TooLarge);
        }
        std::optional<std::string> body = DecodeBase64(bodyText, Padding::None);
        if (!body)
            return Fault(HeaderStatus::Malformed, Tr("a stanza's body is not canonical base64"));
        header.stanzas.push_back(Stanza{std::move(*arguments), std::move(*body)});
        if (lines.At() > HEADER_LIMIT)
            return Fault(HeaderStatus::TooLarge);
    }
}

std::string FormatHeaderWithoutMac(const std::vector<Stanza>& stanzas) {
    std::string text = std::string(VERSION_LINE) + "\n";
    for (const Stanza& stanza : stanzas) {
        text += "->";
        for (const std::string& argument : stanza.arguments)
            text += " " + argument;
        text += "\n";
        const std::string body = EncodeBase64(stanza.body, Padding::None);
        // Always a last line shorter than 64 columns: empty when the body fills its lines.
        for (std::size_t at = 0;; at += BODY_COLUMNS) {
            const std::string_view line = std::string_view(body).substr(at, BODY_COLUMNS);
            text.append(line).append("\n");
            if (line.size() < BODY_COLUMNS)
                break;
        }
    }
    return text + std::string(MAC_MARK);
}

crypto::Mac HeaderMac(std::string_view macInput, const crypto::Key16& fileKey) {
    const crypto::Key32 macKey = crypto::HkdfSha256(fileKey.View(), "", "header");
    return crypto::HmacSha256(macKey, macInput);
}

std::string FormatHeader(const std::vector<Stanza>& stanzas, const crypto::Key16& fileKey) {
    const std::string macInput = FormatHeaderWithoutMac(stanzas);
    const crypto::Mac mac = HeaderMac(macInput, fileKey);
    const std::string_view macBytes(reinterpret_cast<const char*>(mac.data()), mac.size());
    return macInput + " " + EncodeBase64(macBytes, Padding::None) + "\n";
}

} // namespace seal
