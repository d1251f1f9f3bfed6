#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zotune::test
{
    /** Makes the process count as the standalone program for one scope, as creating the
        application object does, and puts back what was there before. */
    class ScopedStandaloneProgram
    {
    public:
        ScopedStandaloneProgram()
            : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        }

        ~ScopedStandaloneProgram()
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
        }

    private:
        juce::AudioProcessor::WrapperType previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedStandaloneProgram)
    };
}
