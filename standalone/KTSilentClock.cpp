/*
 * Stands in for audio hardware: a thread calls the audio callback once per block, at the pace of
 * the format's sample rate, and the rendered output goes nowhere. The format has to be set while
 * stopped, because the thread reads it and the buffer without a lock. From start on, run
 * alternates renderBlock and waitUntil, until stop raises a flag under the mutex, wakes the thread
 * and joins it.
 */
#include "KTSilentClock.h"
#include "KTRealtimeScheduling.h"
#include "KTThreadNames.h"

namespace
{
    // Past this lag the clock gives up the blocks it missed and starts counting again
    // from the present.
    constexpr int maxBlocksBehind = 8;
}

KTSilentClock::KTSilentClock()
    : juce::AudioIODevice ("Silent clock", "Silent clock")
{
    outputs.clear();
}

KTSilentClock::~KTSilentClock()
{
    stop();
}

void KTSilentClock::setFormat (Format newFormat)
{
    jassert (! isPlaying());

    // Negated so that NaN falls back to the default too.
    if (! (newFormat.sampleRate > 0.0))
        newFormat.sampleRate = defaultSampleRate;

    if (newFormat.blockSize < 1)
        newFormat.blockSize = defaultBlockSize;

    newFormat.numOutputs = juce::jmax (0, newFormat.numOutputs);
    format = newFormat;

    outputs.setSize (juce::jmax (1, format.numOutputs), format.blockSize);
    outputs.clear();
}

// Computed from the total count, so rounding does not add up from block to block: 3 blocks of 512
// samples at 48000 Hz give 32 ms.
KTSilentClock::Clock::duration KTSilentClock::durationOfBlocks (juce::int64 blocks) const
{
    const auto nanoseconds = (double) blocks * format.blockSize * 1.0e9 / format.sampleRate;
    return std::chrono::duration_cast<Clock::duration> (std::chrono::nanoseconds ((juce::int64) nanoseconds));
}

//==============================================================================
juce::StringArray KTSilentClock::getOutputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < format.numOutputs; ++i)
        names.add ("Output " + juce::String (i + 1));

    return names;
}

juce::StringArray KTSilentClock::getInputChannelNames()       { return {}; }
juce::Array<double> KTSilentClock::getAvailableSampleRates()  { return { format.sampleRate }; }
juce::Array<int> KTSilentClock::getAvailableBufferSizes()     { return { format.blockSize }; }
int KTSilentClock::getDefaultBufferSize()                     { return format.blockSize; }

// The requested channels, rate and size are ignored, as setFormat alone decides them; the empty
// string reports success.
juce::String KTSilentClock::open (const juce::BigInteger&, const juce::BigInteger&, double, int)   { return {}; }
void KTSilentClock::close()                                   { stop(); }
bool KTSilentClock::isOpen()                                  { return true; }

bool KTSilentClock::isPlaying()                               { return callback != nullptr; }
juce::String KTSilentClock::getLastError()                    { return {}; }
int KTSilentClock::getCurrentBufferSizeSamples()              { return format.blockSize; }
double KTSilentClock::getCurrentSampleRate()                  { return format.sampleRate; }
int KTSilentClock::getCurrentBitDepth()                       { return 32; }
int KTSilentClock::getOutputLatencyInSamples()                { return 0; }
int KTSilentClock::getInputLatencyInSamples()                 { return 0; }

juce::BigInteger KTSilentClock::getActiveOutputChannels() const
{
    juce::BigInteger channels;
    channels.setRange (0, format.numOutputs, true);
    return channels;
}

juce::BigInteger KTSilentClock::getActiveInputChannels() const
{
    return {};
}

//==============================================================================
void KTSilentClock::start (juce::AudioIODeviceCallback* newCallback)
{
    if (newCallback == nullptr || callback != nullptr)
        return;

    // Comes before the thread exists, so the callback can prepare itself ahead of its first block.
    newCallback->audioDeviceAboutToStart (this);
    callback = newCallback;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = false;
    }

    thread = std::thread ([this] { run(); });
}

void KTSilentClock::stop()
{
    if (callback == nullptr)
        return;

    {
        // Under the mutex, the flag cannot change between the waiting thread's check and its
        // sleep, which would lose the wake-up.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    wakeUp.notify_all();
    thread.join();

    // After the join no block can still be rendering, so the callback hears of the stop last.
    callback.exchange (nullptr)->audioDeviceStopped();
}

//==============================================================================
void KTSilentClock::run()
{
    juce::Thread::setCurrentThreadName (KTThreadNames::silentClock);
    KTRealtimeScheduling::requestForCurrentThread (KTRealtimeScheduling::timeCriticalPriority);

    auto origin = Clock::now();
    juce::int64 blocks = 0;

    for (;;)
    {
        renderBlock();
        ++blocks;

        auto due = origin + durationOfBlocks (blocks);

        // Smaller lags are caught up by rendering blocks back to back. With 512 samples at 48000
        // Hz, the count restarts beyond about 85 ms, and the next block follows at once.
        if (Clock::now() - due > durationOfBlocks (maxBlocksBehind))
        {
            origin = Clock::now();
            blocks = 0;
            due = origin;
        }

        if (! waitUntil (due))
            return;
    }
}

void KTSilentClock::renderBlock()
{
    outputs.clear();
    callback.load()->audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), format.numOutputs,
                                                       format.blockSize, {});
}

// Returns false once stopping is set. The flag is checked even when due has already passed, so a
// clock running late can still be stopped.
bool KTSilentClock::waitUntil (Clock::time_point due)
{
    std::unique_lock<std::mutex> lock (mutex);
    return ! wakeUp.wait_until (lock, due, [this] { return stopping; });
}
