// scrypt (RFC 7914), written here over OpenSSL's PBKDF2-HMAC-SHA256 so that a derivation can
// be stopped: OpenSSL's own runs to its end, and at the highest work factor a text may ask for
// that holds 4 GiB for many seconds after the user has given up on it. A stopped derivation
// wipes what it wrote and gives its memory back before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stop_token>
#include <string_view>

namespace seal::crypto {

// A derivation given up because its stop token asked for it.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

struct ScryptParameters {
    std::uint64_t n = 0; // a power of two, at least 2
    std::uint32_t r = 8;
    std::uint32_t p = 1;
};

// The bytes of memory a derivation holds: 128 * r * n for the table, besides a few blocks.
std::uint64_t ScryptMemory(const ScryptParameters& parameters);

// Derives outSize bytes into out. Throws std::invalid_argument for parameters outside the
// RFC's, CryptoError when the memory cannot be had, and Cancelled once stop is requested (it
// looks every few thousand blocks, a few milliseconds apart).
void Scrypt(std::string_view passphrase, std::string_view salt, const ScryptParameters& parameters,
            unsigned char* out, std::size_t outSize, std::stop_token stop = {});

// The Salsa20/8 core on one 64-byte block as 16 little-endian words, in place.
void Salsa20_8(std::uint32_t block[16]);

} // namespace seal::crypto
