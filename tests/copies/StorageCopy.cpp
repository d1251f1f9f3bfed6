// Another copy of Zotune, for the tests of the files every copy shares.
//
//   zotune_storage_copy <config folder> <command> [arguments] [<command> ...]
//
// Commands, run in order on one manager (as one plug-in instance would):
//   save-preset <name>            save-presets <prefix> <count>
//   remove-preset <name>          assign <preset name> <slot 0..15, -1 for none>
//   fast-save <slot>              add-scale <name>
//   add-scales <prefix> <count>   remove-scale <id>
//   wait-for <file>               waits until the file exists (to start copies together)
//   print-presets                 one name per line
//   print-scales                  "<id> <name>" per line
//   refresh                       takes in what other copies saved
// Exits 1 when a save reports a failure (printed on stderr), 2 on a bad command line.

#include "KTManager.h"
#include "KTPlayhead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>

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

    bool report (const juce::Result& result)
    {
        if (result.failed())
            std::cerr << result.getErrorMessage() << std::endl;

        return result.wasOk();
    }

    int run (const juce::StringArray& args)
    {
        NoDevices devices;
        Processor processor;
        KTPlayhead playhead;
        KTManager manager (processor, playhead, &devices);
        auto ok = true;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& command = args[i];
            const auto argument = [&] (int n) { return args[i + n]; };

            if (command == "save-preset")
            {
                ok &= report (manager.savePreset (argument (1)));
                i += 1;
            }
            else if (command == "save-presets")
            {
                for (int n = 1; n <= argument (2).getIntValue(); ++n)
                    ok &= report (manager.savePreset (argument (1) + juce::String (n)));

                i += 2;
            }
            else if (command == "remove-preset")
            {
                ok &= report (manager.removePreset (argument (1)));
                i += 1;
            }
            else if (command == "assign")
            {
                ok &= report (manager.setAssignedFastPresetForPreset (manager.findPresetIndex (argument (1)),
                                                                      argument (2).getIntValue()));
                i += 2;
            }
            else if (command == "fast-save")
            {
                ok &= report (manager.saveFastPreset ((uint8_t) argument (1).getIntValue()));
                i += 1;
            }
            else if (command == "add-scale")
            {
                ok &= report (manager.saveUserScale (argument (1)));
                i += 1;
            }
            else if (command == "add-scales")
            {
                for (int n = 1; n <= argument (2).getIntValue(); ++n)
                    ok &= report (manager.saveUserScale (argument (1) + juce::String (n)));

                i += 2;
            }
            else if (command == "remove-scale")
            {
                ok &= report (manager.removeUserScale ((uint16_t) argument (1).getIntValue()));
                i += 1;
            }
            else if (command == "wait-for")
            {
                const juce::File file (argument (1));

                while (! file.exists())
                    juce::Thread::sleep (1);

                i += 1;
            }
            else if (command == "refresh")
            {
                manager.refreshFromStorage();
            }
            else if (command == "print-presets")
            {
                for (int p = 0; p < manager.getNumPresets(); ++p)
                    std::cout << manager.getPresetName (p) << "\n";
            }
            else if (command == "print-scales")
            {
                for (const auto& scale : KTUserScales::getInstance().getScales())
                    std::cout << scale.id << " " << scale.name << "\n";
            }
            else
            {
                std::cerr << "unknown command: " << command << std::endl;
                return 2;
            }
        }

        std::cout.flush();
        return ok ? 0 : 1;
    }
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
    return run (args);
}
