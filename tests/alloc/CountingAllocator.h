#pragma once

#include <cstddef>

namespace zotune::test
{
    /** Counts the heap allocations the calling thread makes while a counter is alive, and
        the bytes they ask for. Every allocation goes through the C allocator (operator new
        included), which this program replaces, so JUCE's own buffers are counted too. */
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter();
        ~ScopedAllocationCounter();

        std::size_t getCount() const noexcept;
        std::size_t getBytes() const noexcept;
    };
}
