/*
 * Replaces the global operator new and delete so that allocations can be counted per thread. The
 * forms of new defined here go through allocate or allocateAligned, which raise the tally that
 * activeCounter points to, if any, before asking for memory; the deletes hand it back with free.
 * Constructing an AllocationCounter installs its own tally and destroying it puts the outer one
 * back, so nested counters must end in reverse order, on the thread that made them.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local int64_t* activeCounter = nullptr;

void* allocate (std::size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    // malloc (0) may return null, which would pass for a failure here.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    const auto a = std::max ((std::size_t) alignment, sizeof (void*));

    // aligned_alloc takes a multiple of the alignment: 100 bytes at 64 become 128.
    if (auto* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace test
{
AllocationCounter::AllocationCounter() noexcept
    : outer (activeCounter)
{
    activeCounter = &allocations;
}

AllocationCounter::~AllocationCounter()
{
    activeCounter = outer;
}
} // namespace test

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
