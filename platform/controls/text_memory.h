// Memory that holds the text box's text (its buffer, and the copies it makes of all or part of
// it), wiped whenever it is given up: the box may hold a text just unscrambled.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace layer {

// A block from operator new, and the same given back wiped.
void* AllocateTextBlock(std::size_t bytes);
void FreeTextBlock(void* block, std::size_t bytes) noexcept;
// Zeros the block: a large one's whole pages are handed back to the system instead of written
// (they read as zeros afterwards), so that a gap never touched costs nothing to wipe.
void WipeTextBlock(void* block, std::size_t bytes) noexcept;

// Asks the system to back a large block that is about to be filled with huge pages, where it
// can: one fault for every 2 MiB on the way instead of one for every 4 KiB.
void PreferLargePages(void* block, std::size_t bytes) noexcept;

// Bytes of the text shared with others (the clipboard that serves them), wiped when the last
// holder lets go.
std::shared_ptr<const std::string> SharedTextCopy(std::string bytes);

} // namespace layer

namespace layer {

// An allocator for the containers that hold pieces of the text: what they give up, when they go
// or grow, is wiped.
template <class T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(AllocateTextBlock(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept {
        FreeTextBlock(block, count * sizeof(T));
    }
    friend bool operator==(const WipingAllocator&, const WipingAllocator&) { return true; }
};

} // namespace layer
