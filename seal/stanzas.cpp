#include "seal/stanzas.h"

#include "common/translation.h"
#include "seal/base64.h"
#include "seal/ssh_keys.h"

#include <algorithm>

namespace seal {

namespace {

constexpr std::string_view X25519_LABEL = "age-encryption.org/v1/X25519";
constexpr std::string_view ED25519_LABEL = "age-encryption.org/v1/ssh-ed25519";
constexpr std::string_view RSA_LABEL = "age-encryption.org/v1/ssh-rsa";
constexpr std::size_t FILE_KEY_SIZE = 16;
// The file key and its tag.
constexpr std::size_t WRAPPED_SIZE = FILE_KEY_SIZE + crypto::AEAD_TAG_SIZE;

Unwrap Malformed(std::string problem) {
    return Unwrap{UnwrapStatus::Malformed, std::move(problem)};
}

Unwrap NotMine() {
    return Unwrap{};
}

// A fresh ephemeral secret and its share: what an X25519 or ssh-ed25519 stanza sends.
struct Ephemeral {
    crypto::Key32 secret;
    std::string share;
};

Ephemeral NewEphemeral() {
    Ephemeral ephemeral;
    crypto::RandomBytes(ephemeral.secret.bytes.data(), ephemeral.secret.bytes.size());
    ephemeral.share = crypto::X25519PublicKey(ephemeral.secret);
    return ephemeral;
}

// The secret shared with the holder of point, or a fault the sealer cannot help: a recipient
// whose key is of low order was refused when it was read.
crypto::Key32 SharedWith(const crypto::Key32& scalar, std::string_view point) {
    crypto::Key32 shared;
    if (!crypto::X25519(scalar, point, shared))
        throw crypto::CryptoError(Tr("a recipient's key is of low order"));
    return shared;
}

std::string Sealed(const crypto::Key32& wrapKey, const crypto::Key16& fileKey) {
    std::string body;
    crypto::AeadSeal(wrapKey, crypto::AeadNonce{}, fileKey.View(), body);
    return body;
}

// The body opened into fileKey; false when its tag does not check.
bool Opened(const crypto::Key32& wrapKey, std::string_view body, crypto::Key16& fileKey) {
    std::string opened;
    opened.reserve(FILE_KEY_SIZE);
    const bool ok = crypto::AeadOpen(wrapKey, crypto::AeadNonce{}, body, opened) &&
                    opened.size() == FILE_KEY_SIZE;
    if (ok)
        std::copy(opened.begin(), opened.end(), fileKey.bytes.begin());
    crypto::Cleanse(opened.data(), opened.size());
    return ok;
}

// An X25519 point in a stanza's argument: canonical base64 of 32 bytes.
std::optional<std::string> Share(std::string_view argument) {
    std::optional<std::string> share = DecodeBase64(argument, Padding::None);
    if (!share || share->size() != crypto::X25519_SIZE)
        return std::nullopt;
    return share;
}

// The ssh-ed25519 stanza's extra step: the shared secret multiplied by a scalar made of the
// whole SSH key, so that a stanza is bound to that key and not only to its X25519 point.
bool Tweaked(std::string_view sshWire, crypto::Key32& shared) {
    const crypto::Key32 tweak = crypto::HkdfSha256("", sshWire, ED25519_LABEL);
    const crypto::Key32 untweaked = shared;
    return crypto::X25519(tweak, untweaked.View(), shared);
}

crypto::RsaPublicNumbers RsaNumbersOf(const Recipient& recipient) {
    std::string problem;
    const std::optional<ssh::PublicKeyParts> parts = ssh::ParsePublicKey(recipient.key, problem);
    if (!parts || parts->type != KeyType::SshRsa)
        throw crypto::CryptoError(Tr("an ssh-rsa recipient whose key is malformed"));
    return parts->rsa;
}

std::string Ed25519PointOf(const Recipient& recipient) {
    std::string problem;
    const std::optional<ssh::PublicKeyParts> parts = ssh::ParsePublicKey(recipient.key, problem);
    std::optional<std::string> point;
    if (parts && parts->type == KeyType::SshEd25519)
        point = crypto::Ed25519ToX25519PublicKey(parts->ed25519Key);
    if (!point)
        throw crypto::CryptoError(Tr("an ssh-ed25519 recipient whose key is malformed"));
    return *point;
}

// ---- X25519 --------------------------------------------------------------------------------

Stanza WrapX25519(const Recipient& recipient, const crypto::Key16& fileKey) {
    const Ephemeral ephemeral = NewEphemeral();
    const crypto::Key32 shared = SharedWith(ephemeral.secret, recipient.key);
    const crypto::Key32 wrapKey =
        crypto::HkdfSha256(shared.View(), ephemeral.share + recipient.key, X25519_LABEL);
    return Stanza{{std::string(X25519_TYPE), EncodeBase64(ephemeral.share, Padding::None)},
                  Sealed(wrapKey, fileKey)};
}

Unwrap UnwrapX25519(const Stanza& stanza, const Identity& identity, crypto::Key16& fileKey) {
    if (stanza.arguments.size() != 2)
        return Malformed(Tr("an X25519 stanza does not have one argument, its share"));
    const std::optional<std::string> share = Share(stanza.arguments[1]);
    if (!share)
        return Malformed(Tr("an X25519 stanza's share is not canonical base64 of 32 bytes"));
    if (stanza.body.size() != WRAPPED_SIZE)
        return Malformed(Tr("an X25519 stanza's body is not 32 bytes"));
    crypto::Key32 shared;
    if (!crypto::X25519(identity.Scalar(), *share, shared))
        return Malformed(Tr("an X25519 stanza's share is of low order"));
    const crypto::Key32 wrapKey =
        crypto::HkdfSha256(shared.View(), *share + identity.PublicKey().key, X25519_LABEL);
    // An X25519 stanza does not say whose it is: one that does not open is someone else's.
    return Opened(wrapKey, stanza.body, fileKey) ? Unwrap{UnwrapStatus::Opened, {}} : NotMine();
}

// ---- ssh-ed25519 ---------------------------------------------------------------------------

Stanza WrapEd25519(const Recipient& recipient, const crypto::Key16& fileKey) {
    const std::string point = Ed25519PointOf(recipient);
    const Ephemeral ephemeral = NewEphemeral();
    crypto::Key32 shared = SharedWith(ephemeral.secret, point);
    if (!Tweaked(recipient.key, shared))
        throw crypto::CryptoError(Tr("an ssh-ed25519 exchange gave all zeros"));
    const crypto::Key32 wrapKey =
        crypto::HkdfSha256(shared.View(), ephemeral.share + point, ED25519_LABEL);
    return Stanza{{std::string(ssh::ED25519_TYPE), ssh::KeyTag(recipient.key),
                   EncodeBase64(ephemeral.share, Padding::None)},
                  Sealed(wrapKey, fileKey)};
}

Unwrap UnwrapEd25519(const Stanza& stanza, const Identity& identity, crypto::Key16& fileKey) {
    if (stanza.arguments.size() != 3)
        return Malformed(
            Tr("an ssh-ed25519 stanza does not have two arguments, a tag and a share"));
    const std::optional<std::string> share = Share(stanza.arguments[2]);
    if (!share)
        return Malformed(Tr("an ssh-ed25519 stanza's share is not canonical base64 of 32 bytes"));
    if (stanza.arguments[1] != ssh::KeyTag(identity.PublicKey().key))
        return NotMine();
    if (stanza.body.size() != WRAPPED_SIZE)
        return Malformed(Tr("an ssh-ed25519 stanza's body is not 32 bytes"));
    crypto::Key32 shared;
    if (!crypto::X25519(identity.Scalar(), *share, shared) ||
        !Tweaked(identity.PublicKey().key, shared))
        return Malformed(Tr("an ssh-ed25519 stanza's share is of low order"));
    const std::string ownPoint = crypto::X25519PublicKey(identity.Scalar());
    const crypto::Key32 wrapKey =
        crypto::HkdfSha256(shared.View(), *share + ownPoint, ED25519_LABEL);
    if (!Opened(wrapKey, stanza.body, fileKey))
        return Malformed(Tr("the ssh-ed25519 stanza for this key does not open with it"));
    return Unwrap{UnwrapStatus::Opened, {}};
}

// ---- ssh-rsa -------------------------------------------------------------------------------

Stanza WrapRsa(const Recipient& recipient, const crypto::Key16& fileKey) {
    return Stanza{{std::string(ssh::RSA_TYPE), ssh::KeyTag(recipient.key)},
                  crypto::RsaOaepSeal(RsaNumbersOf(recipient), RSA_LABEL, fileKey.View())};
}

Unwrap UnwrapRsa(const Stanza& stanza, const Identity& identity, crypto::Key16& fileKey) {
    if (stanza.arguments.size() != 2)
        return Malformed(Tr("an ssh-rsa stanza does not have one argument, its tag"));
    if (stanza.arguments[1] != ssh::KeyTag(identity.PublicKey().key))
        return NotMine();
    crypto::SecretBytes opened;
    if (!crypto::RsaOaepOpen(identity.RsaNumbers(), RSA_LABEL, stanza.body, opened) ||
        opened.Size() != FILE_KEY_SIZE)
        return Malformed(Tr("the ssh-rsa stanza for this key does not open with it"));
    std::copy(opened.View().begin(), opened.View().end(), fileKey.bytes.begin());
    return Unwrap{UnwrapStatus::Opened, {}};
}

} // namespace

Stanza WrapFileKey(const Recipient& recipient, const crypto::Key16& fileKey) {
    switch (recipient.type) {
    case KeyType::X25519:
        return WrapX25519(recipient, fileKey);
    case KeyType::SshEd25519:
        return WrapEd25519(recipient, fileKey);
    case KeyType::SshRsa:
        return WrapRsa(recipient, fileKey);
    }
    throw crypto::CryptoError(Tr("a recipient of no known type"));
}

Unwrap UnwrapFileKey(const Stanza& stanza, const Identity& identity, crypto::Key16& fileKey) {
    const std::string& type = stanza.arguments[0];
    switch (identity.Type()) {
    case KeyType::X25519:
        return type == X25519_TYPE ? UnwrapX25519(stanza, identity, fileKey) : NotMine();
    case KeyType::SshEd25519:
        return type == ssh::ED25519_TYPE ? UnwrapEd25519(stanza, identity, fileKey) : NotMine();
    case KeyType::SshRsa:
        return type == ssh::RSA_TYPE ? UnwrapRsa(stanza, identity, fileKey) : NotMine();
    }
    return NotMine();
}

} // namespace seal
