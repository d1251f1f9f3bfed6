#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/** Keeps the program playing where no sound card does (none present, none that opens,
    or one that stopped): a thread of its own calls an audio callback with silent
    buffers, two outputs and no inputs, at 44,100 Hz in blocks of 512 samples, as
    often as a sound card at that rate would.

    It stands in for a sound card towards the callback: start() calls the callback's
    audioDeviceAboutToStart with this clock as the device, then the blocks follow on
    the clock's thread; stop() ends the thread and then calls audioDeviceStopped. So
    whatever a sound card drives runs here by the same path.

    The blocks are due at fixed times counted from the start against a steady clock,
    so late wake-ups never add up to drift. After a stall (a machine that slept) it
    carries on from the present instead of racing through the blocks it missed, as a
    sound card does.

    Its thread asks for real-time scheduling where the system grants it, as a sound
    card's driver thread runs: under ordinary scheduling a busy machine can keep it
    waiting for a core long enough to be heard.

    start() and stop() belong to one thread at a time (the caller serialises them);
    the thread allocates nothing once it runs. */
class KTSilentClock final : public juce::AudioIODevice
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr int numOutputs = 2;

    KTSilentClock();
    ~KTSilentClock() override;

    //==============================================================================
    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    /** The clock is always open: it has no hardware to open. */
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override;
    void close() override;
    bool isOpen() override;

    /** Prepares the callback (audioDeviceAboutToStart, on the calling thread), then
        starts calling it. Does nothing while it runs already. */
    void start (juce::AudioIODeviceCallback* callback) override;

    /** Returns once the thread has made its last call; then tells the callback
        (audioDeviceStopped, on the calling thread). Wakes a thread waiting for its next
        block at once, so stopping takes no longer than the block under way. */
    void stop() override;

    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

private:
    using Clock = std::chrono::steady_clock;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    juce::AudioBuffer<float> outputs { numOutputs, blockSize };
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool stopping = false;

    void run();
    void renderBlock();
    bool waitUntil (Clock::time_point due);

    JUCE_DECLARE_NON_COPYABLE (KTSilentClock)
};
