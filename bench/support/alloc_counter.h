// bench/support/alloc_counter.h — counts every heap allocation of a benchmark program.
//
// Replaces the global operator new and delete (all forms) with ones that count calls in
// kb_bench::Allocations(). Include it in exactly one translation unit of a benchmark program
// (each bench/<name>.cpp is a program of its own); read the counter before and after a timed
// loop to report allocations per operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kb_bench {

inline std::atomic<std::uint64_t> gAllocations{0};

// Heap allocations made by this program so far.
inline std::uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }

inline void* CountedAlloc(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

inline void* CountedAlignedAlloc(std::size_t n, std::align_val_t al) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    auto a = static_cast<std::size_t>(al);
    std::size_t size = (n + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, size ? size : a)) return p;
    throw std::bad_alloc();
}

}  // namespace kb_bench

void* operator new(std::size_t n) { return kb_bench::CountedAlloc(n); }
void* operator new[](std::size_t n) { return kb_bench::CountedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return kb_bench::CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return kb_bench::CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return kb_bench::CountedAlignedAlloc(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return kb_bench::CountedAlignedAlloc(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
