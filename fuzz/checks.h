// What the fuzz targets share: how a broken promise ends the run, and the input of the targets
// that transform a text under a key.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace fuzz {

// Says which promise broke, after the target's name, and aborts, so that libFuzzer keeps the
// input that broke it.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::abort();
}

inline void Expect(bool condition, const char* what) {
    if (!condition)
        Fail(what);
}

// Input: FLAGS CUTS[4] KEY '\0' TEXT... FLAGS is the target's to read; CUTS seeds where the
// text is cut into pieces. Without a NUL the key is empty and everything after CUTS is text.
struct KeyedText {
    std::uint8_t flags = 0;
    std::uint32_t cutSeed = 0;
    std::string_view key;
    std::string_view text;
};

// Nothing when the input is too short to hold FLAGS and CUTS.
inline std::optional<KeyedText> SplitKeyedText(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t HEADER = 1 + sizeof(std::uint32_t);
    if (size < HEADER)
        return std::nullopt;
    KeyedText input;
    input.flags = data[0];
    std::memcpy(&input.cutSeed, data + 1, sizeof input.cutSeed);
    input.text = std::string_view(reinterpret_cast<const char*>(data + HEADER), size - HEADER);
    if (const std::size_t end = input.text.find('\0'); end != std::string_view::npos) {
        input.key = input.text.substr(0, end);
        input.text.remove_prefix(end + 1);
    }
    return input;
}

} // namespace fuzz
