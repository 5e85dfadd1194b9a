#include "ui/key_strength.h"

#include "common/facts.h"
#include "common/translation.h"
#include "seal/age.h"
#include "strength/strength.h"

#include <string>
#include <string_view>

namespace {

strength::KeyStrength Judged(const CString& key) {
    return strength::JudgeKey(key, seal::DEFAULT_WORK_FACTOR);
}

} // namespace

CString KeyStrengthLine(const CString& key) {
    return strength::StrengthLine(Judged(key));
}

std::optional<CString> SealRefusal(const CString& key) {
    const strength::KeyStrength judged = Judged(key);
    if (judged.shipped)
        return CString(Tr(SEAL_REFUSED_SHIPPED_KEY));
    if (judged.IsStrongEnoughToSeal())
        return std::nullopt;
    return CString(strength::WeakKeySentence(judged) + "\n\n" +
                   Tr("Press Key... and then Generate for a strong key of random words, or use a "
                      "long phrase of random words, and give it to the other side some other way "
                      "than the text itself."));
}

CString OneLine(const CString& message) {
    const std::string_view text = message;
    std::string line;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.substr(at, 2) == "\n\n") {
            line += ' ';
            ++at;
        } else {
            line += text[at];
        }
    }
    return line;
}

std::optional<CString> WeakKeyQuestion(const CString& key) {
    const strength::KeyStrength judged = Judged(key);
    if (judged.IsStrongEnoughToSeal())
        return std::nullopt;
    const std::string why = judged.shipped ? std::string(Tr(SEAL_REFUSED_SHIPPED_KEY))
                                           : strength::WeakKeySentence(judged);
    return CString(why + "\n\n" +
                   Tr("Take this key anyway?  Encrypt! will still refuse to seal with it; the "
                      "classic scramble and Decrypt! take it.  Press No to go back, and Generate "
                      "for a strong key."));
}
