// The program's own scrypt: RFC 7914's test vectors, the same bytes as OpenSSL's EVP_PBE_scrypt
// over a table of parameters, and a derivation stopped halfway that gives its memory back.
#include "seal/crypto.h"
#include "seal/scrypt.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using seal::crypto::ScryptParameters;

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 15];
    }
    return hex;
}

std::string OurScrypt(const std::string& passphrase, const std::string& salt,
                      const ScryptParameters& parameters, std::size_t size) {
    std::string out(size, '\0');
    seal::crypto::Scrypt(passphrase, salt, parameters, reinterpret_cast<unsigned char*>(out.data()),
                         out.size());
    return out;
}

std::string OpenSslScrypt(const std::string& passphrase, const std::string& salt,
                          const ScryptParameters& parameters, std::size_t size) {
    std::string out(size, '\0');
    const std::uint64_t memory = seal::crypto::ScryptMemory(parameters) * 2 + (1 << 20);
    EXPECT_EQ(EVP_PBE_scrypt(passphrase.data(), passphrase.size(),
                             reinterpret_cast<const unsigned char*>(salt.data()), salt.size(),
                             parameters.n, parameters.r, parameters.p, memory,
                             reinterpret_cast<unsigned char*>(out.data()), out.size()),
              1);
    return out;
}

// RFC 7914, section 8: the Salsa20/8 core on one block.
TEST(Scrypt, Salsa20_8GivesTheRfcsBlock) {
    const unsigned char input[64] = {
        0x7e, 0x87, 0x9a, 0x21, 0x4f, 0x3e, 0xc9, 0x86, 0x7c, 0xa9, 0x40, 0xe6, 0x41,
        0x71, 0x8f, 0x26, 0xba, 0xee, 0x55, 0x5b, 0x8c, 0x61, 0xc1, 0xb5, 0x0d, 0xf8,
        0x46, 0x11, 0x6d, 0xcd, 0x3b, 0x1d, 0xee, 0x24, 0xf3, 0x19, 0xdf, 0x9b, 0x3d,
        0x85, 0x14, 0x12, 0x1e, 0x4b, 0x5a, 0xc5, 0xaa, 0x32, 0x76, 0x02, 0x1d, 0x29,
        0x09, 0xc7, 0x48, 0x29, 0xed, 0xeb, 0xc6, 0x8d, 0xb8, 0xb8, 0xc2, 0x5e};
    std::uint32_t block[16];
    for (int k = 0; k < 16; ++k)
        block[k] = std::uint32_t{input[4 * k]} | std::uint32_t{input[4 * k + 1]} << 8 |
                   std::uint32_t{input[4 * k + 2]} << 16 | std::uint32_t{input[4 * k + 3]} << 24;
    seal::crypto::Salsa20_8(block);
    unsigned char output[64];
    for (int k = 0; k < 16; ++k)
        for (int b = 0; b < 4; ++b)
            output[4 * k + b] = static_cast<unsigned char>(block[k] >> (8 * b));
    EXPECT_EQ(Hex(output, sizeof output),
              "a41f859c6608cc993b81cacb020cef05044b2181a2fd337dfd7b1c6396682f29"
              "b4393168e3c9e6bcfe6bc5b7a06d96bae424cc102c91745c24ad673dc7618f81");
}

// RFC 7914, section 12 (all but the last vector, which takes 1 GiB and seconds; the table
// against OpenSSL below covers its work factor's code).
TEST(Scrypt, GivesTheRfcsKeys) {
    const struct {
        std::string passphrase;
        std::string salt;
        ScryptParameters parameters;
        std::string key;
    } cases[] = {
        {"",
         "",
         {16, 1, 1},
         "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
         "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"},
        {"password",
         "NaCl",
         {1024, 8, 16},
         "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
         "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
        {"pleaseletmein",
         "SodiumChloride",
         {16384, 8, 1},
         "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
         "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"},
    };
    for (const auto& c : cases) {
        const std::string key = OurScrypt(c.passphrase, c.salt, c.parameters, 64);
        EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(key.data()), key.size()), c.key)
            << c.passphrase;
    }
}

TEST(Scrypt, GivesOpenSslsBytesOverATableOfParameters) {
    std::mt19937 random(7914);
    const auto bytes = [&random](std::size_t size) {
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(random());
        return text;
    };
    const struct {
        ScryptParameters parameters;
        std::size_t passphraseSize;
        std::size_t saltSize;
        std::size_t outSize;
    } cases[] = {
        {{2, 1, 1}, 0, 0, 1},        {{2, 8, 1}, 1, 16, 32},      {{4, 2, 3}, 7, 44, 32},
        {{64, 3, 2}, 100, 1, 100},   {{256, 8, 1}, 28, 44, 32},   {{1024, 1, 4}, 64, 64, 64},
        {{4096, 8, 1}, 300, 44, 32}, {{16384, 8, 1}, 20, 44, 32}, {{1 << 16, 8, 1}, 20, 44, 32},
    };
    for (const auto& c : cases) {
        const std::string passphrase = bytes(c.passphraseSize);
        const std::string salt = bytes(c.saltSize);
        EXPECT_EQ(OurScrypt(passphrase, salt, c.parameters, c.outSize),
                  OpenSslScrypt(passphrase, salt, c.parameters, c.outSize))
            << "n " << c.parameters.n << " r " << c.parameters.r << " p " << c.parameters.p;
    }
    // The form the age format uses, work factor by work factor.
    for (int log2N = 1; log2N <= 16; ++log2N) {
        const std::string passphrase = bytes(12);
        const std::string salt = "age-encryption.org/v1/scrypt" + bytes(16);
        const seal::crypto::Key32 key = seal::crypto::Scrypt(passphrase, salt, log2N);
        EXPECT_EQ(std::string(key.View()),
                  OpenSslScrypt(passphrase, salt, {std::uint64_t{1} << log2N, 8, 1}, 32))
            << log2N;
    }
}

TEST(Scrypt, RefusesParametersOutsideTheRfcs) {
    unsigned char out[32];
    for (const ScryptParameters parameters :
         {ScryptParameters{0, 8, 1}, ScryptParameters{1, 8, 1}, ScryptParameters{3, 8, 1},
          ScryptParameters{1000, 8, 1}, ScryptParameters{16, 0, 1}, ScryptParameters{16, 8, 0},
          ScryptParameters{16, 1 << 15, 1 << 15}})
        EXPECT_THROW(seal::crypto::Scrypt("pass", "salt", parameters, out, sizeof out),
                     std::invalid_argument)
            << parameters.n << " " << parameters.r << " " << parameters.p;
}

// What the process holds now, in bytes.
std::uint64_t Resident() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Waits, at most a minute, until the process holds at least bytes.
bool WaitUntilResident(std::uint64_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Resident() < bytes) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(Scrypt, AStoppedDerivationEndsAndGivesItsMemoryBack) {
    constexpr std::uint64_t MIB = 1 << 20;
    // Work factor 20: 1 GiB, seconds of work; stopped once a tenth of the table is written.
    constexpr int WORK_FACTOR = 20;
    const std::uint64_t before = Resident();
    std::stop_source stop;
    auto derivation = std::async(std::launch::async, [token = stop.get_token()] {
        try {
            seal::crypto::Scrypt("passphrase", "salt", WORK_FACTOR, token);
        } catch (const seal::crypto::Cancelled&) {
            return true;
        }
        return false;
    });
    ASSERT_TRUE(WaitUntilResident(before + 100 * MIB)) << "the table never filled";
    stop.request_stop();
    EXPECT_TRUE(derivation.get()) << "the derivation ran to its end";
    EXPECT_LT(Resident(), before + 16 * MIB) << "the table is still held";
}

TEST(Scrypt, AStopAskedForBeforehandEndsItAtOnce) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(seal::crypto::Scrypt("passphrase", "salt", 22, stop.get_token()),
                 seal::crypto::Cancelled);
}

} // namespace
