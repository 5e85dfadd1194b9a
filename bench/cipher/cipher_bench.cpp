// The transforms on texts of 1 KB, 1 MB and 100 MB, with a 2-byte key, the shipped default key
// and a 1 MB key that is almost all spaces: the plain transform, and the streaming one fed in
// blocks as hushpad-cli feeds it.
#include "cipher/cipher_stream.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

namespace {

constexpr std::size_t STREAM_BLOCK = 64 * 1024;

const std::string& MostlyPrintableText(std::size_t length) {
    static std::map<std::size_t, std::string> texts;
    std::string& text = texts[length];
    if (text.size() != length) {
        std::mt19937_64 rng(length);
        std::uniform_int_distribution<int> roll(0, 99);
        std::uniform_int_distribution<int> printable(FIRST_ALPHABET_CODE, LAST_ALPHABET_CODE);
        text.resize(length);
        for (char& c : text) {
            const int r = roll(rng);
            c = static_cast<char>(r < 85 ? printable(rng) : r < 97 ? ' ' : '\n');
        }
    }
    return text;
}

const std::string& Key(std::int64_t kind) {
    static const std::string twoBytes = "k!";
    static const std::string shipped(SHIPPED_DEFAULT_KEY);
    static const std::string mostlySpaces = [] {
        std::string key(1 << 20, ' ');
        for (std::size_t i = 0; i < key.size(); i += 4096) {
            key[i] = static_cast<char>('A' + i / 4096 % 26);
        }
        return key;
    }();
    return kind == 0 ? twoBytes : kind == 1 ? shipped : mostlySpaces;
}

void Label(benchmark::State& state) {
    static const char* const keyNames[] = {"2-byte key", "default key", "1 MB spaced key"};
    state.SetLabel(keyNames[state.range(1)]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void PlainEncrypt(benchmark::State& state) {
    const std::string& text = MostlyPrintableText(static_cast<std::size_t>(state.range(0)));
    const std::string& key = Key(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncryptText(text, key, StandardCipherTables()));
    }
    Label(state);
}

void StreamTransform(benchmark::State& state, CipherDirection direction) {
    const std::string& text = MostlyPrintableText(static_cast<std::size_t>(state.range(0)));
    const std::string& key = Key(state.range(1));
    std::string output(std::min(text.size(), STREAM_BLOCK), '\0');
    for (auto _ : state) {
        CipherStream stream(direction, key, StandardCipherTables());
        for (std::size_t at = 0; at < text.size(); at += STREAM_BLOCK) {
            stream.Transform(std::string_view(text).substr(at, STREAM_BLOCK), output.data());
            benchmark::DoNotOptimize(output.data());
            benchmark::ClobberMemory();
        }
    }
    Label(state);
}

void StreamEncrypt(benchmark::State& state) {
    StreamTransform(state, CipherDirection::Encrypt);
}
void StreamDecrypt(benchmark::State& state) {
    StreamTransform(state, CipherDirection::Decrypt);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{1 << 10, 1 << 20, 100 << 20}, {0, 1, 2}})
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(PlainEncrypt)->Apply(Sizes);
BENCHMARK(StreamEncrypt)->Apply(Sizes);
BENCHMARK(StreamDecrypt)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
