#include "StandaloneHolderFixture.h"
#include "CountingAllocator.h"

#include <optional>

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

        /** Riff 0 plays a rising note on every step through the preview synthesiser. */
        void playThroughThePreviewSynth()
        {
            for (uint8_t s = 0; s < 16; ++s)
            {
                KTStep step;
                step.initialized = true;
                step.pitch = (uint8_t) (48 + s);
                manager().getRiff (0).setStep (s, step);
            }

            holder->getProcessor().setSynthOn (true);
            play (true);
        }
    };
}

TEST_F (StandaloneHolderAllocation, FirstCallbacksOfEveryDeviceStartAllocateNothing)
{
    activeDeviceInputs = 2;
    start();

    // A restart keeps the muted input sized; the thread of each start is raised to
    // real-time scheduling, and the card takes over from the clock, in its first two
    // callbacks: nothing of it allocates.
    for (int restart = 0; restart < 2; ++restart)
    {
        holder->getDeviceManager().closeAudioDevice();
        holder->getDeviceManager().restartLastAudioDevice();
        startCounting();

        ASSERT_TRUE (device().runBlocks (2));
        EXPECT_EQ (allocations.load(), 0u);
        EXPECT_FALSE (holder->isOnSilentClock());
    }
}

TEST_F (StandaloneHolderAllocation, PlayingThroughThePreviewSynthAllocatesNothingAfterWarmUp)
{
    activeDeviceInputs = 2;
    start();
    playThroughThePreviewSynth();
    ASSERT_TRUE (device().runBlocks (400));

    startCounting();
    ASSERT_TRUE (device().runBlocks (400));
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_GT (loudness (device().lastOutput[0]), 0.0f);
}

//==============================================================================
namespace
{
    /** Counts what the thread that drives it allocates, from the start of one block to
        the start of the block a given number of blocks later: whole callbacks of
        whatever drives it, with all it does between two blocks. */
    class CountingProcessor : public KTProcessor
    {
    public:
        using KTProcessor::KTProcessor;

        void countBlocks (int n)                { blocksToCount.store (n); }
        bool isCounting() const                 { return blocksToCount.load() != 0 || counted.load() < 0; }
        long getCount() const                   { return counted.load(); }

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            if (counter.has_value() && --remaining == 0)
            {
                counted = (long) counter->getCount();
                counter.reset();
            }
            else if (! counter.has_value() && blocksToCount.load() > 0)
            {
                counted = -1;
                remaining = blocksToCount.exchange (0);
                counter.emplace();
            }

            KTProcessor::processBlock (buffer, midi);
        }

    private:
        std::atomic<int> blocksToCount { 0 };
        std::atomic<long> counted { 0 };
        std::optional<zotune::test::ScopedAllocationCounter> counter;
        int remaining = 0;
    };

    class SilentClockAllocation : public StandaloneHolderAllocation
    {
    public:
        CountingProcessor* processor = nullptr;

        std::unique_ptr<KTProcessor> makeProcessor() override
        {
            auto p = std::make_unique<CountingProcessor> (editorFactory, &midiDevices);
            processor = p.get();
            return p;
        }
    };
}

TEST_F (SilentClockAllocation, TheSilentClocksCallbacksAllocateNothingAfterWarmUp)
{
    machine = zotune::test::FakeAudioDeviceType::Machine::withoutSoundCard;
    start();
    ASSERT_TRUE (holder->isOnSilentClock());

    playThroughThePreviewSynth();
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= 40 * 512; }));

    processor->countBlocks (40);
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return ! processor->isCounting(); }, 5000));
    EXPECT_EQ (processor->getCount(), 0);
}
