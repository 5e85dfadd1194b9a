// The program's own scrypt against OpenSSL's EVP_PBE_scrypt, at the work factors a sealed text
// uses: the one Hushpad and age seal with (18) and those a text may ask for above it.
#include "seal/crypto.h"
#include "seal/scrypt.h"

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr char PASSPHRASE[] = "correct horse battery staple";
constexpr char SALT[] = "age-encryption.org/v1/scrypt0123456789abcdef";

void Ours(benchmark::State& state) {
    const int log2N = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(seal::crypto::Scrypt(PASSPHRASE, SALT, log2N));
}

void OpenSsl(benchmark::State& state) {
    const std::uint64_t n = std::uint64_t{1} << state.range(0);
    unsigned char key[32];
    for (auto _ : state) {
        const int done = EVP_PBE_scrypt(PASSPHRASE, sizeof PASSPHRASE - 1,
                                        reinterpret_cast<const unsigned char*>(SALT),
                                        sizeof SALT - 1, n, 8, 1, 128 * 8 * (n + 3) + (1 << 20),
                                        key, sizeof key);
        if (done != 1)
            state.SkipWithError("EVP_PBE_scrypt failed");
        benchmark::DoNotOptimize(key);
    }
}

} // namespace

// 2^20 takes 1 GiB; 22, the most a text may ask for, is left to a run by hand with
// --benchmark_filter and a free machine.
BENCHMARK(Ours)->DenseRange(16, 20, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl)->DenseRange(16, 20, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
