#pragma once

#include "KTMidiInputSwitches.h"

/** An editor that takes part in the standalone program. The device holder hands it the
    program's MIDI input switches once the devices are open, for the settings panel's
    list of inputs. Only an
    interface, so that the editor can implement it without depending on the standalone
    program's classes. */
class KTStandaloneClient
{
public:
    virtual ~KTStandaloneClient() = default;

    virtual void setStandaloneHolder (KTMidiInputSwitches& midiInputs) = 0;

    /** Tells the user, once at the start, why the program's state file could not be read
        ("Could not read state.xml: ..."); nothing when the text is empty. */
    virtual void tellStateFileNotice (const juce::String& text)     { juce::ignoreUnused (text); }
};
