// The streaming cipher under arbitrary keys and texts, cut into chunks at random places: every
// cut gives the bytes of the whole-text transform and of the step-by-step reference, and
// decrypting gives the text back.
//
// Input: FLAGS CUTS[4] KEY '\0' TEXT...
// FLAGS bit 0 decrypts instead of encrypting; bit 1 uses an alphabet of random codes in random
// order instead of the standard one, which takes the byte-wise path instead of the vector one.
// CUTS seeds the chunk lengths and the alphabet. Without a NUL the key is empty.
#include "cipher/cipher.h"
#include "cipher/cipher_stream.h"
#include "fuzz/checks.h"
#include "reference_transform.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Expect;

struct RandomTables {
    std::array<unsigned, CIPHER_TABLE_SIZE> alphabet{};
    std::array<unsigned, CIPHER_TABLE_SIZE> position{};
    CipherTables tables{};

    explicit RandomTables(std::minstd_rand& random) {
        std::array<unsigned, CIPHER_TABLE_SIZE> codes;
        std::iota(codes.begin(), codes.end(), 0u);
        std::shuffle(codes.begin(), codes.end(), random);
        const std::size_t size =
            std::uniform_int_distribution<std::size_t>(1, CIPHER_TABLE_SIZE)(random);
        position.fill(NOT_IN_ALPHABET);
        for (std::size_t i = 0; i < size; ++i) {
            alphabet[i] = codes[i];
            position[codes[i]] = static_cast<unsigned>(i);
        }
        tables = CipherTables{alphabet.data(), position.data(), static_cast<unsigned>(size - 1)};
    }
};

// Chunk lengths that add up to the text's: empty chunks, a few bytes, around the vector
// kernel's block of 32, and long runs.
std::vector<std::size_t> RandomCuts(std::size_t length, std::minstd_rand& random) {
    std::vector<std::size_t> chunks;
    std::size_t left = length;
    while (left > 0) {
        std::size_t chunk = 0;
        switch (random() % 4) {
        case 0:
            chunk = 0;
            break;
        case 1:
            chunk = 1 + random() % 7;
            break;
        case 2:
            chunk = 24 + random() % 48;
            break;
        default:
            chunk = 1 + random() % left;
        }
        chunk = std::min(chunk, left);
        chunks.push_back(chunk);
        left -= chunk;
    }
    return chunks;
}

bool HoldsAlphabetByte(std::string_view text, const CipherTables& tables) {
    return std::any_of(text.begin(), text.end(), [&](char byte) {
        return tables.position[static_cast<unsigned char>(byte)] <= tables.maxPosition;
    });
}

// The text fed to a stream chunk by chunk, each chunk and its output in a block of exactly its
// own size, so that a read or write past either end is caught. Some chunks go in place.
std::optional<std::string> TransformInChunks(CipherDirection direction, std::string_view text,
                                             std::string_view key, const CipherTables& tables,
                                             std::minstd_rand& random) {
    CipherStream stream(direction, key, tables);
    std::string result;
    bool refused = false;
    std::size_t at = 0;
    for (const std::size_t length : RandomCuts(text.size(), random)) {
        const std::string_view chunk = text.substr(at, length);
        at += length;
        const auto input = std::make_unique<char[]>(length);
        std::memcpy(input.get(), chunk.data(), length);
        const bool inPlace = random() % 2 == 0;
        const auto separate = std::make_unique<char[]>(length);
        char* const output = inPlace ? input.get() : separate.get();
        if (!inPlace)
            std::memset(output, '#', length);
        const std::string untouched(output, length);

        const bool done = stream.Transform(std::string_view(input.get(), length), output);
        const bool mustRefuse = !stream.HasKeyPosition() && HoldsAlphabetByte(chunk, tables);
        Expect(done != mustRefuse,
               "a chunk was refused that a key without positions allows, or the reverse");
        if (!done) {
            Expect(std::string_view(output, length) == untouched,
                   "a refused chunk changed the output");
            refused = true;
            continue;
        }
        result.append(output, length);
    }
    if (refused)
        return std::nullopt;
    return result;
}

std::optional<std::string> WholeText(CipherDirection direction, std::string_view text,
                                     std::string_view key, const CipherTables& tables) {
    return direction == CipherDirection::Encrypt ? EncryptText(text, key, tables)
                                                 : DecryptText(text, key, tables);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<fuzz::KeyedText> input = fuzz::SplitKeyedText(data, size);
    if (!input)
        return 0;
    const std::uint8_t flags = input->flags;
    const std::uint32_t cutSeed = input->cutSeed;
    const std::string_view key = input->key;
    const std::string_view text = input->text;

    const CipherDirection direction =
        (flags & 1) != 0 ? CipherDirection::Decrypt : CipherDirection::Encrypt;
    const CipherDirection reverse =
        direction == CipherDirection::Encrypt ? CipherDirection::Decrypt : CipherDirection::Encrypt;
    std::minstd_rand random(cutSeed);
    std::optional<RandomTables> randomTables;
    if ((flags & 2) != 0)
        randomTables.emplace(random);
    const CipherTables& tables = randomTables ? randomTables->tables : StandardCipherTables();

    const std::optional<std::string> expected = ReferenceTransform(direction, text, key, tables);
    const std::optional<std::string> whole = WholeText(direction, text, key, tables);
    Expect(whole == expected, "the whole-text transform differs from the reference");
    const std::optional<std::string> chunked =
        TransformInChunks(direction, text, key, tables, random);
    Expect(chunked == expected, "the text cut into chunks differs from the reference");
    if (expected) {
        Expect(expected->size() == text.size(), "the result is not as long as the text");
        Expect(WholeText(reverse, *expected, key, tables) == text,
               "the reverse transform does not give the text back");
    }
    return 0;
}
