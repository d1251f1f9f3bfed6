#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace zotune::test
{
    /** An audio output that runs its callbacks on a thread of its own, as a sound card's
        driver does, but only when the test asks: runBlocks (n) has the thread make n
        callbacks and waits until they are done. The last block's output is kept. */
    class FakeAudioDevice : public juce::AudioIODevice,
                            private juce::Thread
    {
    public:
        /** activeInputs: input channels the device reports active whatever was asked
            (some drivers always deliver their inputs). */
        FakeAudioDevice (double rate, int blockSize, int activeInputs)
            : juce::AudioIODevice ("Fake Output", "Fake"),
              juce::Thread ("Fake audio device"),
              sampleRate (rate), bufferSize (blockSize), alwaysActiveInputs (activeInputs)
        {
        }

        ~FakeAudioDevice() override
        {
            close();
        }

        /** Runs n callbacks on the device's thread; false when the device is not started
            or they did not finish within the timeout. */
        bool runBlocks (int n, int timeoutMs = 5000)
        {
            if (! isPlaying())
                return false;

            done.reset();
            blocksToRun.store (n);
            go.signal();
            return done.wait (timeoutMs);
        }

        /** Run on the device's thread before and after each batch of runBlocks. */
        std::function<void()> beforeBatch, afterBatch;

        /** As a sound card that another program holds. */
        bool refusesToOpen = false;

        std::vector<std::vector<float>> lastOutput;      // per channel, the last block
        std::atomic<int> callbacks { 0 };

        //==============================================================================
        juce::StringArray getOutputChannelNames() override   { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override    { return { "In 1", "In 2" }; }
        juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override  { return { bufferSize }; }
        int getDefaultBufferSize() override                  { return bufferSize; }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
        {
            if (refusesToOpen)
                return "The device is busy";

            activeInputs = inputs;

            for (int i = 0; i < alwaysActiveInputs; ++i)
                activeInputs.setBit (i);

            activeOutputs = outputs;
            opened = true;
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override                               { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || callback != nullptr)
                return;

            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
            startThread();
        }

        void stop() override
        {
            if (callback == nullptr)
                return;

            signalThreadShouldExit();
            go.signal();
            stopThread (5000);

            auto* old = callback;
            callback = nullptr;
            old->audioDeviceStopped();
        }

        /** As a driver whose thread ends on a failed write (the interface unplugged):
            no more blocks, and no word to the callback, so the device still counts as
            playing. Closing it reports the stop then, as the framework's ALSA device
            does. */
        void dieWithoutAWord()
        {
            signalThreadShouldExit();
            go.signal();
            waitForThreadToExit (-1);
        }

        bool isPlaying() override                            { return callback != nullptr; }
        juce::String getLastError() override                 { return {}; }
        int getCurrentBufferSizeSamples() override           { return bufferSize; }
        double getCurrentSampleRate() override               { return sampleRate; }
        int getCurrentBitDepth() override                    { return 32; }
        juce::BigInteger getActiveOutputChannels() const override  { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override   { return activeInputs; }
        int getOutputLatencyInSamples() override             { return 0; }
        int getInputLatencyInSamples() override              { return 0; }

    private:
        double sampleRate;
        int bufferSize, alwaysActiveInputs;
        juce::BigInteger activeInputs, activeOutputs;
        bool opened = false;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::WaitableEvent go, done { true };
        std::atomic<int> blocksToRun { 0 };

        void run() override
        {
            const auto numIns = activeInputs.countNumberOfSetBits();
            const auto numOuts = activeOutputs.countNumberOfSetBits();
            juce::AudioBuffer<float> inputs (juce::jmax (1, numIns), bufferSize);
            juce::AudioBuffer<float> outputs (juce::jmax (1, numOuts), bufferSize);
            lastOutput.assign ((size_t) numOuts, std::vector<float> ((size_t) bufferSize));

            while (! threadShouldExit())
            {
                go.wait (-1);

                if (threadShouldExit())
                    break;

                if (beforeBatch != nullptr)
                    beforeBatch();

                for (int i = blocksToRun.exchange (0); --i >= 0;)
                {
                    inputs.clear();
                    const juce::AudioIODeviceCallbackContext context;
                    callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numIns,
                                                                outputs.getArrayOfWritePointers(), numOuts,
                                                                bufferSize, context);
                    ++callbacks;
                }

                if (afterBatch != nullptr)
                    afterBatch();

                for (int c = 0; c < numOuts; ++c)
                    std::copy (outputs.getReadPointer (c), outputs.getReadPointer (c) + bufferSize, lastOutput[(size_t) c].begin());

                done.signal();
            }
        }
    };

    /** A device type with one output device, registered in a device manager before the
        system's (which then are never created). Or, as on a machine without a usable
        sound card, a type that finds no device, or whose one device will not open. */
    class FakeAudioDeviceType : public juce::AudioIODeviceType
    {
    public:
        enum class Machine { withSoundCard, withoutSoundCard, withBusySoundCard };

        /** unplugged: while it holds true the listed device does not open, as a sound
            card that was pulled out and may come back. */
        FakeAudioDeviceType (double rate = 48000.0, int blockSize = 256, int activeInputs = 0,
                             Machine m = Machine::withSoundCard, std::shared_ptr<std::atomic<bool>> unpluggedFlag = {})
            : juce::AudioIODeviceType ("Fake"), sampleRate (rate), bufferSize (blockSize), alwaysActiveInputs (activeInputs),
              machine (m), unplugged (std::move (unpluggedFlag)) {}

        void scanForDevices() override {}
        bool hasSeparateInputsAndOutputs() const override                { return false; }

        juce::StringArray getDeviceNames (bool) const override
        {
            return machine == Machine::withoutSoundCard ? juce::StringArray() : juce::StringArray ("Fake Output");
        }

        int getDefaultDeviceIndex (bool) const override                  { return machine == Machine::withoutSoundCard ? -1 : 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
        {
            if (machine == Machine::withoutSoundCard || (outputName.isNotEmpty() && outputName != "Fake Output")
                 || (unplugged != nullptr && unplugged->load()))
                return nullptr;

            auto* device = new FakeAudioDevice (sampleRate, bufferSize, alwaysActiveInputs);
            device->refusesToOpen = machine == Machine::withBusySoundCard;
            return device;
        }

        /** Adds a fresh fake type to the device manager; for the holder's environment. */
        static std::function<void (juce::AudioDeviceManager&)> registrar (double rate = 48000.0, int blockSize = 256, int activeInputs = 0,
                                                                         Machine machine = Machine::withSoundCard,
                                                                         std::shared_ptr<std::atomic<bool>> unplugged = {})
        {
            return [=] (juce::AudioDeviceManager& dm)
            {
                dm.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (rate, blockSize, activeInputs, machine, unplugged));
            };
        }

    private:
        double sampleRate;
        int bufferSize, alwaysActiveInputs;
        Machine machine;
        std::shared_ptr<std::atomic<bool>> unplugged;
    };
}
