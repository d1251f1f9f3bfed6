#pragma once

#include "KTManager.h"
#include "KTProcessor.h"
#include "KTPlayhead.h"
#include "KTXml.h"
#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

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

    /** The presets a manager lists, in its order. */
    inline juce::StringArray presetsOf (const KTManager& manager)
    {
        juce::StringArray names;

        for (int i = 0; i < manager.getNumPresets(); ++i)
            names.add (manager.getPresetName (i));

        return names;
    }

    /** Counts what a manager's listeners hear of presets changed elsewhere. */
    struct PresetsUpdatesHeard : KTManager::Listener
    {
        void presetsUpdated() override   { ++updates; }
        int updates = 0;
    };

    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    //==============================================================================
    // Riffs and values to build states from.

    inline std::array<KTStep, KTGlobal::maxSteps> patternFor (int k)
    {
        std::array<KTStep, KTGlobal::maxSteps> steps;

        for (int i = 0; i < KTGlobal::maxSteps; ++i)
        {
            auto& s = steps[(size_t) i];
            s.initialized  = (i + k) % 3 != 0;
            s.active       = (i + k) % 4 != 1;
            s.pitch        = 30 + i + k;
            s.duration     = (uint8_t) (10 + i);
            s.volume       = (uint8_t) (20 + i);
            s.density      = (uint8_t) (1 + (i + k) % 8);
            s.lockPitch    = (i & 1) != 0;
            s.lockDuration = (i & 2) != 0;
            s.lockVolume   = (i & 4) != 0;
            s.lockDensity  = (i & 8) != 0;
        }

        return steps;
    }

    /** Gives riff k values that differ from every default and from the other riffs. */
    inline void fillRiff (KTSequencer& r, int k, uint16_t scaleId)
    {
        r.setKey ((uint8_t) (3 + k));          // moves notes, so before the steps are written
        r.getScale().setType (scaleId, true);
        r.setStepsCount ((uint8_t) (20 + k));
        r.setRange ({ (uint8_t) (2 + k), (uint8_t) (10 + k) });
        r.setQuantization ((KTNoteLength) (3 + k), false);
        r.setShuffle (12.5 + k, false);
        r.setMotion ((KTMotion) (k % 3));
        r.setTie (k % 2 == 0);
        r.setSustain (k % 2 == 1);
        r.setInfinity (k != 1, false);
        r.setInfinityTimes ((uint8_t) (3 + k));
        r.setOctaveState ((uint8_t) (k % 5 == 2 ? 4 : k), false);
        r.setMode ((KTMode) ((k + 1) % 4));
        r.setActive (k != 2);
        r.setValuesForAll ((uint8_t) (50 + k), (uint8_t) (70 + k), (uint8_t) (40 + k));
        r.setAllSteps (patternFor (k));

        auto& d = r.getDice();
        d.setLockPitch    ((k + 0) % 2 == 0);
        d.setLockDuration ((k + 1) % 2 == 0);
        d.setLockVolume   ((k + 2) % 2 == 0);
        d.setLockDensity  ((k + 3) % 2 == 0);
        d.setPitch ({ 40 + k, 80 + k });
        d.setDuration ({ 20, 90 - k });
        d.setVolume ({ 10 + k, 95 });
        d.setDensity ({ 2, 5 + k });
        d.setActiveNotes ((uint8_t) (10 + k));
        d.setRootNotes ((uint8_t) (3 + k));
        d.setRootNotesOn (k % 2 == 0);
        d.setDensitySteps ((uint8_t) (5 + k));
    }

    /** Attribute values a hand-edited or damaged file may hold: edges of every range,
        overflowing numbers, not-a-number texts. */
    inline const char* const hostileValues[] = {
        "", "-1", "0", "1", "2", "3", "4", "5", "11", "12", "16", "17", "63", "64", "65", "100", "101", "127",
        "128", "255", "256", "4096", "65535", "65536", "-2147483649", "2147483648", "99999999999999999999",
        "nan", "inf", "-inf", "1e400", "abc", " 7", "true", "yes", "0x10", "3.9", "-0", "1;2"
    };

    inline const char* pickValue (juce::Random& r)
    {
        return hostileValues[r.nextInt ((int) std::size (hostileValues))];
    }

    //==============================================================================
    // The processor's state chunk: "VC2!", the text's length (32 bits, little-endian), the
    // text, a zero byte.

    inline juce::MemoryBlock chunkOf (KTProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        return chunk;
    }

    /** A chunk built by hand around any bytes. */
    inline juce::MemoryBlock chunkAround (const void* text, size_t numBytes, juce::uint32 magic = KTProcessor::chunkMagic)
    {
        juce::MemoryBlock chunk;
        chunk.ensureSize (numBytes + 9);
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt ((int) magic);
        out.writeInt ((int) numBytes);
        out.write (text, numBytes);
        out.writeByte (0);
        return chunk;
    }

    inline juce::MemoryBlock chunkAround (const juce::String& text, juce::uint32 magic = KTProcessor::chunkMagic)
    {
        return chunkAround (text.toRawUTF8(), text.getNumBytesAsUTF8(), magic);
    }

    inline juce::String textOf (const juce::MemoryBlock& chunk)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
    }

    inline void setChunk (KTProcessor& p, const juce::MemoryBlock& chunk)
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    //==============================================================================
    // What every value read from outside must keep to, checked through the getters.

    /** Every field of the riff lies inside the range the model keeps it in. A state read
        limits the pitch of every step; a transpose that pushes a note out of 0..127
        removes the note but keeps its moved pitch, so after edits and MIDI commands only
        the steps that hold a note are checked (everyStoredPitch false). */
    inline void expectRiffInvariants (const KTSequencer& riff, bool everyStoredPitch = true)
    {
        const int count = riff.getStepsCount();
        ASSERT_GE (count, 1);
        ASSERT_LE (count, 64);
        EXPECT_LE (riff.getRange().start, riff.getRange().end);
        EXPECT_LT (riff.getRange().end, count);
        EXPECT_LE ((int) riff.getMode(), 3);
        EXPECT_LE ((int) riff.getQuantization(), 11);
        EXPECT_GE ((int) riff.getQuantization(), 0);
        EXPECT_GE (riff.getShuffle(), 0.0);
        EXPECT_LE (riff.getShuffle(), 100.0);
        EXPECT_LE ((int) riff.getMotion(), 2);
        EXPECT_LE (riff.getInfinityTimes(), 32);
        EXPECT_LE (riff.getOctaveState(), 4);
        EXPECT_LE (riff.getPitchForAll(), 127);
        EXPECT_GE (riff.getDurationForAll(), 1);
        EXPECT_LE (riff.getDurationForAll(), 100);
        EXPECT_LE (riff.getVolumeForAll(), 100);
        EXPECT_LE (riff.getScale().getKey(), 11);
        EXPECT_GE (riff.getScale().getType(), 1);

        for (const auto& s : riff.getSteps())
        {
            if (everyStoredPitch || s.initialized)
            {
                EXPECT_GE (s.pitch, 0);
                EXPECT_LE (s.pitch, 127);
            }

            EXPECT_GE (s.duration, 1);
            EXPECT_LE (s.duration, 100);
            EXPECT_LE (s.volume, 100);
            EXPECT_GE (s.density, 1);
            EXPECT_LE (s.density, 8);
        }

        const auto& d = riff.getDice();
        const auto inside = [] (juce::Range<int> range, int lo, int hi)
        {
            return range.getStart() >= lo && range.getStart() <= range.getEnd() && range.getEnd() <= hi;
        };
        EXPECT_TRUE (inside (d.getPitch(), 0, 127));
        EXPECT_TRUE (inside (d.getDuration(), 1, 100));
        EXPECT_TRUE (inside (d.getVolume(), 0, 100));
        EXPECT_TRUE (inside (d.getDensity(), 1, 8));
        EXPECT_LE (d.getActiveNotes(), count);
        EXPECT_LE (d.getRootNotes(), 64);
        EXPECT_LE (d.getDensitySteps(), 64);
    }

    /** The riffs, the settings that span them and the MIDI settings, each in its range. */
    inline void expectManagerInvariants (KTManager& manager, bool everyStoredPitch = true)
    {
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            SCOPED_TRACE ("riff " + std::to_string (k));
            expectRiffInvariants (manager.getRiff (k), everyStoredPitch);
        }

        EXPECT_LE (manager.getSelectedRiff(), 3);
        EXPECT_LE ((int) manager.getLockMode(), 2);
        EXPECT_GE (manager.getEditorWidth(), KTGlobal::editorMinWidth);
        EXPECT_LE (manager.getEditorWidth(), KTGlobal::editorMaxWidth);
        EXPECT_GE (manager.getEditorHeight(), KTGlobal::editorMinHeight);
        EXPECT_LE (manager.getEditorHeight(), KTGlobal::editorMaxHeight);
        EXPECT_GE (manager.getLoadedFastPreset(), -1);
        EXPECT_LT (manager.getLoadedFastPreset(), KTGlobal::numFastPresets);

        auto& midi = manager.getMidiManager();
        EXPECT_LE (midi.getMidiInputChannel(), 16);
        EXPECT_LE (midi.getPluginOutputRiff(), 4);

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            EXPECT_GE (midi.getOutputChannel (k), 1) << "riff " << k;
            EXPECT_LE (midi.getOutputChannel (k), 16) << "riff " << k;
        }

        // Every controller drives a command that exists, or none.
        auto& mapping = midi.getMapping();

        for (int cc = 0; cc < KTMidiMapping::numControllers; ++cc)
        {
            const auto command = mapping.getCommandIdForCC ((uint8_t) cc);
            EXPECT_TRUE (command == KTGlobal::noCommand || KTGlobal::findMidiCommand (command) != nullptr)
                << "controller " << cc << " drives " << (int) command;
        }
    }
}
