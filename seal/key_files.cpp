#include "seal/key_files.h"

#include "common/translation.h"
#include "seal/armor.h"
#include "seal/header.h"
#include "seal/ssh_keys.h"

namespace seal {

namespace {

struct Line {
    std::string_view text;
    std::string_view lineBreak;
};

// The lines of a text, each without its line feed and the CR before it.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        Line line;
        if (end == std::string_view::npos) {
            // A last line without its line feed may still end in the CR of one.
            line.text = text;
            text = {};
            if (line.text.ends_with('\r')) {
                line.text.remove_suffix(1);
                line.lineBreak = "\r";
            }
        } else {
            line.text = text.substr(0, end);
            line.lineBreak = "\n";
            text.remove_prefix(end + 1);
            if (line.text.ends_with('\r')) {
                line.text.remove_suffix(1);
                line.lineBreak = "\r\n";
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::vector<RecipientsLine> ParseRecipientsFile(std::string_view text) {
    std::vector<RecipientsLine> lines;
    for (const Line& line : SplitLines(text)) {
        RecipientsLine read;
        read.text = line.text;
        read.lineBreak = line.lineBreak;
        if (line.text.empty()) {
            read.kind = LineKind::Blank;
        } else if (line.text.starts_with('#')) {
            read.kind = LineKind::Comment;
        } else {
            RecipientParse parse = ParseRecipient(line.text);
            if (parse.recipient) {
                read.kind = LineKind::Recipient;
                read.recipient = std::move(*parse.recipient);
            } else {
                read.kind = LineKind::NotUnderstood;
                read.problem = std::move(parse.problem);
            }
        }
        lines.push_back(std::move(read));
    }
    return lines;
}

std::string FormatRecipientsFile(const std::vector<RecipientsLine>& lines) {
    std::string text;
    for (const RecipientsLine& line : lines)
        text += line.text + line.lineBreak;
    return text;
}

std::vector<Recipient> RecipientsIn(const std::vector<RecipientsLine>& lines) {
    std::vector<Recipient> recipients;
    for (const RecipientsLine& line : lines)
        if (line.kind == LineKind::Recipient)
            recipients.push_back(line.recipient);
    return recipients;
}

void AppendRecipient(std::vector<RecipientsLine>& lines, std::string_view name,
                     const Recipient& recipient) {
    if (!lines.empty() && lines.back().lineBreak.empty())
        lines.back().lineBreak = "\n";
    RecipientsLine comment;
    comment.kind = LineKind::Comment;
    comment.text = "# ";
    for (const char c : name)
        comment.text += c == '\r' || c == '\n' ? ' ' : c;
    comment.lineBreak = "\n";
    lines.push_back(std::move(comment));
    RecipientsLine key;
    key.kind = LineKind::Recipient;
    key.text = FormatRecipient(recipient);
    key.lineBreak = "\n";
    key.recipient = recipient;
    lines.push_back(std::move(key));
}

IdentityFile ParseIdentityFile(std::string_view text) {
    IdentityFile file;
    // What age looks at first: a key file of SSH, or a sealed file of identities.
    if (text.starts_with("-----BEGIN")) {
        if (!text.starts_with(ssh::PRIVATE_KEY_BEGIN)) {
            file.problem = Tr("it is a key in a PEM format other than OpenSSH's own; ssh-keygen -p "
                              "-f FILE writes it in OpenSSH's format");
            if (text.starts_with(ARMOR_BEGIN))
                file.problem = Tr("it is a sealed identity file, which Hushpad does not open");
            return file;
        }
        IdentityParse parse = ssh::ParsePrivateKeyFile(text);
        if (parse.identity)
            file.identities.push_back(std::move(*parse.identity));
        else
            file.problem = std::move(parse.problem);
        return file;
    }
    if (text.starts_with(VERSION_PREFIX)) {
        file.problem = Tr("it is a sealed identity file, which Hushpad does not open");
        return file;
    }
    std::size_t number = 0;
    for (const Line& line : SplitLines(text)) {
        ++number;
        if (line.text.empty() || line.text.starts_with('#'))
            continue;
        IdentityParse parse = ParseIdentity(line.text);
        if (!parse.identity) {
            file.identities.clear();
            // TRANSLATORS: %zu is the line's number, %s what is wrong with it.
            file.problem = Format(Tr("line %zu: %s"), number, parse.problem.c_str());
            return file;
        }
        file.identities.push_back(std::move(*parse.identity));
    }
    if (file.identities.empty())
        file.problem = Tr("it holds no secret key (AGE-SECRET-KEY-1…)");
    return file;
}

} // namespace seal
