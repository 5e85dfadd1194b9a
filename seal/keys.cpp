#include "seal/keys.h"

#include "common/translation.h"
#include "seal/base64.h"
#include "seal/bech32.h"
#include "seal/ssh_keys.h"

#include <algorithm>
#include <stdexcept>

namespace seal {

namespace {

constexpr std::string_view RECIPIENT_HRP = "age";
constexpr std::string_view IDENTITY_HRP = "age-secret-key-";
constexpr std::string_view RECIPIENT_PREFIX = "age1";
constexpr std::string_view IDENTITY_PREFIX = "AGE-SECRET-KEY-1";
constexpr std::string_view IDENTITY_KIND = "AGE-SECRET-KEY-";
constexpr std::string_view PLUGIN_IDENTITY_KIND = "AGE-PLUGIN-";

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

enum class KeyKind { Public, Secret };

std::string Bech32Problem(Bech32Fault fault, KeyKind kind) {
    const bool publicKey = kind == KeyKind::Public;
    switch (fault) {
    case Bech32Fault::WrongChecksum:
        return publicKey ? Tr("its checksum does not match: a character of the age public key "
                              "is mistyped, missing or extra")
                         : Tr("its checksum does not match: a character of the age secret key "
                              "is mistyped, missing or extra");
    case Bech32Fault::BadPadding:
        return publicKey ? Tr("the age public key is damaged: it ends in bits of no byte")
                         : Tr("the age secret key is damaged: it ends in bits of no byte");
    case Bech32Fault::NotBech32:
    case Bech32Fault::None:
        break;
    }
    return publicKey ? Tr("it is not an age public key: it has a character outside Bech32's "
                          "alphabet, or both upper and lower case")
                     : Tr("it is not an age secret key: it has a character outside Bech32's "
                          "alphabet, or both upper and lower case");
}

std::string NotAgeBech32(const std::string& type) {
    // TRANSLATORS: %s is the Bech32 text's type, the part before its 1.
    return Format(Tr("it is a Bech32 text of type \"%s\", not an age public key (age1…)"),
                  type.c_str());
}

RecipientParse RecipientProblem(std::string problem) {
    RecipientParse parse;
    parse.problem = std::move(problem);
    return parse;
}

RecipientParse ParseAgeRecipient(std::string_view line) {
    const Bech32Decoded decoded = DecodeBech32(line);
    if (decoded.fault != Bech32Fault::None)
        return RecipientProblem(Bech32Problem(decoded.fault, KeyKind::Public));
    const std::string& hrp = decoded.text.hrp;
    if (hrp != RECIPIENT_HRP) {
        // age1NAME1… is the public key of an age plugin's identity.
        if (hrp.starts_with(RECIPIENT_PREFIX))
            // TRANSLATORS: %s is the plugin's name.
            return RecipientProblem(Format(Tr("it is a key for the age plugin \"%s\", which "
                                              "Hushpad does not use"),
                                           hrp.substr(4).c_str()));
        return RecipientProblem(NotAgeBech32(hrp));
    }
    if (decoded.text.data.Size() != crypto::X25519_SIZE)
        return RecipientProblem(Format(Tr("it holds %zu bytes, not the 32 of an age public key"),
                                       decoded.text.data.Size()));
    if (crypto::IsLowOrder(decoded.text.data.View()))
        return RecipientProblem(Tr("its key is no point that can be sealed to"));
    RecipientParse parse;
    parse.recipient = Recipient{KeyType::X25519, std::string(decoded.text.data.View()), {}};
    return parse;
}

} // namespace

bool operator==(const Recipient& a, const Recipient& b) {
    return a.type == b.type && a.key == b.key;
}

std::string FormatRecipient(const Recipient& recipient) {
    if (recipient.type == KeyType::X25519)
        return EncodeBech32(RECIPIENT_HRP, recipient.key);
    std::string line(recipient.type == KeyType::SshRsa ? ssh::RSA_TYPE : ssh::ED25519_TYPE);
    line += " " + EncodeBase64(recipient.key, Padding::Padded);
    if (!recipient.comment.empty())
        line += " " + recipient.comment;
    return line;
}

RecipientParse ParseRecipient(std::string_view line) {
    if (line.empty())
        return RecipientProblem(Tr("the line is empty"));
    if (line.starts_with("ssh-") || line.starts_with("ecdsa-") || line.starts_with("sk-"))
        return ssh::ParsePublicKeyLine(line);
    if (line.starts_with(RECIPIENT_PREFIX))
        return ParseAgeRecipient(line);
    if (StartsWithIgnoringCase(line, IDENTITY_PREFIX))
        return RecipientProblem(
            Tr("it is a secret key (AGE-SECRET-KEY-1…), which must stay with its "
               "owner: seal to its public key (age1…), which age-keygen -y shows"));
    if (StartsWithIgnoringCase(line, RECIPIENT_PREFIX))
        return RecipientProblem(Tr("it is written in upper case: an age public key is age1… in "
                                   "lower case"));
    // Some other Bech32 text that checks, such as a key of another program.
    const Bech32Decoded decoded = DecodeBech32(line);
    if (decoded.fault == Bech32Fault::None)
        return RecipientProblem(NotAgeBech32(decoded.text.hrp));
    return RecipientProblem(Tr("it is neither an age public key (age1…) nor an SSH public key "
                               "(ssh-ed25519 …, ssh-rsa …)"));
}

// ---- Identities ------------------------------------------------------------------------------

Identity Identity::Generate() {
    crypto::Key32 secret;
    crypto::RandomBytes(secret.bytes.data(), secret.bytes.size());
    return Identity(KeyType::X25519, secret,
                    Recipient{KeyType::X25519, crypto::X25519PublicKey(secret), {}});
}

Identity::Identity(KeyType type, const crypto::Key32& scalar, Recipient publicKey)
    : m_scalar(scalar), m_publicKey(std::move(publicKey)) {
    m_publicKey.type = type;
}

Identity::Identity(crypto::RsaPrivateNumbers numbers, Recipient publicKey)
    : m_rsa(std::move(numbers)), m_publicKey(std::move(publicKey)) {
    m_publicKey.type = KeyType::SshRsa;
}

crypto::SecretBytes Identity::Text() const {
    crypto::SecretBytes text;
    if (Type() != KeyType::X25519)
        return text;
    std::string lower = EncodeBech32(IDENTITY_HRP, m_scalar.View());
    for (char& c : lower)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    text.Append(lower);
    crypto::Cleanse(lower.data(), lower.size());
    return text;
}

IdentityParse ParseIdentity(std::string_view line) {
    IdentityParse parse;
    if (!line.starts_with(IDENTITY_KIND)) {
        if (StartsWithIgnoringCase(line, IDENTITY_KIND))
            parse.problem = Tr("it is written in lower case: a secret key is AGE-SECRET-KEY-1… in "
                               "upper case");
        else if (line.starts_with(PLUGIN_IDENTITY_KIND))
            parse.problem = Tr("it is the identity of an age plugin, which Hushpad does not use");
        else if (line.starts_with(RECIPIENT_PREFIX))
            parse.problem = Tr("it is a public key (age1…), which seals but cannot open: the "
                               "secret key is the AGE-SECRET-KEY-1… line");
        else
            parse.problem = Tr("it is not an age secret key (AGE-SECRET-KEY-1…)");
        return parse;
    }
    const Bech32Decoded decoded = DecodeBech32(line);
    if (decoded.fault != Bech32Fault::None) {
        parse.problem = Bech32Problem(decoded.fault, KeyKind::Secret);
        return parse;
    }
    if (decoded.text.hrp != IDENTITY_HRP) {
        // TRANSLATORS: %s is the start of the key, "AGE-PLUGIN-YUBIKEY-".
        parse.problem = Format(Tr("it is a secret key of another kind (%s1…), which Hushpad does "
                                  "not use"),
                               Upper(decoded.text.hrp).c_str());
        return parse;
    }
    if (decoded.text.data.Size() != crypto::X25519_SIZE) {
        parse.problem = Format(Tr("it holds %zu bytes, not the 32 of an age secret key"),
                               decoded.text.data.Size());
        return parse;
    }
    crypto::Key32 secret;
    std::copy(decoded.text.data.View().begin(), decoded.text.data.View().end(),
              secret.bytes.begin());
    parse.identity.emplace(KeyType::X25519, secret,
                           Recipient{KeyType::X25519, crypto::X25519PublicKey(secret), {}});
    return parse;
}

crypto::SecretBytes KeygenText(const Identity& identity, std::time_t created) {
    if (identity.Type() != KeyType::X25519)
        throw std::invalid_argument("age-keygen's file holds X25519 identities only");
    std::tm local{};
    localtime_r(&created, &local);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &local);
    std::string zone = "Z";
    if (local.tm_gmtoff != 0) {
        const long minutes = (local.tm_gmtoff < 0 ? -local.tm_gmtoff : local.tm_gmtoff) / 60;
        const auto twoDigits = [](long value) {
            return std::string{static_cast<char>('0' + value / 10 % 10),
                               static_cast<char>('0' + value % 10)};
        };
        zone = (local.tm_gmtoff < 0 ? "-" : "+") + twoDigits(minutes / 60) + ":" +
               twoDigits(minutes % 60);
    }
    crypto::SecretBytes text;
    text.Append("# created: " + std::string(time) + zone + "\n");
    text.Append("# public key: " + FormatRecipient(identity.PublicKey()) + "\n");
    text.Append(identity.Text().View());
    text.Append("\n");
    return text;
}

} // namespace seal
