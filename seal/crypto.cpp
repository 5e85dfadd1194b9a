#include "seal/crypto.h"

#include "seal/scrypt.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace seal::crypto {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyFree>;

// Clear-frees, so that a private key's numbers leave nothing behind.
struct BigNumFree {
    void operator()(BIGNUM* number) const { BN_clear_free(number); }
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
    void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
using BigNum = std::unique_ptr<BIGNUM, BigNumFree>;

// A secret number goes to OpenSSL's secure allocations, which it wipes when it frees them.
BigNum NumberOf(std::string_view bytes, bool secret) {
    BigNum number(secret ? BN_secure_new() : BN_new());
    if (!number || !BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size()), number.get()))
        throw CryptoError("out of memory for a number");
    return number;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// OpenSSL counts in int: a larger piece would be cut short without a word.
int IntSize(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX))
        throw CryptoError("a piece too large for one cipher call");
    return static_cast<int>(size);
}

CipherContext StartAead(const Key32& key, const AeadNonce& nonce, bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr,
                                      key.bytes.data(), nonce.data(), encrypt ? 1 : 0) != 1)
        throw CryptoError("ChaCha20-Poly1305 is not available");
    return context;
}

// OpenSSL reads an octet string from a pointer that is not null, even for no bytes.
void* OctetData(std::string_view bytes) {
    static char none = 0;
    return bytes.empty() ? &none : const_cast<char*>(bytes.data());
}

Pkey RawKey(int type, std::string_view bytes, bool isPrivate) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    Pkey key(isPrivate ? EVP_PKEY_new_raw_private_key(type, nullptr, data, bytes.size())
                       : EVP_PKEY_new_raw_public_key(type, nullptr, data, bytes.size()));
    if (!key)
        throw CryptoError("a raw key could not be made");
    return key;
}

std::string RawPublicKey(const Pkey& key) {
    std::string bytes(32, '\0');
    std::size_t size = bytes.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(bytes.data()),
                                    &size) != 1 ||
        size != bytes.size())
        throw CryptoError("a public key could not be had");
    return bytes;
}

// The RSA key of numbers; the private ones only with a private key.
Pkey RsaKey(const RsaPublicNumbers& publicNumbers, const RsaPrivateNumbers* privateNumbers) {
    const std::unique_ptr<OSSL_PARAM_BLD, BigNumFree> builder(OSSL_PARAM_BLD_new());
    const std::unique_ptr<BN_CTX, BigNumFree> context(BN_CTX_new());
    if (!builder || !context)
        throw CryptoError("out of memory for an RSA key");
    const BigNum n = NumberOf(publicNumbers.n, false);
    const BigNum e = NumberOf(publicNumbers.e, false);
    bool built = OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) == 1 &&
                 OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) == 1;
    // Kept until the parameters are made from them.
    BigNum d, p, q, dp, dq, qInverse;
    if (privateNumbers) {
        d = NumberOf(privateNumbers->d.View(), true);
        p = NumberOf(privateNumbers->p.View(), true);
        q = NumberOf(privateNumbers->q.View(), true);
        dp.reset(BN_secure_new());
        dq.reset(BN_secure_new());
        qInverse.reset(BN_secure_new());
        const BigNum one(BN_new());
        const BigNum pLessOne(BN_secure_new());
        const BigNum qLessOne(BN_secure_new());
        // The exponents of the Chinese remainder theorem, which the key file does not hold.
        built =
            built && dp && dq && qInverse && one && pLessOne && qLessOne &&
            BN_one(one.get()) == 1 && BN_sub(pLessOne.get(), p.get(), one.get()) == 1 &&
            BN_sub(qLessOne.get(), q.get(), one.get()) == 1 &&
            BN_mod(dp.get(), d.get(), pLessOne.get(), context.get()) == 1 &&
            BN_mod(dq.get(), d.get(), qLessOne.get(), context.get()) == 1 &&
            BN_mod_inverse(qInverse.get(), q.get(), p.get(), context.get()) != nullptr &&
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) == 1 &&
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) == 1 &&
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) == 1 &&
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()) == 1 &&
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()) == 1 &&
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
                                   qInverse.get()) == 1;
    }
    const std::unique_ptr<OSSL_PARAM, BigNumFree> params(
        built ? OSSL_PARAM_BLD_to_param(builder.get()) : nullptr);
    const PkeyContext keyContext(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !keyContext || EVP_PKEY_fromdata_init(keyContext.get()) != 1 ||
        EVP_PKEY_fromdata(keyContext.get(), &key,
                          privateNumbers ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1)
        throw CryptoError("the RSA key could not be made from its numbers");
    return Pkey(key);
}

// OAEP with SHA-256 for the hash and the mask, and a copy of the label, which OpenSSL takes.
void SetOaep(EVP_PKEY_CTX* context, std::string_view label) {
    void* const labelCopy = OPENSSL_memdup(OctetData(label), label.size());
    if (!labelCopy || EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) <= 0) {
        OPENSSL_free(labelCopy);
        throw CryptoError("RSA-OAEP is not available");
    }
    if (EVP_PKEY_CTX_set0_rsa_oaep_label(context, labelCopy, IntSize(label.size())) <= 0) {
        OPENSSL_free(labelCopy);
        throw CryptoError("RSA-OAEP is not available");
    }
}

} // namespace

void Cleanse(void* data, std::size_t size) {
    OPENSSL_cleanse(data, size);
}

// A move copies and wipes the source: a short string lives inside its object, and moving or
// swapping one copies its bytes through places no wipe reaches.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept {
    Append(other.View());
    other.Clear();
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    if (this != &other) {
        Clear();
        Append(other.View());
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        Clear();
        Append(other.View());
        other.Clear();
    }
    return *this;
}

void SecretBytes::Append(std::string_view bytes) {
    if (m_bytes.size() + bytes.size() > m_bytes.capacity()) {
        // Grown by hand: a string that grows itself leaves the old bytes in the memory it frees.
        std::string larger;
        larger.reserve(std::max(2 * m_bytes.capacity(), m_bytes.size() + bytes.size()));
        larger.append(m_bytes);
        Clear();
        // Both on the heap now (larger is beyond a short string), so the swap moves pointers.
        m_bytes.swap(larger);
    }
    m_bytes.append(bytes);
}

void SecretBytes::Clear() {
    // All of the room, also what a shorter value left behind.
    m_bytes.resize(m_bytes.capacity());
    Cleanse(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

bool operator==(const SecretBytes& a, const SecretBytes& b) {
    return a.Size() == b.Size() && CRYPTO_memcmp(a.View().data(), b.View().data(), a.Size()) == 0;
}

void RandomBytes(unsigned char* out, std::size_t size) {
    if (RAND_bytes(out, IntSize(size)) != 1)
        throw CryptoError("no random bytes from the system");
}

Key32 Scrypt(std::string_view passphrase, std::string_view salt, int log2N, std::stop_token stop) {
    if (log2N < 1 || log2N > 62)
        throw std::invalid_argument("scrypt: work factor out of range");
    Key32 key;
    Scrypt(passphrase, salt, ScryptParameters{std::uint64_t{1} << log2N, 8, 1}, key.bytes.data(),
           key.bytes.size(), std::move(stop));
    return key;
}

Key32 HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info) {
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    const std::unique_ptr<EVP_KDF_CTX, KdfFree> context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context)
        throw CryptoError("HKDF is not available");
    char digest[] = "SHA256";
    OSSL_PARAM params[5];
    std::size_t count = 0;
    params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[count++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, OctetData(ikm), ikm.size());
    // Left out when empty: HKDF then extracts with zeros, which is what an empty salt means.
    if (!salt.empty())
        params[count++] =
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, OctetData(salt), salt.size());
    params[count++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, OctetData(info), info.size());
    params[count] = OSSL_PARAM_construct_end();
    Key32 key;
    if (EVP_KDF_derive(context.get(), key.bytes.data(), key.bytes.size(), params) != 1)
        throw CryptoError("HKDF failed");
    return key;
}

Mac HmacSha256(const Key32& key, std::string_view data) {
    Mac mac{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()), Bytes(data),
              data.size(), mac.data(), &length) ||
        length != mac.size())
        throw CryptoError("HMAC-SHA-256 failed");
    return mac;
}

Digest32 Sha256(std::string_view data) {
    Digest32 digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw CryptoError("SHA-256 failed");
    return digest;
}

Key64 Sha512(std::string_view data) {
    Key64 digest;
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.bytes.data(), &length, EVP_sha512(), nullptr) !=
            1 ||
        length != digest.bytes.size())
        throw CryptoError("SHA-512 failed");
    return digest;
}

bool EqualInConstantTime(const Mac& a, const Mac& b) {
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void AeadSeal(const Key32& key, const AeadNonce& nonce, std::string_view plaintext,
              std::string& out) {
    const CipherContext context = StartAead(key, nonce, true);
    const std::size_t start = out.size();
    out.resize(start + plaintext.size() + AEAD_TAG_SIZE);
    auto* const at = reinterpret_cast<unsigned char*>(out.data() + start);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), at, &written, Bytes(plaintext),
                         IntSize(plaintext.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), at + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, AEAD_TAG_SIZE,
                            at + plaintext.size()) != 1) {
        out.resize(start);
        throw CryptoError("ChaCha20-Poly1305 failed");
    }
}

bool AeadOpen(const Key32& key, const AeadNonce& nonce, std::string_view sealed, std::string& out) {
    if (sealed.size() < AEAD_TAG_SIZE)
        return false;
    const std::size_t length = sealed.size() - AEAD_TAG_SIZE;
    const CipherContext context = StartAead(key, nonce, false);
    unsigned char tag[AEAD_TAG_SIZE];
    std::copy(sealed.end() - AEAD_TAG_SIZE, sealed.end(), tag);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, AEAD_TAG_SIZE, tag) != 1)
        throw CryptoError("ChaCha20-Poly1305 failed");
    const std::size_t start = out.size();
    out.resize(start + length);
    auto* const at = reinterpret_cast<unsigned char*>(out.data() + start);
    int written = 0;
    int finalWritten = 0;
    const bool opened =
        EVP_CipherUpdate(context.get(), at, &written, Bytes(sealed), IntSize(length)) == 1 &&
        EVP_CipherFinal_ex(context.get(), at + written, &finalWritten) == 1 &&
        static_cast<std::size_t>(written + finalWritten) == length;
    if (!opened) {
        // What came out of a chunk that does not verify is never handed on.
        Cleanse(at, length);
        out.resize(start);
    }
    return opened;
}

std::string X25519PublicKey(const Key32& secret) {
    return RawPublicKey(RawKey(EVP_PKEY_X25519, secret.View(), true));
}

bool X25519(const Key32& scalar, std::string_view point, Key32& shared) {
    if (point.size() != X25519_SIZE)
        throw CryptoError("an X25519 point is 32 bytes");
    const Pkey own = RawKey(EVP_PKEY_X25519, scalar.View(), true);
    const Pkey peer = RawKey(EVP_PKEY_X25519, point, false);
    const PkeyContext context(EVP_PKEY_CTX_new(own.get(), nullptr));
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1)
        throw CryptoError("X25519 is not available");
    std::size_t size = shared.bytes.size();
    // Once the keys are set, OpenSSL refuses only a result of all zeros.
    if (EVP_PKEY_derive(context.get(), shared.bytes.data(), &size) != 1 ||
        size != shared.bytes.size()) {
        Cleanse(shared.bytes.data(), shared.bytes.size());
        return false;
    }
    const Key32 zeros;
    return CRYPTO_memcmp(shared.bytes.data(), zeros.bytes.data(), zeros.bytes.size()) != 0;
}

bool IsLowOrder(std::string_view point) {
    // A clamped scalar is a multiple of 8, the most a point of low order can have: any one
    // of them shows it.
    Key32 scalar;
    scalar.bytes[0] = 9;
    Key32 shared;
    return !X25519(scalar, point, shared);
}

std::string Ed25519PublicKey(const Key32& seed) {
    return RawPublicKey(RawKey(EVP_PKEY_ED25519, seed.View(), true));
}

std::optional<std::string> Ed25519ToX25519PublicKey(std::string_view edwardsKey) {
    if (edwardsKey.size() != X25519_SIZE)
        return std::nullopt;
    // y, little-endian, without the top bit, which is the sign of x.
    unsigned char y[X25519_SIZE];
    std::copy(edwardsKey.begin(), edwardsKey.end(), y);
    y[X25519_SIZE - 1] &= 0x7f;
    const std::unique_ptr<BN_CTX, BigNumFree> context(BN_CTX_new());
    const BigNum prime(BN_new()), yNumber(BN_lebin2bn(y, sizeof y, nullptr)), one(BN_new()),
        numerator(BN_new()), denominator(BN_new()), u(BN_new());
    if (!context || !prime || !yNumber || !one || !numerator || !denominator || !u ||
        BN_set_word(prime.get(), 19) != 1 || BN_one(one.get()) != 1)
        throw CryptoError("out of memory for a number");
    const BigNum twoTo255(BN_new());
    if (!twoTo255 || BN_lshift(twoTo255.get(), one.get(), 255) != 1 ||
        BN_sub(prime.get(), twoTo255.get(), prime.get()) != 1 ||
        BN_mod_add(numerator.get(), one.get(), yNumber.get(), prime.get(), context.get()) != 1 ||
        BN_mod_sub(denominator.get(), one.get(), yNumber.get(), prime.get(), context.get()) != 1)
        throw CryptoError("the Ed25519 key could not be converted");
    if (BN_is_zero(denominator.get()))
        return std::nullopt;
    if (!BN_mod_inverse(denominator.get(), denominator.get(), prime.get(), context.get()) ||
        BN_mod_mul(u.get(), numerator.get(), denominator.get(), prime.get(), context.get()) != 1)
        throw CryptoError("the Ed25519 key could not be converted");
    std::string out(X25519_SIZE, '\0');
    if (BN_bn2lebinpad(u.get(), reinterpret_cast<unsigned char*>(out.data()),
                       static_cast<int>(out.size())) != static_cast<int>(out.size()))
        throw CryptoError("the Ed25519 key could not be converted");
    return out;
}

int RsaBits(std::string_view n) {
    return BN_num_bits(NumberOf(n, false).get());
}

std::string RsaOaepSeal(const RsaPublicNumbers& key, std::string_view label,
                        std::string_view plaintext) {
    const Pkey rsa = RsaKey(key, nullptr);
    const PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, rsa.get(), nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1)
        throw CryptoError("RSA-OAEP is not available");
    SetOaep(context.get(), label);
    std::size_t size = 0;
    if (EVP_PKEY_encrypt(context.get(), nullptr, &size, Bytes(plaintext), plaintext.size()) != 1)
        throw CryptoError("RSA-OAEP failed");
    std::string sealed(size, '\0');
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(sealed.data()), &size,
                         Bytes(plaintext), plaintext.size()) != 1)
        throw CryptoError("RSA-OAEP failed");
    sealed.resize(size);
    return sealed;
}

bool RsaOaepOpen(const RsaPrivateNumbers& key, std::string_view label, std::string_view sealed,
                 SecretBytes& out) {
    const Pkey rsa = RsaKey(key.publicNumbers, &key);
    const PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, rsa.get(), nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) != 1)
        throw CryptoError("RSA-OAEP is not available");
    SetOaep(context.get(), label);
    std::size_t size = 0;
    if (EVP_PKEY_decrypt(context.get(), nullptr, &size, Bytes(sealed), sealed.size()) != 1)
        return false;
    std::string opened(size, '\0');
    const bool decrypted =
        EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(opened.data()), &size,
                         Bytes(sealed), sealed.size()) == 1;
    if (decrypted)
        out.Append(std::string_view(opened).substr(0, size));
    Cleanse(opened.data(), opened.size());
    return decrypted;
}

} // namespace seal::crypto
