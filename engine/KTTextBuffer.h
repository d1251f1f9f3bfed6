#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The bytes of a file read whole, in memory of their own that never moves.

    A presets file can be tens of megabytes. Memory for it taken page by page costs a
    trap into the system for every 4 KB page the first time it is touched (on a virtual
    machine, several times the time the bytes take to read); a large buffer is therefore
    taken in large pages where the system offers them, which reads 50 MB in a tenth of
    the time. Small buffers come from the heap as usual. */
class KTTextBuffer
{
public:
    /** Room for capacity bytes; the size is 0 until set. */
    explicit KTTextBuffer (size_t capacity);
    ~KTTextBuffer();

    /** A copy of these bytes. */
    static std::shared_ptr<KTTextBuffer> copyOf (const void* bytes, size_t numBytes);

    char* getData() noexcept                    { return data; }
    const char* getData() const noexcept        { return data; }
    size_t getSize() const noexcept             { return size; }
    size_t getCapacity() const noexcept         { return capacity; }

    /** Sets how many of the bytes count: at most the capacity. */
    void setSize (size_t newSize) noexcept      { size = juce::jmin (newSize, capacity); }

    bool hasSameContentAs (const void* bytes, size_t numBytes) const noexcept;

private:
    char* data = nullptr;
    size_t size = 0, capacity = 0, mapped = 0;      // mapped: the length of a mapping, 0 for the heap

    JUCE_DECLARE_NON_COPYABLE (KTTextBuffer)
};
