// Another program's text as it comes in, piece by piece, held within the cap on one change: the
// cap bounds the memory too, not twice it. Both readers (X11's, Wayland's) grow their text this
// way. Free of Qt, so that a fuzz target can drive it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace layer::clipboard {

// Appends bytes to text, unless that would take it past maxBytes: then false, and text is as it
// was. It grows as a string does, but never to a capacity past maxBytes. (A string's own growth
// may double what it held, whatever it is asked for; a new string asked for more than twice its
// small capacity gets exactly that.)
inline bool AppendWithinCap(std::string& text, std::string_view bytes, std::size_t maxBytes) {
    if (text.size() > maxBytes || bytes.size() > maxBytes - text.size())
        return false;
    const std::size_t need = text.size() + bytes.size();
    if (need > text.capacity()) {
        std::string grown;
        grown.reserve(std::min(std::max(need, 2 * text.capacity()), maxBytes));
        grown.append(text);
        text.swap(grown);
    }
    text.append(bytes);
    return true;
}

} // namespace layer::clipboard
