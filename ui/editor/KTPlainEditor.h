#pragma once

#include "KTProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The editor the plug-in shows until the full editor window takes its place: the
    product's name and version, nothing more. */
class KTPlainEditor : public juce::AudioProcessorEditor
{
public:
    explicit KTPlainEditor (KTProcessor& processor);
    ~KTPlainEditor() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE (KTPlainEditor)
};
