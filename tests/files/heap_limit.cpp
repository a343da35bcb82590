/*
 * Replaces the global operator new and delete so that every allocation and release through them
 * updates a running count of live bytes, g_live. While a HeapLimit lives, g_limit caps that count
 * at its value at construction plus the extra bytes. Past the cap, the throwing new forms raise
 * std::bad_alloc and the nothrow forms return null.
 */
#include "heap_limit.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic: a load's helper threads allocate too.
std::atomic<std::size_t> g_live = 0;
std::atomic<std::size_t> g_limit = 0;  // 0: no limit

void* allocate(std::size_t size) noexcept {
    const std::size_t limit = g_limit.load();
    // The cap is checked against the requested size. The count then grows by malloc_usable_size,
    // which can exceed the request. release subtracts that same measure, so allocating and freeing
    // a block leaves the count where it was.
    if (limit != 0 && g_live.load() + size > limit) return nullptr;
    // A zero-byte request still gets a real block, so each new returns a distinct pointer.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) g_live += malloc_usable_size(p);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

HeapLimit::HeapLimit(std::size_t extraBytes) {
    // Memory live at this point, such as inputs built before the scope, never counts against the
    // allowance.
    g_limit = g_live + extraBytes;
}

HeapLimit::~HeapLimit() {
    g_limit = 0;
}

std::size_t HeapLimit::liveBytes() {
    return g_live;
}

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
