#pragma once

#include <cstdint>

namespace test
{
/** Counts the calls to the global operator new on this thread while it lives; the test binary
    replaces operator new for this. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    int64_t count() const noexcept { return allocations; }

private:
    int64_t allocations = 0;
    int64_t* outer = nullptr;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace test
