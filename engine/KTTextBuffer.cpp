/*
 * Takes a buffer's block from an anonymous mapping on Linux when 2 MB or more are asked for, and
 * from the heap otherwise or when the mapping fails. The mapped length records which of the two it
 * was, so that the destructor gives the block back the same way. Where no memory is to be had, the
 * capacity becomes 0.
 */
#include "KTTextBuffer.h"

#include <cstring>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace
{
    /** A mapping this large or more is worth its large pages (2 MB on x86-64). */
    constexpr size_t largePage = (size_t) 2 << 20;
}

KTTextBuffer::KTTextBuffer (size_t capacityToUse)
    : capacity (capacityToUse)
{
   #if JUCE_LINUX
    if (capacity >= largePage)
    {
        // Rounded up to whole large pages: 5 MB is mapped as 6 MB, while the capacity stays at 5
        // MB.
        const auto length = (capacity + largePage - 1) / largePage * largePage;
        auto* address = ::mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (address != MAP_FAILED)
        {
            // Only a hint: where the system gives no large pages, small ones serve.
            ::madvise (address, length, MADV_HUGEPAGE);
            data = static_cast<char*> (address);
            mapped = length;
            return;
        }
    }
   #endif

    data = static_cast<char*> (std::malloc (juce::jmax ((size_t) 1, capacity)));

    if (data == nullptr)
        capacity = 0;
}

KTTextBuffer::~KTTextBuffer()
{
   #if JUCE_LINUX
    if (mapped != 0)
    {
        ::munmap (data, mapped);
        return;
    }
   #endif

    std::free (data);
}

std::shared_ptr<KTTextBuffer> KTTextBuffer::copyOf (const void* bytes, size_t numBytes)
{
    auto buffer = std::make_shared<KTTextBuffer> (numBytes);

    // Without memory the capacity is 0, and the caller gets an empty buffer, not null.
    if (numBytes > 0 && buffer->getCapacity() >= numBytes)
    {
        std::memcpy (buffer->getData(), bytes, numBytes);
        buffer->setSize (numBytes);
    }

    return buffer;
}

bool KTTextBuffer::hasSameContentAs (const void* bytes, size_t numBytes) const noexcept
{
    return size == numBytes && (numBytes == 0 || std::memcmp (data, bytes, numBytes) == 0);
}
