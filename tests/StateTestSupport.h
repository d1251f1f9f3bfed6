#pragma once

#include "KTManager.h"
#include "KTPlayhead.h"
#include "KTXml.h"
#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <memory>

namespace zotune::test::state
{
    /** Two connected outputs, "Synth A" and "Synth B". */
    struct TwoOutputs : public FakeMidiDevices
    {
        TwoOutputs()
        {
            addOutput ("Synth A", "id-a");
            addOutput ("Synth B", "id-b");
        }
    };

    /** A manager with its processor, as the plug-in owns them, and two MIDI outputs. */
    struct Harness
    {
        TwoOutputs devices;
        ManagerHarness inner { &devices };
        KTManager& manager = inner.manager;
    };

    /** The presets file and its backups, removed so that a test starts from nothing. */
    inline void removePresetFiles()
    {
        for (const auto& f : storageFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "presets.xml*"))
            f.deleteRecursively();
    }

    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }
}
