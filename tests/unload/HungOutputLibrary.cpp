/*
 * Wraps the MIDI output sender in three C functions that pass it around as an untyped pointer.
 * Opening builds a sender whose sink forwards raw bytes to the caller's device and starts its
 * thread; sending hands over a block with one note. Closing stops the thread and frees the sender,
 * so the pointer can't be used afterwards.
 */
#include "HungOutputLibrary.h"
#include "KTMidiOutputSender.h"

namespace
{
    /** Hands every message to the test executable's device. */
    class TestDevice final : public KTMidiOutputSender::Sink
    {
    public:
        explicit TestDevice (ZotuneTestDevice d) : device (d) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            device.send (device.context, message.getRawData(), message.getRawDataSize());
        }

    private:
        ZotuneTestDevice device;
    };
}

extern "C"
{
    __attribute__ ((visibility ("default"))) void* zotuneTestOpenOutput (ZotuneTestDevice device, int stopTimeoutMs)
    {
        auto options = KTMidiOutputSender::defaultOptions();
        options.stopTimeoutMs = stopTimeoutMs;

        auto* output = new KTMidiOutputSender (std::make_unique<TestDevice> (device), options);
        output->startBackgroundThread();
        return output;
    }

    __attribute__ ((visibility ("default"))) void zotuneTestSendNote (void* output, int note)
    {
        juce::MidiBuffer block;
        block.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        static_cast<KTMidiOutputSender*> (output)->sendBlockOfMessages (block, juce::Time::getMillisecondCounterHiRes(), 48000.0);
    }

    __attribute__ ((visibility ("default"))) int zotuneTestCloseOutput (void* output)
    {
        auto* sender = static_cast<KTMidiOutputSender*> (output);
        sender->stopBackgroundThread();
        // Read after the stop, which settles the answer, and before the delete, which destroys the
        // object that holds it.
        const auto leftBehind = sender->wasThreadLeftBehind();
        delete sender;
        return leftBehind ? 1 : 0;
    }
}
