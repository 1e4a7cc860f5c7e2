#pragma once
// The lists of a song (tens of megabytes for a long one) are filled from start
// to end right after they are allocated. In 4 KB pages the first write to each
// page is a page fault, and those faults take most of a load's time; in huge
// pages (2 MB) there are about 500 times fewer. Asking for them is advice the
// kernel may ignore, and changes nothing else.

#include <cstddef>
#include <cstdint>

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

} // namespace Clavern::Midi
