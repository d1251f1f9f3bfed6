#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zotune::test
{
    /** Makes the process count as run by the framework's wrapper of one kind (what
        KTGlobal::runsAsStandaloneProgram asks) for one scope, and puts back what was
        there before. */
    class ScopedWrapperType
    {
    public:
        explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
            : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        }

        ~ScopedWrapperType()
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
        }

    private:
        const juce::AudioProcessor::WrapperType previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedWrapperType)
    };

    /** Makes the process count as the standalone program for one scope, as creating the
        application object does, and puts back what was there before. */
    class ScopedStandaloneProgram : public ScopedWrapperType
    {
    public:
        ScopedStandaloneProgram() : ScopedWrapperType (juce::AudioProcessor::wrapperType_Standalone) {}
    };

    /** Makes the processors created in one scope (on this thread) as the framework's
        wrapper of one kind makes them, and puts back the type that was to come before. */
    class ScopedNextProcessorType
    {
    public:
        explicit ScopedNextProcessorType (juce::AudioProcessor::WrapperType type)
            : previous (get())
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        }

        ~ScopedNextProcessorType()
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (previous);
        }

        /** The type the next processor will be made as. The framework keeps it to itself,
            so a processor made now reads it. */
        static juce::AudioProcessor::WrapperType get()
        {
            juce::AudioProcessorGraph::AudioGraphIOProcessor probe (juce::AudioProcessorGraph::AudioGraphIOProcessor::midiInputNode);
            return probe.wrapperType;
        }

    private:
        const juce::AudioProcessor::WrapperType previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedNextProcessorType)
    };
}
