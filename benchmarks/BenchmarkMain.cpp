#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// One main for every benchmark in this folder: the engine's objects start timers and
// post notifications, which need the framework's message manager.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
