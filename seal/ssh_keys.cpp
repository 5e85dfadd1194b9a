#include "seal/ssh_keys.h"

#include "common/translation.h"
#include "seal/base64.h"

#include <cstdint>

namespace seal::ssh {

namespace {

constexpr std::string_view PRIVATE_KEY_MAGIC{"openssh-key-v1\0", 15};
// The private part is padded to this when it is not encrypted.
constexpr std::size_t UNENCRYPTED_BLOCK_SIZE = 8;

std::string NotASealingType(std::string_view type) {
    // TRANSLATORS: %s is the key's type, ssh-dss or ecdsa-sha2-nistp256.
    return Format(Tr("it is an SSH key of type %s; Hushpad seals to ssh-ed25519 and ssh-rsa keys "
                     "only"),
                  std::string(type).c_str());
}

// Reads SSH's wire form: 32-bit lengths and numbers, big-endian, and strings behind them.
class WireReader {
public:
    explicit WireReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Number(std::uint32_t& value) {
        if (m_bytes.size() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(m_bytes[i]);
        m_bytes.remove_prefix(4);
        return true;
    }
    bool String(std::string_view& value) {
        std::uint32_t size = 0;
        if (!Number(size) || size > m_bytes.size())
            return false;
        value = m_bytes.substr(0, size);
        m_bytes.remove_prefix(size);
        return true;
    }
    // A positive mpint, its magnitude without the zero byte that keeps a high bit positive.
    bool PositiveNumber(std::string_view& value) {
        if (!String(value) || value.empty() || (value[0] & 0x80) != 0)
            return false;
        if (value[0] == 0) {
            // A leading zero only where the next byte's high bit needs it: one form per number.
            if (value.size() < 2 || (value[1] & 0x80) == 0)
                return false;
            value.remove_prefix(1);
        }
        return true;
    }
    bool AtEnd() const { return m_bytes.empty(); }
    std::string_view Rest() const { return m_bytes; }

private:
    std::string_view m_bytes;
};

bool IsOdd(std::string_view number) {
    return !number.empty() && (number.back() & 1) != 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string_view TypeName(KeyType type) {
    return type == KeyType::SshRsa ? RSA_TYPE : ED25519_TYPE;
}

IdentityParse Refused(std::string problem) {
    IdentityParse parse;
    parse.problem = std::move(problem);
    return parse;
}

} // namespace

std::optional<PublicKeyParts> ParsePublicKey(std::string_view wire, std::string& problem) {
    WireReader reader(wire);
    std::string_view type;
    if (!reader.String(type)) {
        problem = Tr("its key is damaged: it does not begin with its type");
        return std::nullopt;
    }
    PublicKeyParts parts;
    if (type == ED25519_TYPE) {
        std::string_view key;
        if (!reader.String(key) || key.size() != crypto::X25519_SIZE || !reader.AtEnd()) {
            problem = Tr("its key is damaged: an ssh-ed25519 key is 32 bytes");
            return std::nullopt;
        }
        parts.type = KeyType::SshEd25519;
        parts.ed25519Key = key;
        return parts;
    }
    if (type == RSA_TYPE) {
        std::string_view e;
        std::string_view n;
        if (!reader.PositiveNumber(e) || !reader.PositiveNumber(n) || !reader.AtEnd() ||
            !IsOdd(n) || !IsOdd(e) || (e.size() == 1 && e[0] == 1)) {
            problem = Tr("its key is damaged: it does not hold an RSA key's two numbers");
            return std::nullopt;
        }
        parts.type = KeyType::SshRsa;
        parts.rsa = {std::string(n), std::string(e)};
        return parts;
    }
    problem = NotASealingType(type);
    return std::nullopt;
}

std::string KeyTag(std::string_view wire) {
    const crypto::Digest32 digest = crypto::Sha256(wire);
    return EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest.data()), 4),
                        Padding::None);
}

RecipientParse ParsePublicKeyLine(std::string_view line) {
    RecipientParse parse;
    const std::size_t typeEnd = line.find_first_of(" \t");
    const std::string_view type = line.substr(0, typeEnd);
    if (type != ED25519_TYPE && type != RSA_TYPE) {
        parse.problem = NotASealingType(type);
        return parse;
    }
    std::string_view rest = typeEnd == std::string_view::npos ? "" : line.substr(typeEnd);
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    const std::size_t keyEnd = rest.find_first_of(" \t");
    const std::string_view keyText = rest.substr(0, keyEnd);
    if (keyText.empty()) {
        // TRANSLATORS: %s is the key's type, ssh-ed25519 or ssh-rsa.
        parse.problem = Format(Tr("the key itself is missing after %s"), std::string(type).c_str());
        return parse;
    }
    const std::optional<std::string> wire = DecodeBase64(keyText, Padding::Padded);
    if (!wire) {
        parse.problem = Tr("its key is not base64: a character is mistyped, missing or extra");
        return parse;
    }
    std::string problem;
    const std::optional<PublicKeyParts> parts = ParsePublicKey(*wire, problem);
    if (!parts) {
        parse.problem = std::move(problem);
        return parse;
    }
    if (TypeName(parts->type) != type) {
        // TRANSLATORS: %s and %s are kinds of keys, ssh-rsa and ssh-ed25519.
        parse.problem = Format(Tr("it says %s but holds an %s key"), std::string(type).c_str(),
                               std::string(TypeName(parts->type)).c_str());
        return parse;
    }
    if (parts->type == KeyType::SshRsa) {
        const int bits = crypto::RsaBits(parts->rsa.n);
        if (bits < MIN_RSA_BITS) {
            parse.problem = Format(Tr("its RSA key has only %d bits; Hushpad seals to RSA keys "
                                      "of %d bits or more"),
                                   bits, MIN_RSA_BITS);
            return parse;
        }
    } else {
        const std::optional<std::string> point =
            crypto::Ed25519ToX25519PublicKey(parts->ed25519Key);
        if (!point || crypto::IsLowOrder(*point)) {
            parse.problem = Tr("its key is damaged: it is no point that can be sealed to");
            return parse;
        }
    }
    Recipient recipient;
    recipient.type = parts->type;
    recipient.key = *wire;
    recipient.comment = keyEnd == std::string_view::npos ? "" : Trimmed(rest.substr(keyEnd));
    parse.recipient = std::move(recipient);
    return parse;
}

IdentityParse ParsePrivateKeyFile(std::string_view text) {
    // The lines between BEGIN and END, which must be the first and the last.
    const std::string_view trimmed = Trimmed(text);
    if (!trimmed.starts_with(PRIVATE_KEY_BEGIN) || !trimmed.ends_with(PRIVATE_KEY_END) ||
        trimmed.size() < PRIVATE_KEY_BEGIN.size() + PRIVATE_KEY_END.size())
        // TRANSLATORS: %s is the file's first line as OpenSSH writes it.
        return Refused(Format(Tr("it is not an OpenSSH private key file: it does not begin with "
                                 "\"%s\" and end with its END line"),
                              std::string(PRIVATE_KEY_BEGIN).c_str()));
    std::string_view body =
        trimmed.substr(PRIVATE_KEY_BEGIN.size(),
                       trimmed.size() - PRIVATE_KEY_BEGIN.size() - PRIVATE_KEY_END.size());
    crypto::SecretBytes base64;
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        base64.Append(Trimmed(body.substr(0, end)));
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    }
    std::optional<std::string> decoded = DecodeBase64(base64.View(), Padding::Padded);
    if (!decoded)
        return Refused(Tr("the OpenSSH private key is damaged: it is not base64"));
    const crypto::SecretBytes bytes(*decoded);
    crypto::Cleanse(decoded->data(), decoded->size());
    decoded.reset();

    WireReader reader(bytes.View());
    const std::string_view magic = reader.Rest().substr(0, PRIVATE_KEY_MAGIC.size());
    if (magic != PRIVATE_KEY_MAGIC)
        return Refused(Tr("the OpenSSH private key is damaged: it is not in OpenSSH's key format"));
    reader = WireReader(reader.Rest().substr(PRIVATE_KEY_MAGIC.size()));
    std::string_view cipher;
    std::string_view kdf;
    std::string_view kdfOptions;
    std::uint32_t keys = 0;
    std::string_view publicWire;
    std::string_view privatePart;
    if (!reader.String(cipher) || !reader.String(kdf) || !reader.String(kdfOptions) ||
        !reader.Number(keys) || keys != 1 || !reader.String(publicWire) ||
        !reader.String(privatePart) || !reader.AtEnd())
        return Refused(Tr("the OpenSSH private key is damaged: its parts do not add up"));
    if (cipher != "none" || kdf != "none")
        return Refused(Tr("the OpenSSH private key is protected with a passphrase, and Hushpad "
                          "reads only keys without one"));
    std::string_view publicType;
    if (WireReader(publicWire).String(publicType) && publicType != ED25519_TYPE &&
        publicType != RSA_TYPE)
        // TRANSLATORS: %s is the key's type.
        return Refused(Format(Tr("it is an OpenSSH key of type %s; Hushpad opens texts with "
                                 "ssh-ed25519 and ssh-rsa keys only"),
                              std::string(publicType).c_str()));
    std::string problem;
    const std::optional<PublicKeyParts> parts = ParsePublicKey(publicWire, problem);
    if (!parts)
        return Refused(Tr("the OpenSSH private key is damaged: its public key is malformed"));

    WireReader secret(privatePart);
    std::uint32_t check = 0;
    std::uint32_t checkAgain = 0;
    std::string_view type;
    if (!secret.Number(check) || !secret.Number(checkAgain) || check != checkAgain ||
        !secret.String(type) || type != TypeName(parts->type))
        return Refused(Tr("the OpenSSH private key is damaged: its private part does not match"));
    Recipient publicKey;
    publicKey.type = parts->type;
    publicKey.key = publicWire;
    std::string_view comment;
    std::optional<Identity> identity;
    if (parts->type == KeyType::SshEd25519) {
        std::string_view edPublic;
        std::string_view edSecret;
        if (!secret.String(edPublic) || !secret.String(edSecret) || !secret.String(comment) ||
            edPublic != parts->ed25519Key || edSecret.size() != 64 ||
            edSecret.substr(32) != edPublic)
            return Refused(
                Tr("the OpenSSH private key is damaged: its private part does not match"));
        crypto::Key32 seed;
        std::copy(edSecret.begin(), edSecret.begin() + 32, seed.bytes.begin());
        if (crypto::Ed25519PublicKey(seed) != edPublic)
            return Refused(Tr("the OpenSSH private key is damaged: its two halves do not match"));
        // The X25519 scalar of an Ed25519 key: the first half of the SHA-512 of its seed, which
        // is what Ed25519 itself multiplies by (X25519 clamps it the same way).
        const crypto::Key64 hash = crypto::Sha512(seed.View());
        crypto::Key32 scalar;
        std::copy(hash.bytes.begin(), hash.bytes.begin() + 32, scalar.bytes.begin());
        publicKey.comment = comment;
        identity.emplace(KeyType::SshEd25519, scalar, publicKey);
    } else {
        std::string_view n, e, d, qInverse, p, q;
        if (!secret.PositiveNumber(n) || !secret.PositiveNumber(e) || !secret.PositiveNumber(d) ||
            !secret.PositiveNumber(qInverse) || !secret.PositiveNumber(p) ||
            !secret.PositiveNumber(q) || !secret.String(comment) || n != parts->rsa.n ||
            e != parts->rsa.e)
            return Refused(
                Tr("the OpenSSH private key is damaged: its private part does not match"));
        crypto::RsaPrivateNumbers numbers;
        numbers.publicNumbers = parts->rsa;
        numbers.d = crypto::SecretBytes(d);
        numbers.p = crypto::SecretBytes(p);
        numbers.q = crypto::SecretBytes(q);
        publicKey.comment = comment;
        identity.emplace(std::move(numbers), publicKey);
    }
    // Then 1, 2, 3… up to the block size.
    const std::string_view padding = secret.Rest();
    bool padded = padding.size() < UNENCRYPTED_BLOCK_SIZE;
    for (std::size_t i = 0; i < padding.size(); ++i)
        padded = padded && static_cast<unsigned char>(padding[i]) == i + 1;
    if (!padded)
        return Refused(
            Tr("the OpenSSH private key is damaged: its private part does not end well"));
    IdentityParse parse;
    parse.identity = std::move(identity);
    return parse;
}

} // namespace seal::ssh
