#include "KTSequencer.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

// Counts the heap allocations the current thread makes while counting is on, to show
// that the riff operations the audio thread runs allocate nothing, their notices
// included.
namespace
{
    thread_local bool counting = false;
    thread_local int allocations = 0;
}

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// The library's temporary buffers (stable_sort) come from the nothrow form and are freed
// by the plain delete above: both forms must come from the same heap functions.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;

    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept                          { std::free (p); }
void operator delete (void* p, std::size_t) noexcept             { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept   { std::free (p); }

TEST (RiffAllocations, AudioThreadOperationsAllocateNothingNoticesIncluded)
{
    const zotune::test::ScopedUserScales keptUserScales;
    KTUserScales::getInstance().clear();
    KTUserScales::addUserScale ("mine", { 0, 3, 7 }, 0);

    KTPlayhead playhead;
    KTSequencer riff (playhead, nullptr, 0);
    riff.setStepsCount (64);
    riff.getDice().setActiveNotes (40);

    struct Case { const char* what; std::function<void()> op; };

    const Case cases[] = {
        { "erase",                [&] { riff.erase(); } },
        { "roll, random roots",   [&] { riff.randomizeAll(); } },
        { "roll, chosen roots",   [&] { riff.getDice().setRootNotesOn (true); riff.randomizeAll(); } },
        { "fit to scale",         [&] { riff.fitToScale(); } },
        { "transpose",            [&] { riff.transpose (5); } },
        { "shift",                [&] { riff.shift (1); } },
        { "reverse",              [&] { riff.reverse(); } },
        { "key change",           [&] { riff.setKey (riff.getScale().getKey() == 7 ? 2 : 7); } },
        { "octave, notes moved",  [&] { riff.setOctaveState (riff.getOctaveState() == 2 ? 3 : 2, true); } },
        { "steps count",          [&] { riff.setStepsCount (riff.getStepsCount() == 64 ? 8 : 64); } },
        { "density reset",        [&] { riff.getDice().setDensitySteps (3); riff.resetAllDensitySteps(); } },
        { "pitch for all",        [&] { riff.setPitchForAllSteps (riff.getPitchForAll() == 50 ? 51 : 50, true); } },
        { "a step",               [&] { riff.setDensityForOneStep (9, riff.getStep (9).density == 2 ? 3 : 2); } },
        { "range",                [&] { riff.setRange ({ 1, (uint8_t) (riff.getRange().end == 5 ? 6 : 5) }); } },
        // Choosing a scale type (the "Scale Type" command) copies the set.
        { "scale type",           [&] { riff.getScale().setType (58, true); riff.getScale().setType (12, true); } },
    };

    // As the audio thread runs them: off the message thread, which is stalled meanwhile
    // (nothing is delivered), so every notice stays queued. Each operation runs many
    // times, so a queue that grew with its notices would be seen allocating.
    std::vector<int> counts;

    std::thread audioThread ([&]
    {
        for (auto& c : cases)
        {
            allocations = 0;
            counting = true;

            for (int i = 0; i < 50; ++i)
                c.op();

            counting = false;
            counts.push_back (allocations);
        }
    });

    audioThread.join();

    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ (counts[i], 0) << cases[i].what;

    zotune::test::drainMessages();
}
