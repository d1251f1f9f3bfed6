#pragma once

#include "KTManager.h"
#include "KTPlayhead.h"
#include "KTXml.h"
#include "TestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zotune::test::state
{
    /** The smallest framework processor a manager can live in: it only supplies the
        callback lock. */
    class BareProcessor : public juce::AudioProcessor
    {
    public:
        BareProcessor()
            : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

        const juce::String getName() const override                               { return "Test"; }
        void prepareToPlay (double, int) override                                 {}
        void releaseResources() override                                         {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override                              { return 0.0; }
        bool acceptsMidi() const override                                         { return true; }
        bool producesMidi() const override                                        { return true; }
        juce::AudioProcessorEditor* createEditor() override                       { return nullptr; }
        bool hasEditor() const override                                           { return false; }
        int getNumPrograms() override                                             { return 1; }
        int getCurrentProgram() override                                          { return 0; }
        void setCurrentProgram (int) override                                     {}
        const juce::String getProgramName (int) override                          { return {}; }
        void changeProgramName (int, const juce::String&) override                {}
        void getStateInformation (juce::MemoryBlock&) override                    {}
        void setStateInformation (const void*, int) override                      {}
    };

    /** An output that accepts everything and sends nowhere. */
    class SilentOutput : public KTMidiOutputDevice
    {
    public:
        void sendMessageNow (const juce::MidiMessage&) override                   {}
        void sendBlockOfMessages (const juce::MidiBuffer&, double, double) override {}
        void startBackgroundThread() override                                     {}
        void stopBackgroundThread() override                                      {}
    };

    /** Two named outputs, "Synth A" and "Synth B", that always open. */
    class TwoOutputs : public KTMidiDeviceSource
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override   { return {}; }

        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override
        {
            return { juce::MidiDeviceInfo ("Synth A", "id-a"), juce::MidiDeviceInfo ("Synth B", "id-b") };
        }

        std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String&) override
        {
            return std::make_unique<SilentOutput>();
        }

        double getMillisecondCounterHiRes() override   { return juce::Time::getMillisecondCounterHiRes(); }
    };

    /** A manager with its processor, as the plug-in owns them. */
    struct Harness
    {
        Harness() : manager (processor, playhead, &devices) {}

        TwoOutputs devices;
        BareProcessor processor;
        KTPlayhead playhead;
        KTManager manager;
    };

    /** The presets file and its backups, removed so that a test starts from nothing. */
    inline void removePresetFiles()
    {
        for (const auto& f : storageFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "presets.xml*"))
            f.deleteRecursively();
    }

    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }
}
