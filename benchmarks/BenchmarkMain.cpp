#include <juce_events/juce_events.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

// The benchmarks build managers, which create "presets.xml" when there is none: they get
// a configuration folder of their own so that a run never touches the user's files.
int main (int argc, char** argv)
{
    const auto configFolder = juce::File::createTempFile ("zotune-benchmarks");
    configFolder.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
    }

    configFolder.deleteRecursively();
    return result;
}
