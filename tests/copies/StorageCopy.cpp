// Another copy of Zotune, for the tests of the files every copy shares.
//
//   zotune_storage_copy <config folder> <command> [arguments] [<command> ...]
//
// Runs the commands of StorageCommands.h on plug-in instances of its own. Exits 1 when a
// save reports a failure (printed on stderr), 2 on a bad command line.

#include "StorageCommands.h"
#include "KTPlayhead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

namespace
{
    class NoDevices : public KTMidiDeviceSource
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override                   { return {}; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override                  { return {}; }
        std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String&) override     { return {}; }
        double getMillisecondCounterHiRes() override   { return juce::Time::getMillisecondCounterHiRes(); }
    };

    class Processor : public juce::AudioProcessor
    {
    public:
        Processor() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

        const juce::String getName() const override                          { return "Copy"; }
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

    /** One plug-in instance: a processor with its manager. */
    struct Instance
    {
        NoDevices devices;
        Processor processor;
        KTPlayhead playhead;
        KTManager manager { processor, playhead, &devices };
    };
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: zotune_storage_copy <config folder> <command> ..." << std::endl;
        return 2;
    }

    ::setenv ("XDG_CONFIG_HOME", argv[1], 1);

    juce::StringArray args;

    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const juce::ScopedJuceInitialiser_GUI juce;
    std::map<juce::String, std::unique_ptr<Instance>> instances;
    juce::String output, errors;

    const auto known = zotune::test::runStorageCommands (args, [&instances] (const juce::String& name) -> KTManager&
    {
        auto& instance = instances[name];

        if (instance == nullptr)
            instance = std::make_unique<Instance>();

        return instance->manager;
    }, output, errors);

    std::cout << output << std::flush;
    std::cerr << errors << std::flush;
    return ! known ? 2 : (errors.isEmpty() ? 0 : 1);
}
