#include "KTEditor.h"

// The function every plug-in wrapper and the standalone shell call to make the
// processor. It lives beside the editor so that the engine never depends on the UI.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KTProcessor ([] (KTProcessor& processor) -> juce::AudioProcessorEditor*
    {
        return new KTEditor (processor);
    });
}
