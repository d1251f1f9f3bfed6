#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zotune::test
{
    /** How a scripted sound card misbehaves, as real ones do. */
    struct SoundCardScript
    {
        const char* name = "";

        /** How long opening takes, whether it works or not (a device that is gone can
            take a while to say so). */
        int openTakesMs = 0;

        /** How long its first block takes to reach the device after the first callback
            (a Bluetooth or USB device still locking to its clock). */
        int firstWriteTakesMs = 0;

        /** After each opening its thread ends without a word once it has played this
            long (0: right after its first callback, before anything reached the
            device); negative: never. */
        double diesAfterSeconds = -1.0;

        /** When the test pulls it out (its thread ends without a word, and it does not
            open) and plugs it back in, in seconds from the start; negative: never. */
        double unpluggedAtSeconds = -1.0;
        double pluggedBackAtSeconds = -1.0;

        /** Another program holds it at the start: this many tries to open it fail as
            busy. (Counted in tries, not seconds, so that a start slowed by a loaded
            machine meets the card as the script says.) */
        int busyForOpenings = 0;
    };

    /** What the test changes while a scripted card runs, and what it counts. */
    struct SoundCardState
    {
        std::atomic<bool> pluggedIn { true };
        std::atomic<int> opens { 0 };
        std::atomic<double> lastOpenedMs { 0.0 };      // when it was last asked to open

        /** When it was asked to open, the first few times. */
        static constexpr int openingsTimed = 8;
        std::array<std::atomic<double>, openingsTimed> openedAtMs {};

        /** The channels the last opening asked for. */
        std::atomic<int> inputsAsked { -1 }, outputsAsked { -1 };
    };

    /** A sound card that plays in real time as the framework's ALSA device does: its
        thread calls back, then writes the block, which returns when the device has room
        for the next one; a failed write ends the thread and nobody is told (the device
        still counts as playing until it is stopped). */
    class ScriptedSoundCard : public juce::AudioIODevice
    {
    public:
        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 256;

        ScriptedSoundCard (const SoundCardScript& s, std::shared_ptr<SoundCardState> st)
            : juce::AudioIODevice ("Scripted Card", "Scripted"), script (s), state (std::move (st)) {}

        ~ScriptedSoundCard() override   { close(); }

        juce::StringArray getOutputChannelNames() override     { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override      { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override    { return { blockSize }; }
        int getDefaultBufferSize() override                    { return blockSize; }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto opening = state->opens++;

            if (opening < SoundCardState::openingsTimed)
                state->openedAtMs[(size_t) opening].store (now);

            state->lastOpenedMs.store (now);
            state->inputsAsked.store (inputs.countNumberOfSetBits());
            state->outputsAsked.store (outputs.countNumberOfSetBits());
            std::this_thread::sleep_for (std::chrono::milliseconds (script.openTakesMs));

            if (! state->pluggedIn.load())
                return "The device is gone";

            if (opening < script.busyForOpenings)
                return "The device is busy";

            opened = true;
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override                                 { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || callback != nullptr)
                return;

            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
            exitRequested = false;
            thread = std::thread ([this] { run(); });
        }

        void stop() override
        {
            if (callback == nullptr)
                return;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                exitRequested = true;
            }

            wake.notify_all();
            thread.join();

            auto* old = std::exchange (callback, nullptr);
            old->audioDeviceStopped();
        }

        bool isPlaying() override                              { return callback != nullptr; }
        juce::String getLastError() override                   { return {}; }
        int getCurrentBufferSizeSamples() override             { return blockSize; }
        double getCurrentSampleRate() override                 { return sampleRate; }
        int getCurrentBitDepth() override                      { return 32; }
        juce::BigInteger getActiveOutputChannels() const override  { return 3; }
        juce::BigInteger getActiveInputChannels() const override   { return {}; }
        int getOutputLatencyInSamples() override               { return 0; }
        int getInputLatencyInSamples() override                { return 0; }

    private:
        using Clock = std::chrono::steady_clock;

        const SoundCardScript& script;
        std::shared_ptr<SoundCardState> state;
        bool opened = false;
        juce::AudioIODeviceCallback* callback = nullptr;
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        bool exitRequested = false;

        /** False when asked to stop meanwhile. */
        bool waitUntil (Clock::time_point due)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return ! wake.wait_until (lock, due, [this] { return exitRequested; });
        }

        void run()
        {
            const auto blockDuration = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
            juce::AudioBuffer<float> outputs (2, blockSize);
            auto next = Clock::now();

            for (juce::int64 played = 0;; ++played)
            {
                callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2, blockSize, {});

                // The write.
                if (played == 0 && script.firstWriteTakesMs > 0)
                {
                    if (! waitUntil (Clock::now() + std::chrono::milliseconds (script.firstWriteTakesMs)))
                        return;

                    next = Clock::now();
                }

                const auto playedSeconds = (double) played * blockSize / sampleRate;

                if ((script.diesAfterSeconds >= 0.0 && playedSeconds >= script.diesAfterSeconds) || ! state->pluggedIn.load())
                    return;

                next += blockDuration;

                if (! waitUntil (next))
                    return;
            }
        }
    };

    class ScriptedSoundCardType : public juce::AudioIODeviceType
    {
    public:
        ScriptedSoundCardType (const SoundCardScript& s, std::shared_ptr<SoundCardState> st)
            : juce::AudioIODeviceType ("Scripted"), script (s), state (std::move (st)) {}

        void scanForDevices() override {}
        bool hasSeparateInputsAndOutputs() const override                    { return false; }
        juce::StringArray getDeviceNames (bool) const override               { return { "Scripted Card" }; }
        int getDefaultDeviceIndex (bool) const override                      { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override   { return d != nullptr ? 0 : -1; }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
        {
            return outputName.isEmpty() || outputName == "Scripted Card" ? new ScriptedSoundCard (script, state) : nullptr;
        }

    private:
        const SoundCardScript& script;
        std::shared_ptr<SoundCardState> state;
    };
}
