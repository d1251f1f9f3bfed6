#include "StandaloneHolderFixture.h"
#include "CountingAllocator.h"

using zotune::test::StandaloneHolderTest;

namespace
{
    /** The holder on a sound card that always delivers two inputs, so its muted input
        has channels to size; counts what the device's own thread allocates. */
    class StandaloneHolderAllocation : public StandaloneHolderTest
    {
    public:
        std::unique_ptr<zotune::test::ScopedAllocationCounter> counter;
        std::atomic<size_t> allocations { 0 };

        void startCounting()
        {
            device().beforeBatch = [this] { counter = std::make_unique<zotune::test::ScopedAllocationCounter>(); };
            device().afterBatch  = [this] { allocations = counter->getCount(); counter.reset(); };
        }
    };
}

TEST_F (StandaloneHolderAllocation, FirstCallbackOfEveryDeviceStartAllocatesNothing)
{
    activeDeviceInputs = 2;
    start();

    // The process's very first block initialises process-wide tables once.
    ASSERT_TRUE (device().runBlocks (1));

    // Stopping releases the muted input; the next start sizes it again before its first
    // callback, never inside it.
    holder->getDeviceManager().closeAudioDevice();
    holder->getDeviceManager().restartLastAudioDevice();
    startCounting();

    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (transport().getTimeInSamples(), 2 * blockSize);

    holder->getDeviceManager().closeAudioDevice();
    holder->getDeviceManager().restartLastAudioDevice();
    startCounting();

    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (allocations.load(), 0u);
}

TEST_F (StandaloneHolderAllocation, PlayingThroughThePreviewSynthAllocatesNothingAfterWarmUp)
{
    activeDeviceInputs = 2;
    start();

    for (uint8_t s = 0; s < 16; ++s)
    {
        KTStep step;
        step.initialized = true;
        step.pitch = (uint8_t) (48 + s);
        manager().getRiff (0).setStep (s, step);
    }

    holder->getProcessor().setSynthOn (true);
    play (true);
    ASSERT_TRUE (device().runBlocks (400));

    startCounting();
    ASSERT_TRUE (device().runBlocks (400));
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_GT (loudness (device().lastOutput[0]), 0.0f);
}
