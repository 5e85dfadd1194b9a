#include "seal/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/opensslv.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <dlfcn.h>
#include <string.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace seal::crypto {

namespace {

// OpenSSL's libcrypto is loaded the first time a primitive is used, not when the program
// starts: most runs seal nothing, and loading it is a noticeable part of the window's start.
// The functions are those of the headers this is built with, from the library of the same
// major version.
#define SEAL_OPENSSL_FUNCTIONS(F)                                                                  \
    F(CRYPTO_memcmp)                                                                               \
    F(EVP_CIPHER_CTX_ctrl)                                                                         \
    F(EVP_CIPHER_CTX_free)                                                                         \
    F(EVP_CIPHER_CTX_new)                                                                          \
    F(EVP_CipherFinal_ex)                                                                          \
    F(EVP_CipherInit_ex)                                                                           \
    F(EVP_CipherUpdate)                                                                            \
    F(EVP_KDF_CTX_free)                                                                            \
    F(EVP_KDF_CTX_new)                                                                             \
    F(EVP_KDF_derive)                                                                              \
    F(EVP_KDF_fetch)                                                                               \
    F(EVP_KDF_free)                                                                                \
    F(EVP_PBE_scrypt)                                                                              \
    F(EVP_chacha20_poly1305)                                                                       \
    F(EVP_sha256)                                                                                  \
    F(HMAC)                                                                                        \
    F(OSSL_PARAM_construct_end)                                                                    \
    F(OSSL_PARAM_construct_octet_string)                                                           \
    F(OSSL_PARAM_construct_utf8_string)                                                            \
    F(RAND_bytes)

#define SEAL_STRINGIFY(x) #x
#define SEAL_SONAME(version) "libcrypto.so." SEAL_STRINGIFY(version)

struct OpenSsl {
#define SEAL_MEMBER(name) decltype(&::name) name = nullptr;
    SEAL_OPENSSL_FUNCTIONS(SEAL_MEMBER)
#undef SEAL_MEMBER
    std::string problem; // empty once every function is there
};

OpenSsl Load(const char* soname) {
    OpenSsl library;
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        library.problem = std::string("OpenSSL's ") + soname + " could not be loaded" +
                          (why ? std::string(" (") + why + ")" : std::string());
        return library;
    }
#define SEAL_LOOK_UP(name)                                                                         \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                      \
    if (!library.name && library.problem.empty())                                                  \
        library.problem = std::string("OpenSSL's ") + soname + " has no " #name;
    SEAL_OPENSSL_FUNCTIONS(SEAL_LOOK_UP)
#undef SEAL_LOOK_UP
    // Kept loaded for the process's life, as a linked library is.
    return library;
}

// The library, loaded once.
const OpenSsl& Library() {
    static const OpenSsl library = Load(SEAL_SONAME(OPENSSL_SHLIB_VERSION));
    return library;
}

// The library for a primitive; throws CryptoError, each time, when it could not be had.
const OpenSsl& Ssl() {
    const OpenSsl& library = Library();
    if (!library.problem.empty())
        throw CryptoError(library.problem);
    return library;
}

// Only what the library made is freed: it is loaded then.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { Library().EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KdfFree {
    void operator()(EVP_KDF* kdf) const { Library().EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* context) const { Library().EVP_KDF_CTX_free(context); }
};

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
    CipherContext context(Ssl().EVP_CIPHER_CTX_new());
    if (!context || Ssl().EVP_CipherInit_ex(context.get(), Ssl().EVP_chacha20_poly1305(), nullptr,
                                            key.bytes.data(), nonce.data(), encrypt ? 1 : 0) != 1)
        throw CryptoError("ChaCha20-Poly1305 is not available");
    return context;
}

} // namespace

void Cleanse(void* data, std::size_t size) {
    // The C library's own, which the compiler may not drop either: a key goes from memory
    // also where OpenSSL could not be loaded.
    explicit_bzero(data, size);
}

void RandomBytes(unsigned char* out, std::size_t size) {
    if (Ssl().RAND_bytes(out, IntSize(size)) != 1)
        throw CryptoError("no random bytes from the system");
}

Key32 Scrypt(std::string_view passphrase, std::string_view salt, int log2N) {
    constexpr std::uint64_t R = 8;
    constexpr std::uint64_t P = 1;
    const std::uint64_t n = std::uint64_t{1} << log2N;
    // What OpenSSL needs for N = 2^log2N, r and p, with room to spare; its own default cap
    // of 32 MiB would refuse the usual work factor.
    const std::uint64_t memory = 128 * R * (n + P + 2) + (std::uint64_t{1} << 20);
    Key32 key;
    if (Ssl().EVP_PBE_scrypt(passphrase.data(), passphrase.size(), Bytes(salt), salt.size(), n, R,
                             P, memory, key.bytes.data(), key.bytes.size()) != 1)
        throw CryptoError("scrypt failed (not enough memory?)");
    return key;
}

Key32 HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info) {
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(Ssl().EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    const std::unique_ptr<EVP_KDF_CTX, KdfFree> context(kdf ? Ssl().EVP_KDF_CTX_new(kdf.get())
                                                            : nullptr);
    if (!context)
        throw CryptoError("HKDF is not available");
    char digest[] = "SHA256";
    OSSL_PARAM params[5];
    std::size_t count = 0;
    params[count++] = Ssl().OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[count++] = Ssl().OSSL_PARAM_construct_octet_string(
        OSSL_KDF_PARAM_KEY, const_cast<char*>(ikm.data()), ikm.size());
    // Left out when empty: HKDF then extracts with zeros, which is what an empty salt means.
    if (!salt.empty())
        params[count++] = Ssl().OSSL_PARAM_construct_octet_string(
            OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size());
    params[count++] = Ssl().OSSL_PARAM_construct_octet_string(
        OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size());
    params[count] = Ssl().OSSL_PARAM_construct_end();
    Key32 key;
    if (Ssl().EVP_KDF_derive(context.get(), key.bytes.data(), key.bytes.size(), params) != 1)
        throw CryptoError("HKDF failed");
    return key;
}

Mac HmacSha256(const Key32& key, std::string_view data) {
    Mac mac{};
    unsigned int length = 0;
    if (!Ssl().HMAC(Ssl().EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()),
                    Bytes(data), data.size(), mac.data(), &length) ||
        length != mac.size())
        throw CryptoError("HMAC-SHA-256 failed");
    return mac;
}

bool EqualInConstantTime(const Mac& a, const Mac& b) {
    return Ssl().CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void AeadSeal(const Key32& key, const AeadNonce& nonce, std::string_view plaintext,
              std::string& out) {
    const CipherContext context = StartAead(key, nonce, true);
    const std::size_t start = out.size();
    out.resize(start + plaintext.size() + AEAD_TAG_SIZE);
    auto* const at = reinterpret_cast<unsigned char*>(out.data() + start);
    int written = 0;
    int finalWritten = 0;
    if (Ssl().EVP_CipherUpdate(context.get(), at, &written, Bytes(plaintext),
                               IntSize(plaintext.size())) != 1 ||
        Ssl().EVP_CipherFinal_ex(context.get(), at + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != plaintext.size() ||
        Ssl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, AEAD_TAG_SIZE,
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
    if (Ssl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, AEAD_TAG_SIZE, tag) != 1)
        throw CryptoError("ChaCha20-Poly1305 failed");
    const std::size_t start = out.size();
    out.resize(start + length);
    auto* const at = reinterpret_cast<unsigned char*>(out.data() + start);
    int written = 0;
    int finalWritten = 0;
    const bool opened =
        Ssl().EVP_CipherUpdate(context.get(), at, &written, Bytes(sealed), IntSize(length)) == 1 &&
        Ssl().EVP_CipherFinal_ex(context.get(), at + written, &finalWritten) == 1 &&
        static_cast<std::size_t>(written + finalWritten) == length;
    if (!opened) {
        // What came out of a chunk that does not verify is never handed on.
        Cleanse(at, length);
        out.resize(start);
    }
    return opened;
}

} // namespace seal::crypto
