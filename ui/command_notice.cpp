/*
 * Words the summary and body of a notice for a finished, empty or refused command, and counts the
 * characters a finished one reports. The count and the wording are separate steps: the caller
 * passes the number in, and only then are its digits grouped. No state is kept, and showing the
 * notice is left to the caller.
 */
#include "ui/command_notice.h"

#include <string>

namespace {

// 1234 as "1,234".
std::string WithThousands(int number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in where the digits left are a multiple of three: 1234 gets one at index 1,
        // with three left. The test for index 0 keeps 123 from becoming ",123".
        if (at > 0 && (digits.size() - at) % 3 == 0)
            grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

// How many bytes after a lead byte complete its character, or -1 when it leads none.
int ContinuationsAfter(unsigned char lead) {
    // C0 and C1 are left out because they could only start overlong forms.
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
    const std::string count =
        WithThousands(characters) + (characters == 1 ? " character" : " characters");
    return {CString((encrypt ? "Encrypted " : "Decrypted ") + count),
            onClipboard ? "The result is on the clipboard." : "The result is in the text box."};
}

CommandNotice NothingToDoNotice(bool encrypt) {
    return {encrypt ? "Nothing to encrypt" : "Nothing to decrypt", "The text box is empty."};
}

CommandNotice RefusedNotice(bool encrypt, const CString& why) {
    return {encrypt ? "Could not encrypt" : "Could not decrypt", why};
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
            // Counts the lead byte too. A sequence cut short keeps length 1, so E2 82 at the end
            // of the text counts as two.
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
