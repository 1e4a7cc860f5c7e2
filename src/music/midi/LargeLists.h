#pragma once
// The lists of a song (tens of megabytes for a long one) are filled from start
// to end right after they are allocated. In 4 KB pages the first write to each
// page is a page fault, and those faults take most of a load's time; in huge
// pages (2 MB) there are about 500 times fewer. Asking for them is advice the
// kernel may ignore, and changes nothing else.

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Clavern::Midi {

// v.reserve(count), with huge pages asked for where the list is large.
template <typename Vector>
void ReserveLarge(Vector& v, std::size_t count) {
    v.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + v.capacity() * sizeof(*v.data());
    const std::uintptr_t first = (begin + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t last = end & ~(Huge - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// An allocator for lists that are often large but below the size where
// ReserveLarge's hint covers a whole huge page (a track's events: 1 to 2 MB
// in a long song). From 1 MB on, a list takes whole huge pages of its own,
// aligned to them, so its first touch costs a fault per 2 MB instead of one
// per 4 KB; the rounding adds at most a huge page to a list of at least 1 MB.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    static constexpr std::size_t Huge = std::size_t(2) << 20;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T) / 2) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Huge / 2) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + Huge - 1) & ~(Huge - 1);
        void* p = ::operator new(rounded, std::align_val_t(Huge));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Huge / 2) ::operator delete(p);
        else ::operator delete(p, std::align_val_t(Huge));
    }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace Clavern::Midi
