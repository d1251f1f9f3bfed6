#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/** Keeps the program playing where no sound card does (none present, none that opens,
    one that stopped, or one that has not delivered a block yet): a thread of its own
    calls an audio callback with silent buffers and no inputs, as often as a sound card
    of its format would: 44,100 Hz in blocks of 512 samples on two outputs, or the
    format of the sound card it stands in for, so that the transport moves on at the
    same rate in samples whichever of the two drives it.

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
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int defaultBlockSize = 512;
    static constexpr int defaultNumOutputs = 2;

    struct Format
    {
        double sampleRate = defaultSampleRate;
        int blockSize = defaultBlockSize;
        int numOutputs = defaultNumOutputs;

        bool operator== (const Format& other) const noexcept
        {
            return sampleRate == other.sampleRate && blockSize == other.blockSize && numOutputs == other.numOutputs;
        }

        bool operator!= (const Format& other) const noexcept   { return ! operator== (other); }
    };

    KTSilentClock();
    ~KTSilentClock() override;

    /** Takes another format (a rate or size that is not positive keeps the default's);
        only while stopped. Sizes the silent buffers here, never on the clock's thread. */
    void setFormat (Format newFormat);
    Format getFormat() const noexcept                          { return format; }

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
    Format format;
    juce::AudioBuffer<float> outputs { defaultNumOutputs, defaultBlockSize };
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool stopping = false;

    void run();
    void renderBlock();
    Clock::duration durationOfBlocks (juce::int64 blocks) const;
    bool waitUntil (Clock::time_point due);

    JUCE_DECLARE_NON_COPYABLE (KTSilentClock)
};
