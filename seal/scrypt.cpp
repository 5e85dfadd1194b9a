#include "seal/scrypt.h"

#include "seal/crypto.h"

#include <openssl/evp.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace seal::crypto {

namespace {

// Blocks mixed between two looks at the stop token: about 7 ms at r = 8.
constexpr std::uint64_t BLOCKS_BETWEEN_LOOKS = 4096;

constexpr std::uint32_t Rotate(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

std::uint32_t LoadLittleEndian(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void StoreLittleEndian(std::uint32_t word, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(word);
    bytes[1] = static_cast<unsigned char>(word >> 8);
    bytes[2] = static_cast<unsigned char>(word >> 16);
    bytes[3] = static_cast<unsigned char>(word >> 24);
}

void Pbkdf2Sha256(std::string_view passphrase, const unsigned char* salt, std::size_t saltSize,
                  unsigned char* out, std::size_t outSize) {
    if (passphrase.size() > std::numeric_limits<int>::max() ||
        saltSize > std::numeric_limits<int>::max() || outSize > std::numeric_limits<int>::max())
        throw std::invalid_argument("scrypt: an input is too long");
    if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt,
                          static_cast<int>(saltSize), 1, EVP_sha256(), static_cast<int>(outSize),
                          out) != 1)
        throw CryptoError("PBKDF2-HMAC-SHA256 failed");
}

// Words that hold key material, wiped when they go: as far as they were written, so that
// pages never touched are not brought in only to be cleared.
class SecretWords {
public:
    explicit SecretWords(std::size_t count) : m_words(new (std::nothrow) std::uint32_t[count]) {
        if (!m_words)
            throw CryptoError("not enough memory for scrypt");
    }
    ~SecretWords() { Cleanse(m_words.get(), m_written * sizeof(std::uint32_t)); }
    SecretWords(const SecretWords&) = delete;
    SecretWords& operator=(const SecretWords&) = delete;

    std::uint32_t* Data() { return m_words.get(); }
    // The first count words may hold secrets from now on.
    void Written(std::size_t count) { m_written = count > m_written ? count : m_written; }

private:
    // Not value-initialised: the table's pages are taken as it fills.
    std::unique_ptr<std::uint32_t[]> m_words;
    std::size_t m_written = 0;
};

// scryptBlockMix: in and out are 2r blocks of 16 words each, apart.
void BlockMix(const std::uint32_t* in, std::uint32_t* out, std::uint32_t r) {
    std::uint32_t x[16];
    std::memcpy(x, in + (2 * r - 1) * 16, sizeof x);
    for (std::uint32_t i = 0; i < 2 * r; ++i) {
        for (int k = 0; k < 16; ++k)
            x[k] ^= in[i * 16 + k];
        Salsa20_8(x);
        // The even blocks first, then the odd ones.
        std::memcpy(out + ((i & 1) ? r + i / 2 : i / 2) * 16, x, sizeof x);
    }
    Cleanse(x, sizeof x);
}

// The first word of the last block, as a number below n (a power of two).
std::uint64_t Integerify(const std::uint32_t* block, std::uint32_t r, std::uint64_t n) {
    const std::uint32_t* last = block + (2 * r - 1) * 16;
    return (std::uint64_t{last[0]} | std::uint64_t{last[1]} << 32) & (n - 1);
}

void LookAt(const std::stop_token& stop, std::uint64_t done) {
    if (done % BLOCKS_BETWEEN_LOOKS == 0 && stop.stop_requested())
        throw Cancelled();
}

// scryptROMix on one block of 128 * r bytes, in place.
void RoMix(unsigned char* block, std::uint32_t r, std::uint64_t n, const std::stop_token& stop) {
    if (stop.stop_requested())
        throw Cancelled();
    const std::size_t words = std::size_t{32} * r;
    SecretWords x(words);
    SecretWords t(words);
    x.Written(words);
    t.Written(words);
    for (std::size_t k = 0; k < words; ++k)
        x.Data()[k] = LoadLittleEndian(block + 4 * k);

    SecretWords table(static_cast<std::size_t>(n) * words);
    std::uint32_t* v = table.Data();
    std::memcpy(v, x.Data(), words * sizeof(std::uint32_t));
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        table.Written((i + 2) * words);
        BlockMix(v + i * words, v + (i + 1) * words, r);
        LookAt(stop, i + 1);
    }
    BlockMix(v + (n - 1) * words, x.Data(), r);

    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint32_t* row = v + Integerify(x.Data(), r, n) * words;
        for (std::size_t k = 0; k < words; ++k)
            t.Data()[k] = x.Data()[k] ^ row[k];
        BlockMix(t.Data(), x.Data(), r);
        LookAt(stop, n + i + 1);
    }
    for (std::size_t k = 0; k < words; ++k)
        StoreLittleEndian(x.Data()[k], block + 4 * k);
}

} // namespace

void Salsa20_8(std::uint32_t block[16]) {
    std::uint32_t x[16];
    std::memcpy(x, block, sizeof x);
    for (int round = 0; round < 8; round += 2) {
        // Columns.
        x[4] ^= Rotate(x[0] + x[12], 7);
        x[8] ^= Rotate(x[4] + x[0], 9);
        x[12] ^= Rotate(x[8] + x[4], 13);
        x[0] ^= Rotate(x[12] + x[8], 18);
        x[9] ^= Rotate(x[5] + x[1], 7);
        x[13] ^= Rotate(x[9] + x[5], 9);
        x[1] ^= Rotate(x[13] + x[9], 13);
        x[5] ^= Rotate(x[1] + x[13], 18);
        x[14] ^= Rotate(x[10] + x[6], 7);
        x[2] ^= Rotate(x[14] + x[10], 9);
        x[6] ^= Rotate(x[2] + x[14], 13);
        x[10] ^= Rotate(x[6] + x[2], 18);
        x[3] ^= Rotate(x[15] + x[11], 7);
        x[7] ^= Rotate(x[3] + x[15], 9);
        x[11] ^= Rotate(x[7] + x[3], 13);
        x[15] ^= Rotate(x[11] + x[7], 18);
        // Rows.
        x[1] ^= Rotate(x[0] + x[3], 7);
        x[2] ^= Rotate(x[1] + x[0], 9);
        x[3] ^= Rotate(x[2] + x[1], 13);
        x[0] ^= Rotate(x[3] + x[2], 18);
        x[6] ^= Rotate(x[5] + x[4], 7);
        x[7] ^= Rotate(x[6] + x[5], 9);
        x[4] ^= Rotate(x[7] + x[6], 13);
        x[5] ^= Rotate(x[4] + x[7], 18);
        x[11] ^= Rotate(x[10] + x[9], 7);
        x[8] ^= Rotate(x[11] + x[10], 9);
        x[9] ^= Rotate(x[8] + x[11], 13);
        x[10] ^= Rotate(x[9] + x[8], 18);
        x[12] ^= Rotate(x[15] + x[14], 7);
        x[13] ^= Rotate(x[12] + x[15], 9);
        x[14] ^= Rotate(x[13] + x[12], 13);
        x[15] ^= Rotate(x[14] + x[13], 18);
    }
    for (int k = 0; k < 16; ++k)
        block[k] += x[k];
}

std::uint64_t ScryptMemory(const ScryptParameters& parameters) {
    return std::uint64_t{128} * parameters.r * parameters.n;
}

void Scrypt(std::string_view passphrase, std::string_view salt, const ScryptParameters& parameters,
            unsigned char* out, std::size_t outSize, std::stop_token stop) {
    const auto [n, r, p] = parameters;
    // The RFC's bounds, and what this machine's address space can index.
    const bool powerOfTwo = n >= 2 && (n & (n - 1)) == 0;
    if (!powerOfTwo || r == 0 || p == 0 || std::uint64_t{r} * p >= (std::uint64_t{1} << 30) ||
        n > std::numeric_limits<std::size_t>::max() / (std::size_t{128} * r))
        throw std::invalid_argument("scrypt: parameters out of range");
    const std::size_t blockSize = std::size_t{128} * r;
    std::vector<unsigned char> blocks(blockSize * p);
    const auto wipeBlocks = [&blocks] { Cleanse(blocks.data(), blocks.size()); };
    try {
        Pbkdf2Sha256(passphrase, reinterpret_cast<const unsigned char*>(salt.data()), salt.size(),
                     blocks.data(), blocks.size());
        for (std::uint32_t i = 0; i < p; ++i)
            RoMix(blocks.data() + i * blockSize, r, n, stop);
        Pbkdf2Sha256(passphrase, blocks.data(), blocks.size(), out, outSize);
    } catch (...) {
        wipeBlocks();
        throw;
    }
    wipeBlocks();
}

} // namespace seal::crypto
