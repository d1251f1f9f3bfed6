#include "KTSequencer.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Counts the heap allocations the current thread makes while counting is on, to show
// that the riff operations the audio thread runs allocate nothing beyond the posted
// notification.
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

void operator delete (void* p) noexcept                  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept     { std::free (p); }

namespace
{
    template <typename Fn>
    int allocationsDuring (Fn&& fn)
    {
        allocations = 0;
        counting = true;
        fn();
        counting = false;
        return allocations;
    }
}

TEST (RiffAllocations, AudioThreadOperationsAllocateOnlyTheirNotification)
{
    KTUserScales::getInstance().clear();
    KTUserScales::addUserScale ("mine", { 0, 3, 7 }, 0);

    KTPlayhead playhead;
    KTSequencer riff (playhead, nullptr, 0);
    riff.setStepsCount (64);
    riff.getDice().setActiveNotes (40);

    // One posted notification is the baseline every operation below may spend.
    const int onePost = allocationsDuring ([&] { riff.erase(); });
    ASSERT_GT (onePost, 0);

    // Each operation may spend one notification's allocations per notification it posts.
    struct Case { const char* what; int posts; std::function<void()> op; };

    const Case cases[] = {
        { "roll, random roots",   1, [&] { riff.randomizeAll(); } },
        { "roll, chosen roots",   1, [&] { riff.getDice().setRootNotesOn (true); riff.randomizeAll(); } },
        { "fit to scale",         1, [&] { riff.fitToScale(); } },
        { "transpose",            1, [&] { riff.transpose (5); } },
        { "shift",                1, [&] { riff.shift (1); } },
        { "reverse",              1, [&] { riff.reverse(); } },
        { "key change",           2, [&] { riff.setKey (riff.getScale().getKey() == 7 ? 2 : 7); } },
        { "octave, notes moved",  3, [&] { riff.setOctaveState (riff.getOctaveState() == 2 ? 3 : 2, true); } },
        { "steps count",          3, [&] { riff.setStepsCount (riff.getStepsCount() == 64 ? 8 : 64); } },
        { "density reset",        3, [&] { riff.getDice().setDensitySteps (3); riff.resetAllDensitySteps(); } },
        { "pitch for all",        2, [&] { riff.setPitchForAllSteps (riff.getPitchForAll() == 50 ? 51 : 50, true); } },
    };

    for (auto& c : cases)
    {
        c.op();   // once before counting, so the dice setter's own post is not counted
        EXPECT_LE (allocationsDuring (c.op), c.posts * onePost) << c.what;
    }

    // Choosing a scale type (the "Scale Type" command) copies the set without allocating.
    EXPECT_EQ (allocationsDuring ([&] { riff.getScale().setType (58, false); riff.getScale().setType (12, false); }), 0);

    zotune::test::drainMessages();
    KTUserScales::getInstance().clear();
}
