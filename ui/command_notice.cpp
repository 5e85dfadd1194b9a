#include "ui/command_notice.h"

#include "common/translation.h"

#include <string>

namespace {

// How many bytes after a lead byte complete its character, or -1 when it leads none.
int ContinuationsAfter(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return -1;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

CommandNotice DoneNotice(bool encrypt, int characters, bool onClipboard) {
    const std::string count = WithThousands(characters);
    const auto n = static_cast<unsigned long>(characters);
    return {
        CString(encrypt ? Format(
                              // TRANSLATORS: %s is the number of characters, with its separator
                              // of thousands.
                              TrPlural("Encrypted %s character", "Encrypted %s characters", n),
                              count.c_str())
                        : Format(TrPlural("Decrypted %s character", "Decrypted %s characters", n),
                                 count.c_str())),
        onClipboard ? Tr("The result is on the clipboard.") : Tr("The result is in the text box.")};
}

CommandNotice NothingToDoNotice(bool encrypt) {
    return {encrypt ? Tr("Nothing to encrypt") : Tr("Nothing to decrypt"),
            Tr("The text box is empty.")};
}

CommandNotice RefusedNotice(bool encrypt, const CString& why) {
    return {encrypt ? Tr("Could not encrypt") : Tr("Could not decrypt"), why};
}

int CountCharacters(std::string_view text) {
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            length = 2;
        } else if (const int continuations = byte < 0x80 ? 0 : ContinuationsAfter(byte);
                   continuations > 0) {
            std::size_t whole = 1;
            while (whole <= static_cast<std::size_t>(continuations) && at + whole < text.size() &&
                   IsContinuation(static_cast<unsigned char>(text[at + whole])))
                ++whole;
            if (whole == static_cast<std::size_t>(continuations) + 1)
                length = whole;
        }
        at += length;
        ++count;
    }
    return count;
}
