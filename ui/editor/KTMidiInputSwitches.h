#pragma once

#include <juce_core/juce_core.h>

/** Which MIDI input devices feed the standalone program. The program's own switches are
    the framework device manager's enabled inputs; tests, which have no MIDI devices,
    give a fake. */
class KTMidiInputSwitches
{
public:
    virtual ~KTMidiInputSwitches() = default;

    virtual bool isEnabled (const juce::String& identifier) = 0;

    /** Opens (or closes) the device; a device that does not open stays disabled. */
    virtual void setEnabled (const juce::String& identifier, bool enabled) = 0;
};
