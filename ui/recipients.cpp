#include "ui/recipients.h"

#include "common/controls_shown.h"

#include <string_view>

namespace {

constexpr std::string_view BLANKS = " \t";

std::string_view Trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(BLANKS);
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(BLANKS) - start + 1);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
        if (a != prefix[i])
            return false;
    }
    return true;
}

// Enough of a key to tell it from another at a glance: its start and its end.
std::string ShortKey(const seal::Recipient& recipient) {
    const std::string line = seal::FormatRecipient(recipient);
    if (recipient.type == seal::KeyType::X25519)
        return line.size() <= 20 ? line : line.substr(0, 12) + "…" + line.substr(line.size() - 6);
    // An SSH key's base64 begins with its type, the same for every key of that type.
    const std::size_t typeEnd = line.find(' ');
    const std::size_t keyEnd = line.find(' ', typeEnd + 1);
    const std::string type = line.substr(0, typeEnd);
    const std::string key = line.substr(typeEnd + 1, keyEnd - typeEnd - 1);
    std::string shown = type + " …" + key.substr(key.size() > 8 ? key.size() - 8 : 0);
    if (!recipient.comment.empty())
        shown += " (" + recipient.comment + ")";
    return shown;
}

// The start of a line not understood, so that the user finds it in the file; never of a line that
// holds a secret key, which the list would show to anyone looking at the screen.
std::string LineStart(std::string_view text) {
    constexpr std::size_t SHOWN = 24;
    if (StartsWithIgnoringCase(text, "AGE-SECRET-KEY-") ||
        text.find("PRIVATE KEY") != std::string_view::npos)
        return {};
    std::string start = WithControlsShown(text.substr(0, SHOWN));
    return text.size() > SHOWN ? start + "…" : start;
}

} // namespace

RecipientsFile LoadRecipientsFile() {
    RecipientsFile file;
    CString text;
    file.bRead = AfxReadRecipientsFile(text, file.strWhy);
    if (!file.bRead)
        return file;
    file.lines = seal::ParseRecipientsFile(text.Str());
    file.recipients = seal::RecipientsIn(file.lines);
    for (std::size_t i = 0; i < file.lines.size(); ++i)
        if (file.lines[i].kind == seal::LineKind::NotUnderstood)
            file.notUnderstood.push_back({i + 1, file.lines[i].problem});
    return file;
}

CString DescribeNotUnderstood(const RecipientsFile& file) {
    std::string text;
    for (const RecipientsFile::NotUnderstood& line : file.notUnderstood) {
        if (!text.empty())
            text += "\n";
        // TRANSLATORS: %zu is the line's number, %s what is wrong with it.
        text += Format(Tr("Line %zu (%s) is not understood and is kept as it is."), line.lineNumber,
                       line.problem.c_str());
    }
    return CString(std::move(text));
}

BOOL SaveRecipientsFile(const std::vector<seal::RecipientsLine>& lines, CString& strWhy) {
    return AfxWriteRecipientsFile(CString(seal::FormatRecipientsFile(lines)), strWhy);
}

std::vector<RecipientsEntry> EntriesOf(const std::vector<seal::RecipientsLine>& lines) {
    std::vector<RecipientsEntry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const seal::RecipientsLine& line = lines[i];
        if (line.kind == seal::LineKind::NotUnderstood) {
            entries.push_back({i, false, {}, false});
        } else if (line.kind == seal::LineKind::Recipient) {
            RecipientsEntry entry{i, true, {}, false};
            if (i > 0 && lines[i - 1].kind == seal::LineKind::Comment) {
                entry.hasNameLine = true;
                entry.name = Trimmed(std::string_view(lines[i - 1].text).substr(1));
            }
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::string EntryText(const std::vector<seal::RecipientsLine>& lines,
                      const RecipientsEntry& entry) {
    const seal::RecipientsLine& line = lines[entry.line];
    if (!entry.understood) {
        const std::string start = LineStart(line.text);
        // TRANSLATORS: an entry of the list. %zu is the line's number, %s the start of the
        // line as the file holds it, %s what is wrong with it.
        return start.empty() ? Format(Tr("Not understood, line %zu (%s)"), entry.line + 1,
                                      line.problem.c_str())
                             : Format(Tr("Not understood, line %zu: %s (%s)"), entry.line + 1,
                                      start.c_str(), line.problem.c_str());
    }
    const std::string name = entry.name.empty() ? Tr(NO_NAME) : WithControlsShown(entry.name);
    return name + "   " + ShortKey(line.recipient);
}

std::optional<RecipientsEntry> EntryWithKey(const std::vector<seal::RecipientsLine>& lines,
                                            const seal::Recipient& recipient) {
    for (const RecipientsEntry& entry : EntriesOf(lines))
        if (entry.understood && lines[entry.line].recipient == recipient)
            return entry;
    return std::nullopt;
}

std::optional<RecipientsEntry> EntryWithText(const std::vector<seal::RecipientsLine>& lines,
                                             const std::string& text) {
    for (const RecipientsEntry& entry : EntriesOf(lines))
        if (lines[entry.line].text == text)
            return entry;
    return std::nullopt;
}

void RemoveEntry(std::vector<seal::RecipientsLine>& lines, const RecipientsEntry& entry) {
    const auto first = static_cast<std::ptrdiff_t>(entry.line - (entry.hasNameLine ? 1 : 0));
    lines.erase(lines.begin() + first, lines.begin() + static_cast<std::ptrdiff_t>(entry.line) + 1);
}
