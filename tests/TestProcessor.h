#pragma once

#include "KTManager.h"
#include "KTPlayhead.h"
#include "FakeMidiDevices.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zotune::test
{
    /** The smallest framework processor a manager can live in: it supplies the callback
        lock and the play head, nothing else. */
    class TestProcessor : public juce::AudioProcessor
    {
    public:
        TestProcessor()
            : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

        const juce::String getName() const override                          { return "Test"; }
        void prepareToPlay (double, int) override                            {}
        void releaseResources() override                                    {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override                         { return 0.0; }
        bool acceptsMidi() const override                                    { return true; }
        bool producesMidi() const override                                   { return true; }
        juce::AudioProcessorEditor* createEditor() override                  { return nullptr; }
        bool hasEditor() const override                                      { return false; }
        int getNumPrograms() override                                        { return 1; }
        int getCurrentProgram() override                                     { return 0; }
        void setCurrentProgram (int) override                                {}
        const juce::String getProgramName (int) override                     { return {}; }
        void changeProgramName (int, const juce::String&) override           {}
        void getStateInformation (juce::MemoryBlock&) override               {}
        void setStateInformation (const void*, int) override                 {}
    };

    /** A manager with its processor and transport data, as the processor would own them.
        Without a device source of the test's own it sees no MIDI devices, so tests never
        reach the machine's MIDI system. */
    struct ManagerHarness
    {
        explicit ManagerHarness (KTMidiDeviceSource* devices = nullptr)
            : manager (processor, playhead, devices != nullptr ? devices : &noDevices) {}

        FakeMidiDevices noDevices;
        TestProcessor processor;
        KTPlayhead playhead;
        KTManager manager;
    };
}
