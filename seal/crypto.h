// The primitives the age format is built from, as OpenSSL 3 gives them. Nothing here knows
// the format: the layer above says which key, salt and label go where.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace seal::crypto {

// OpenSSL could not do what was asked (out of memory, no random source). Never a verdict on
// the data: a wrong key or altered text is a false result, not this.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Overwrites memory in a way the compiler may not drop.
void Cleanse(void* data, std::size_t size);

// A key of N bytes, wiped when it goes.
template <std::size_t N> struct Secret {
    std::array<unsigned char, N> bytes{};

    Secret() = default;
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { Cleanse(bytes.data(), bytes.size()); }

    std::string_view View() const {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

using Key16 = Secret<16>;
using Key32 = Secret<32>;
using Key64 = Secret<64>;

// Secret bytes of any length (a key file's text, an RSA key's numbers), wiped when they go and
// when they move. Grown only through Append, which never leaves a copy behind.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::string_view bytes) { Append(bytes); }
    SecretBytes(const SecretBytes& other) : SecretBytes(other.View()) {}
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes() { Clear(); }

    std::string_view View() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Append(std::string_view bytes);
    void Clear();

private:
    std::string m_bytes;
};

bool operator==(const SecretBytes& a, const SecretBytes& b);

inline constexpr std::size_t AEAD_NONCE_SIZE = 12;
inline constexpr std::size_t AEAD_TAG_SIZE = 16;
using AeadNonce = std::array<unsigned char, AEAD_NONCE_SIZE>;

// Fills size bytes from the system's cryptographic random source.
void RandomBytes(unsigned char* out, std::size_t size);

// scrypt (RFC 7914) with N = 2^log2N, r = 8, p = 1, 32 bytes out. Takes 128 * 8 * 2^log2N
// bytes of memory and time to match: the caller bounds log2N. Throws Cancelled (scrypt.h) once
// stop is requested, having wiped and given back its memory.
Key32 Scrypt(std::string_view passphrase, std::string_view salt, int log2N,
             std::stop_token stop = {});

// HKDF-SHA-256 (RFC 5869), extract then expand, 32 bytes out. An empty salt is the hash's
// length of zero bytes, as the RFC says.
Key32 HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info);

using Mac = std::array<unsigned char, 32>;
using Digest32 = std::array<unsigned char, 32>;

Digest32 Sha256(std::string_view data);
Key64 Sha512(std::string_view data);

Mac HmacSha256(const Key32& key, std::string_view data);

// Compares without stopping at the first difference, so the time says nothing of where.
bool EqualInConstantTime(const Mac& a, const Mac& b);

// ChaCha20-Poly1305 (RFC 7539) with no associated data. Seal appends the ciphertext and its
// tag to out; Open appends the plaintext to out only when the tag checks, and returns whether
// it did.
void AeadSeal(const Key32& key, const AeadNonce& nonce, std::string_view plaintext,
              std::string& out);
bool AeadOpen(const Key32& key, const AeadNonce& nonce, std::string_view sealed, std::string& out);

inline constexpr std::size_t X25519_SIZE = 32;

// X25519 (RFC 7748): the public key of a secret scalar (scalar times the base point), 32 bytes.
std::string X25519PublicKey(const Key32& secret);

// scalar times point, the point being 32 bytes. False when the result is all zeros: the point is
// of low order, and whoever gave it learns nothing from a key made of it, so the exchange stops.
bool X25519(const Key32& scalar, std::string_view point, Key32& shared);

// Whether every exchange with point gives all zeros: no key can be made with its holder.
bool IsLowOrder(std::string_view point);

// The Ed25519 public key of a 32-byte seed.
std::string Ed25519PublicKey(const Key32& seed);

// The Montgomery u-coordinate (an X25519 public key) of the point an Ed25519 public key names:
// u = (1 + y) / (1 - y) mod 2^255 - 19, y the key without its sign bit. Nothing for y = 1,
// which has no such u.
std::optional<std::string> Ed25519ToX25519PublicKey(std::string_view edwardsKey);

// RSA keys as their numbers, unsigned big-endian bytes. The private key's are secret.
struct RsaPublicNumbers {
    std::string n;
    std::string e;
};
struct RsaPrivateNumbers {
    RsaPublicNumbers publicNumbers;
    SecretBytes d;
    SecretBytes p;
    SecretBytes q;
};

// The size of a modulus in bits.
int RsaBits(std::string_view n);

// RSA-OAEP with SHA-256 (as hash and for MGF1) and a label. Seal gives the ciphertext, as long
// as the modulus; Open appends the plaintext to out only when the ciphertext decrypts, and
// returns whether it did.
std::string RsaOaepSeal(const RsaPublicNumbers& key, std::string_view label,
                        std::string_view plaintext);
bool RsaOaepOpen(const RsaPrivateNumbers& key, std::string_view label, std::string_view sealed,
                 SecretBytes& out);

} // namespace seal::crypto
