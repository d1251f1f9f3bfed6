/*
 * Replaces the C allocation functions, so that each request passes through noteAllocation before
 * glibc serves it. A ScopedAllocationCounter holds no data itself: it zeroes and switches on the
 * calling thread's totals, which its getters read. It must therefore be read on the thread that
 * made it, and two must not overlap on one thread, as the second would restart the first's totals.
 */
#include "CountingAllocator.h"

#include <cstdlib>

// glibc's own entry points, which the replacements below hand every request to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
    // Constant initial values, so a malloc that runs before any constructor finds them ready.
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;
    thread_local std::size_t bytes = 0;

    inline void noteAllocation (std::size_t size) noexcept
    {
        if (counting)
        {
            ++allocations;
            bytes += size;
        }
    }
}

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        // Counts the full new size, not the growth: 100 bytes grown to 150 add 150, even if the
        // block stays in place.
        noteAllocation (size);
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation (size);
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12;   // ENOMEM
    }
}

namespace zotune::test
{
    ScopedAllocationCounter::ScopedAllocationCounter()
    {
        allocations = 0;
        bytes = 0;
        counting = true;
    }

    ScopedAllocationCounter::~ScopedAllocationCounter()
    {
        counting = false;
    }

    std::size_t ScopedAllocationCounter::getCount() const noexcept
    {
        return allocations;
    }

    std::size_t ScopedAllocationCounter::getBytes() const noexcept
    {
        return bytes;
    }
}
