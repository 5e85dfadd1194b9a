#include "platform/controls/text_memory.h"

#include "common/wiped_string.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

namespace layer {

namespace {

// Below this a block is simply written over.
constexpr std::size_t PAGES_FROM = std::size_t{64} << 10;

} // namespace

void* AllocateTextBlock(std::size_t bytes) {
    return ::operator new(bytes);
}

void FreeTextBlock(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    WipeTextBlock(block, bytes);
    ::operator delete(block);
}

void WipeTextBlock(void* block, std::size_t bytes) noexcept {
    if (!block || bytes == 0)
        return;
    auto* const start = static_cast<unsigned char*>(block);
    if (bytes < PAGES_FROM) {
        WipeBytes(start, bytes);
        return;
    }
    static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t pagesStart = (first + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t pagesEnd = (first + bytes) & ~(pageSize - 1);
    // The block's own pages go back to the system, which gives zeros for them from then on; the
    // parts of pages it shares with other blocks are written over. Where the system refuses,
    // all of it is written over.
    if (madvise(reinterpret_cast<void*>(pagesStart), pagesEnd - pagesStart, MADV_DONTNEED) != 0) {
        WipeBytes(start, bytes);
        return;
    }
    WipeBytes(start, pagesStart - first);
    WipeBytes(reinterpret_cast<unsigned char*>(pagesEnd), first + bytes - pagesEnd);
}

void PreferLargePages(void* block, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
    if (!block || bytes < 2 * HUGE_PAGE)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (first + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t end = (first + bytes) & ~(HUGE_PAGE - 1);
    // Only a hint: where the system has none to give, the block is as it would have been.
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

std::shared_ptr<const std::string> SharedTextCopy(std::string bytes) {
    auto* copy = new std::string(std::move(bytes));
    // A short text stays behind in the object it was moved from.
    WipeString(bytes);
    return std::shared_ptr<const std::string>(copy, [](const std::string* held) {
        auto* const owned = const_cast<std::string*>(held);
        owned->resize(owned->capacity());
        WipeTextBlock(owned->data(), owned->size());
        delete owned;
    });
}

} // namespace layer
