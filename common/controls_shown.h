// Text that quotes what a user gave (an argument, a path) into a one-line message, which may
// hold line breaks or terminal controls: those are shown as \xNN, the rest as it is.
#pragma once

#include <string>
#include <string_view>

inline std::string WithControlsShown(std::string_view text) {
    constexpr char HEX[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            shown += {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xf]};
        else
            shown += c;
    }
    return shown;
}
