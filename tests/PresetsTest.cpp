/*
 * Exercises how KTManager keeps named presets and fast slots: saving, loading, moving, removing,
 * exporting, importing and writing them to presets.xml. The fixture gives a test a new Harness
 * over a cleared storage folder; the test then changes presets through the manager and compares
 * its getters, the file on disk and the recorded notifications with what is expected.
 * Notifications arrive through the message queue, so it has to be drained before they are read. A
 * manager reads the file when it is built, so tests that plant their own file destroy the harness
 * first and build a new one afterwards. The last tests load presets by slot under the callback
 * lock, partly from a second thread.
 */
#include "StateTestSupport.h"
#include "KTFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    /** Records the manager's preset notifications in delivery order. */
    struct PresetEvents : public KTManager::Listener
    {
        // A fastSlot of -1 means the preset sits in no slot, so "assigned 1 5" puts preset 1 into
        // slot 5 and "assigned 0 -1" takes preset 0 out of its slot. Removing a preset that had a
        // slot gives "assigned -1 -1", since its index is gone too.
        void assignedFastPresetChanged (int presetIndex, int fastSlot) override
        {
            events.add ("assigned " + juce::String (presetIndex) + " " + juce::String (fastSlot));
        }

        // The quotes keep an empty name visible: clearing the loaded preset records "loaded ''".
        void loadedPresetChanged (juce::String name) override   { events.add ("loaded '" + name + "'"); }
        void loadedFastPresetChanged (int slot) override        { events.add ("fast " + juce::String (slot)); }

        juce::StringArray events;
    };

    juce::File presetsFile()   { return storageFolder().getChildFile ("presets.xml"); }

    // Lies beside the storage folder, not in it, so import sources never mix with the presets file
    // and its backups. It is created on each call, which lets tests use it although SetUp has just
    // deleted it.
    juce::File tempFolder()
    {
        auto folder = storageFolder().getSiblingFile ("import-sources");
        folder.createDirectory();
        return folder;
    }

    /** An exported preset file with the given root, version and preset name. */
    juce::URL writeExport (const juce::String& fileName, const juce::String& rootTag, const char* version,
                           const juce::String& presetName, int stepsCount = 16)
    {
        // A null version leaves the v attribute out altogether. The name goes into the markup
        // unescaped, so callers must pass names without quotes, ampersands or angle brackets. Riff
        // 0 alone is described, which is enough to recognise the preset by its steps count.
        juce::String text = "<" + rootTag + (version != nullptr ? " v=\"" + juce::String (version) + "\"" : juce::String()) + ">"
                          + "<Preset name=\"" + presetName + "\" allMode=\"0\" midiInMode=\"0\" selectedRiff=\"0\">"
                          + "<Sequencer0 steps-count=\"" + juce::String (stepsCount) + "\"/></Preset></" + rootTag + ">";
        auto file = tempFolder().getChildFile (fileName);
        // Replaces a file left from an earlier call, so table tests can use one file name for all
        // their rows.
        file.replaceWithText (text);
        return juce::URL (file);
    }

    class Presets : public ::testing::Test
    {
    protected:
        // The files must go before the harness is built, because building it reads or creates
        // presets.xml. Messages from the start are drained before the listener is added, so a test
        // begins with an empty event list.
        void SetUp() override
        {
            removePresetFiles();
            tempFolder().deleteRecursively();
            h = std::make_unique<Harness>();
            drainMessages();
            manager().addListener (&events);
        }

        // The listener has to be removed while the manager still exists, hence before the harness
        // is reset.
        void TearDown() override
        {
            drainMessages();
            manager().removeListener (&events);
            h.reset();
            tempFolder().deleteRecursively();
        }

        // Goes through h on each call, so it follows a test that swaps the harness. It must not be
        // called between h.reset() and the next make_unique.
        KTManager& manager()     { return h->manager; }

        // Lists the names in index order, so a joined string checks content and order at once and
        // shows which index a preset has.
        juce::StringArray names()
        {
            juce::StringArray result;

            for (int i = 0; i < manager().getNumPresets(); ++i)
                result.add (manager().getPresetName (i));

            return result;
        }

        // Delivers pending messages, then hands over what was recorded since the last call and
        // empties the list. Tests also call it just to discard the events of their preparation.
        juce::StringArray takeEvents()
        {
            drainMessages();
            auto result = events.events;
            events.events.clear();
            return result;
        }

        /** The steps count that preset name stores for riff 0. */
        int storedStepsCount (const juce::String& name)
        {
            const auto preset = storedPreset (name);
            // An absent preset gives -1, which cannot be mistaken for a saved count because counts
            // are unsigned bytes.
            return preset != nullptr ? preset->getChildByName ("Sequencer0")->getIntAttribute ("steps-count") : -1;
        }

        // The shared pointer is copied out of read, so the element stays valid for the caller even
        // if the preset is replaced or removed afterwards.
        std::shared_ptr<const juce::XmlElement> storedPreset (const juce::String& name)
        {
            return manager().getPresetsStore().read ([&name] (const KTPresetsTree& p) { return p.getPreset (name); });
        }

        // Uses the steps count of riff 0 as a mark that tells saved contents apart. The riff keeps
        // that count afterwards, and the cast to a byte limits it to 0 to 255.
        void saveWithSteps (const juce::String& name, int stepsCount)
        {
            manager().getRiff (0).setStepsCount ((uint8_t) stepsCount);
            manager().savePreset (name);
        }

        // Tests reset this to shut the manager down before they plant files. A new harness does
        // not know the events listener, so a test that wants to read events must add it again.
        std::unique_ptr<Harness> h;
        // Destroyed before h because it is declared after it, so TearDown has to unregister it and
        // end the harness first.
        PresetEvents events;
    };
}

//==============================================================================
TEST_F (Presets, AMissingFileIsCreatedAtOnceInTheProgramsTextForm)
{
    ASSERT_TRUE (presetsFile().existsAsFile());

    // The exact bytes matter here: CRLF line ends, a blank line after the declaration, all sixteen
    // slots present though empty, and wrapped attributes aligned under the first one.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<KobaltoneZotune_Presets f-0=\"\" f-1=\"\" f-2=\"\" f-3=\"\" f-4=\"\" f-5=\"\" f-6=\"\" f-7=\"\" f-8=\"\"\r\n"
        "                         f-9=\"\" f-10=\"\" f-11=\"\" f-12=\"\" f-13=\"\" f-14=\"\" f-15=\"\"/>\r\n";

    EXPECT_EQ (presetsFile().loadFileAsString(), expected);
    EXPECT_EQ (manager().getNumPresets(), 0);

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        EXPECT_EQ (manager().getFastPresetName (slot), juce::String());
}

TEST_F (Presets, TheFileKeepsPresetsAndSlotsForTheNextInstance)
{
    saveWithSteps ("Beta", 5);
    saveWithSteps ("Alpha", 9);
    // Presets are indexed in sorted order, not in the order of saving: "Alpha" is 0 and "Beta" is
    // 1, so this gives slot 15 to "Beta".
    manager().setAssignedFastPresetForPreset (1, 15);

    const auto text = presetsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KobaltoneZotune_Presets f-0=\"\""));
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CRLF pairs taken out, a line feed that remains would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));

    juce::StringArray lines;
    lines.addLines (text);

    for (const auto& line : lines)
    {
        // Lines that open an S element are exempt from the limit of 120 characters.
        if (! line.trimStart().startsWith ("<S "))
        {
            EXPECT_LE (line.length(), 120) << line;
        }
    }

    // A second manager started beside the first has just the file to learn from, so what it
    // reports proves what was stored.
    Harness other;
    EXPECT_EQ (other.manager.getNumPresets(), 2);
    EXPECT_EQ (other.manager.getPresetName (0), "Alpha");
    EXPECT_EQ (other.manager.getPresetName (1), "Beta");
    EXPECT_EQ (other.manager.getFastPresetName (15), "Beta");
    // Delivers messages still waiting while the second harness exists, since it is destroyed at
    // the end of this scope.
    drainMessages();
}

namespace
{
    // One level takes seven bytes, three to open and four to close, so 100000 levels make the
    // 700000 bytes that the table below passes as the size.
    juce::String deeplyNested (int levels)
    {
        return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
    }
}

TEST_F (Presets, AnUnreadableFileIsLeftAtStartAndBackedUpBeforeTheFirstWrite)
{
    struct Case { const char* what; juce::MemoryBlock content; };

    const juce::String truncated = "<KobaltoneZotune_Presets><Preset name=\"Lost\"><Sequencer0";
    // Entity b stands for four times the eight letters of a, so expanding it would give 32
    // letters. The test expects such a file to count as unreadable and to be backed up like the
    // broken ones.
    const juce::String entities = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                  "<KobaltoneZotune_Presets>&b;</KobaltoneZotune_Presets>";
    // The bytes 0xff and 0xfe cannot occur in UTF-8. The table takes the array size less one, to
    // leave out the terminating zero.
    const char badUtf8[] = "<KobaltoneZotune_Presets f-0=\"\xff\xfe\"/>";

    const Case cases[] = {
        { "truncated", juce::MemoryBlock (truncated.toRawUTF8(), truncated.getNumBytesAsUTF8()) },
        { "nested without end", juce::MemoryBlock (deeplyNested (100000).toRawUTF8(), (size_t) 700000) },
        { "document type with entities", juce::MemoryBlock (entities.toRawUTF8(), entities.getNumBytesAsUTF8()) },
        { "not UTF-8", juce::MemoryBlock (badUtf8, sizeof (badUtf8) - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The order matters: the manager of the previous case goes first, then its files, and the
        // new content is in place before the next manager starts. A backup left over would already
        // hold the plain .bak name that is checked below.
        h.reset();
        removePresetFiles();
        presetsFile().replaceWithData (c.content.getData(), c.content.getSize());

        h = std::make_unique<Harness>();
        // Compared as bytes before the first save, so that a mere start which rewrites or repairs
        // the file would be noticed.
        juce::MemoryBlock atStart;
        presetsFile().loadFileAsData (atStart);
        EXPECT_EQ (atStart, c.content);
        EXPECT_EQ (manager().getNumPresets(), 0);

        manager().savePreset ("New");

        juce::MemoryBlock backedUp;
        storageFolder().getChildFile ("presets.xml.bak").loadFileAsData (backedUp);
        EXPECT_EQ (backedUp, c.content);
        auto written = juce::parseXML (presetsFile());
        ASSERT_NE (written, nullptr);
        // The new file holds the saved preset alone; nothing is salvaged from the unreadable one.
        EXPECT_EQ (written->getNumChildElements(), 1);

        // Later writes replace a readable file and need no further copy.
        manager().savePreset ("Newer");
        EXPECT_EQ (storageFolder().findChildFiles (juce::File::findFiles, false, "presets.xml*.bak").size(), 1);
    }
}

TEST_F (Presets, AnEarlierBackupIsNotOverwritten)
{
    h.reset();
    const auto backup = storageFolder().getChildFile ("presets.xml.bak");
    // Occupies the plain backup name, so the copy of the unreadable file has to find another one.
    backup.replaceWithText ("older backup");
    presetsFile().replaceWithText ("not xml at all");

    h = std::make_unique<Harness>();
    manager().savePreset ("New");

    EXPECT_EQ (backup.loadFileAsString(), "older backup");

    // The pattern allows text between "presets.xml" and ".bak", so it finds the old backup and the
    // new copy. The loop then looks for the content, because the test does not fix the name of the
    // second file.
    auto copies = storageFolder().findChildFiles (juce::File::findFiles, false, "presets.xml*.bak");
    ASSERT_EQ (copies.size(), 2);
    auto found = false;

    for (const auto& f : copies)
        found = found || f.loadFileAsString() == "not xml at all";

    EXPECT_TRUE (found);
}

TEST_F (Presets, AFolderInPlaceOfTheFileIsLeftAlone)
{
    h.reset();
    // SetUp's manager has created the file, which must be gone before a folder can take its name.
    presetsFile().deleteFile();
    presetsFile().createDirectory();
    presetsFile().getChildFile ("keep.txt").replaceWithText ("mine");

    h = std::make_unique<Harness>();
    EXPECT_EQ (manager().getNumPresets(), 0);
    // The save has nowhere to write, yet it must neither fail the program nor replace the folder
    // or its content.
    manager().savePreset ("New");

    EXPECT_TRUE (presetsFile().isDirectory());
    EXPECT_EQ (presetsFile().getChildFile ("keep.txt").loadFileAsString(), "mine");
    // Needs the recursive form because the folder is not empty; left in place, it would block the
    // file for later tests.
    presetsFile().deleteRecursively();
}

//==============================================================================
TEST_F (Presets, AreOrderedByCodePoint)
{
    for (auto* name : { "b", "B", "a", "Z 2", "Z 10" })
        manager().savePreset (name);

    // Capitals come before small letters, and digits are compared one by one: "Z 10" precedes "Z
    // 2" because '1' is less than '2'.
    EXPECT_EQ (names().joinIntoString ("|"), "B|Z 10|Z 2|a|b");
}

TEST_F (Presets, SavingUnderAnExistingNameReplacesItInPlaceAndKeepsItsSlot)
{
    saveWithSteps ("A", 4);
    saveWithSteps ("B", 5);
    saveWithSteps ("C", 6);
    // In the sorted list A, B, C, index 1 is "B".
    manager().setAssignedFastPresetForPreset (1, 4);
    takeEvents();

    saveWithSteps ("B", 11);

    EXPECT_EQ (names().joinIntoString ("|"), "A|B|C");
    EXPECT_EQ (storedStepsCount ("B"), 11);
    // One child for each riff shows that the old content was replaced and not added to.
    EXPECT_EQ (storedPreset ("B")->getNumChildElements(), KTGlobal::numRiffs);
    EXPECT_EQ (manager().getFastPresetName (4), "B");
    EXPECT_EQ (manager().getLoadedPreset(), "B");
    EXPECT_EQ (manager().getLoadedFastPreset(), 4);
    // Saving makes the preset the loaded one and reports its slot. No "assigned" event follows
    // because slot 4 kept its preset.
    EXPECT_EQ (takeEvents().joinIntoString ("|"), "loaded 'B'|fast 4");
}

TEST_F (Presets, AnEmptyNameIsNeverSaved)
{
    manager().savePreset ({});
    EXPECT_EQ (manager().getNumPresets(), 0);
}

TEST_F (Presets, LoadingAPresetRestoresItsRiffsAndKeepsTheUndoHistory)
{
    manager().setSelectedRiff (1);
    saveWithSteps ("Groove", 7);
    manager().setAssignedFastPresetForPreset (0, 2);

    auto& undo = manager().getUndoManager();
    // Puts a step into the undo history before loading, so that the check after the load can tell
    // whether the history survived. The step also moves the riff to 30 steps and the selection to
    // 3, and loading has to bring back 7 and 1.
    undo.startUndoableAction();
    manager().getRiff (0).setStepsCount (30);
    manager().setSelectedRiff (3);
    undo.endUndoableAction();
    ASSERT_TRUE (undo.canUndo());
    takeEvents();

    manager().loadPreset ("Groove");

    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 7);
    EXPECT_EQ (manager().getSelectedRiff(), 1);
    EXPECT_TRUE (undo.canUndo());
    EXPECT_EQ (manager().getLoadedPreset(), "Groove");
    EXPECT_EQ (manager().getLoadedFastPreset(), 2);
    EXPECT_TRUE (takeEvents().contains ("loaded 'Groove'"));

    // Unknown and empty names do nothing.
    manager().getRiff (0).setStepsCount (30);
    manager().loadPreset ("Nothing");
    manager().loadPreset ({});
    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 30);
    EXPECT_EQ (manager().getLoadedPreset(), "Groove");
}

TEST_F (Presets, RemovingTheLoadedPresetClearsItAndFreesItsSlot)
{
    saveWithSteps ("Keep", 3);
    saveWithSteps ("Drop", 4);
    // Sorted, "Drop" is index 0 and "Keep" is index 1, although "Keep" was saved first.
    manager().setAssignedFastPresetForPreset (0, 9);   // "Drop"
    manager().loadPreset ("Drop");
    ASSERT_EQ (manager().getLoadedFastPreset(), 9);
    takeEvents();

    manager().removePreset ("Drop");

    EXPECT_EQ (names().joinIntoString ("|"), "Keep");
    EXPECT_EQ (manager().getFastPresetName (9), juce::String());
    EXPECT_EQ (manager().getLoadedPreset(), juce::String());
    EXPECT_EQ (manager().getLoadedFastPreset(), -1);
    // The loaded name is cleared first, then the slot is freed, then the panels hear that no slot
    // is loaded.
    EXPECT_EQ (takeEvents().joinIntoString ("|"), "loaded ''|assigned -1 -1|fast -1");

    auto file = juce::parseXML (presetsFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getNumChildElements(), 1);
    // An absent attribute would read as empty too, so this proves that the slot names nothing, not
    // that the attribute is there.
    EXPECT_EQ (file->getStringAttribute ("f-9"), juce::String());

    manager().removePreset ("Nobody");
    EXPECT_EQ (names().joinIntoString ("|"), "Keep");
    EXPECT_TRUE (takeEvents().isEmpty());
}

TEST_F (Presets, TakingAUsedSlotMovesItFromItsFormerPreset)
{
    manager().savePreset ("A");
    manager().savePreset ("B");
    manager().loadPreset ("A");
    // Giving the loaded preset a slot updates the loaded slot at once, without loading the preset
    // again.
    manager().setAssignedFastPresetForPreset (0, 5);
    EXPECT_EQ (manager().getLoadedFastPreset(), 5);
    takeEvents();

    manager().setAssignedFastPresetForPreset (1, 5);

    EXPECT_EQ (manager().getFastPresetName (5), "B");
    EXPECT_EQ (manager().getLoadedFastPreset(), -1);
    // "A" loses slot 5 first, and as it is the loaded preset the loaded slot becomes -1; then "B"
    // gets the slot. A listener therefore never hears of two presets in slot 5.
    EXPECT_EQ (takeEvents().joinIntoString ("|"), "assigned 0 -1|fast -1|assigned 1 5");
    EXPECT_EQ (juce::parseXML (presetsFile())->getStringAttribute ("f-5"), "B");

    // Moving B from slot 5 to slot 8 frees 5.
    manager().setAssignedFastPresetForPreset (1, 8);
    EXPECT_EQ (manager().getFastPresetName (5), juce::String());
    EXPECT_EQ (manager().getFastPresetName (8), "B");
    takeEvents();

    struct Ignored { int index, slot; };
    // In order: "B" is already in slot 8; "A" has no slot to leave; the index is below the list or
    // just past its two presets; the slots 16 and -2 lie outside -1 to 15; and the index is far
    // too large. None may send an event or change a slot.
    const Ignored ignored[] = { { 1, 8 }, { 0, -1 }, { -1, 3 }, { 2, 3 }, { 0, 16 }, { 0, -2 }, { 1000, 0 } };

    for (const auto& c : ignored)
    {
        SCOPED_TRACE (juce::String (c.index) + " " + juce::String (c.slot));
        manager().setAssignedFastPresetForPreset (c.index, c.slot);
        EXPECT_TRUE (takeEvents().isEmpty());
        EXPECT_EQ (manager().getFastPresetName (3), juce::String());
        EXPECT_EQ (manager().getFastPresetName (8), "B");
    }
}

TEST_F (Presets, EachSlotStepTellsThePanelsOnItsOwn)
{
    // Presets "A" (index 0) and "B" (index 1); "A" is loaded.
    struct Case { const char* what; int slotOfA, slotOfB, presetIndex, fastSlot; const char* events; int loadedSlotAfter; };

    // A slot of -1 in the first columns leaves that preset without one. The order of events
    // depends on who moves: a loaded preset that moves reports "fast" before "assigned", and twice
    // when it goes from slot to slot, while a loaded preset that is pushed out reports its own
    // "assigned 0 -1" first.
    const Case cases[] = {
        { "the loaded preset moves to another slot",  2, -1, 0,  8, "fast 8|fast 8|assigned 0 8",          8 },
        { "the loaded preset leaves its slot",        2, -1, 0, -1, "fast -1|assigned 0 -1",               -1 },
        { "the loaded preset takes its first slot",  -1, -1, 0,  4, "fast 4|assigned 0 4",                  4 },
        { "another preset takes the loaded one's",    5, -1, 1,  5, "assigned 0 -1|fast -1|assigned 1 5",  -1 },
        { "another preset takes a free slot",        -1, -1, 1,  4, "assigned 1 4",                        -1 },
        { "another preset moves between slots",       7,  3, 1,  6, "assigned 1 6",                         7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The framework runs these once per test, so they are called by hand to give each row a
        // new manager and empty files. Events recorded during this teardown are dropped by
        // takeEvents below.
        TearDown();
        SetUp();

        manager().savePreset ("A");
        manager().savePreset ("B");

        if (c.slotOfA >= 0)
            manager().setAssignedFastPresetForPreset (0, c.slotOfA);

        if (c.slotOfB >= 0)
            manager().setAssignedFastPresetForPreset (1, c.slotOfB);

        // Saving "B" made that the loaded preset, so "A" has to be loaded explicitly, after the
        // slots are set.
        manager().loadPreset ("A");
        takeEvents();

        manager().setAssignedFastPresetForPreset (c.presetIndex, c.fastSlot);

        EXPECT_EQ (takeEvents().joinIntoString ("|"), juce::String (c.events));
        EXPECT_EQ (manager().getLoadedFastPreset(), c.loadedSlotAfter);
    }
}

TEST_F (Presets, AFreeFastSlotSavesTheFirstFreePresetNumber)
{
    manager().savePreset ("Preset 1");
    manager().savePreset ("Preset 3");
    takeEvents();

    // Numbers 1 and 3 are taken, so the new preset becomes "Preset 2". It sorts between them,
    // hence index 1 in the last event.
    manager().saveFastPreset (7);

    EXPECT_EQ (names().joinIntoString ("|"), "Preset 1|Preset 2|Preset 3");
    EXPECT_EQ (manager().getFastPresetName (7), "Preset 2");
    EXPECT_EQ (manager().getLoadedPreset(), "Preset 2");
    EXPECT_EQ (manager().getLoadedFastPreset(), 7);
    EXPECT_EQ (takeEvents().joinIntoString ("|"), "loaded 'Preset 2'|fast 7|assigned 1 7");

    // A used slot is overwritten with the current riffs.
    manager().getRiff (0).setStepsCount (13);
    manager().saveFastPreset (7);
    EXPECT_EQ (manager().getNumPresets(), 3);
    EXPECT_EQ (storedStepsCount ("Preset 2"), 13);

    // The slots end at 15, so 16 is the first invalid value and 255 the largest a byte can hold;
    // both must save nothing.
    manager().saveFastPreset (16);
    manager().saveFastPreset (255);
    EXPECT_EQ (manager().getNumPresets(), 3);
}

TEST_F (Presets, AHandEditedFileNeverPutsOnePresetInTwoSlots)
{
    // Slot 3 names a preset that is gone, and one preset has no name: an empty name is
    // what a free slot holds, so such a preset must not count as sitting in one.
    h.reset();
    ASSERT_TRUE (presetsFile().replaceWithText ("<KobaltoneZotune_Presets f-3=\"Preset 1\">"
                                                "<Preset/><Preset name=\"Preset 2\"/></KobaltoneZotune_Presets>"));
    h = std::make_unique<Harness>();
    // The manager is a new one, so the listener has to be added again for takeEvents to see
    // anything.
    manager().addListener (&events);

    // Index 0 is the nameless preset, which cannot take a slot.
    manager().setAssignedFastPresetForPreset (0, 4);
    EXPECT_EQ (manager().getFastPresetName (4), juce::String());
    EXPECT_TRUE (takeEvents().isEmpty());

    manager().saveFastPreset (0);
    // "Preset 2" exists and "Preset 1", though gone, is still named by slot 3. Reusing that number
    // would put the new preset into slots 0 and 3 together, so 3 is the first free one.
    EXPECT_EQ (manager().getFastPresetName (0), "Preset 3");
    EXPECT_EQ (manager().getFastPresetName (3), "Preset 1");
    takeEvents();

    manager().removePreset ({});
    // The nameless preset is gone from the list, and the free slots, whose names are empty as
    // well, were not mistaken for its slots: no event was sent.
    EXPECT_EQ (names().joinIntoString ("|"), "Preset 2|Preset 3");
    EXPECT_TRUE (takeEvents().isEmpty());

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        EXPECT_EQ (manager().getFastPresetName (slot), juce::String (slot == 0 ? "Preset 3" : slot == 3 ? "Preset 1" : ""));
}

TEST_F (Presets, IndexLookUpsAreChecked)
{
    manager().savePreset ("Only");
    EXPECT_EQ (manager().getPresetName (0), "Only");
    EXPECT_EQ (manager().getPresetName (-1), juce::String());
    // One preset is saved, so index 1 is the first past the end; bad indexes give an empty name.
    EXPECT_EQ (manager().getPresetName (1), juce::String());
    EXPECT_EQ (manager().getFastPresetName (-1), juce::String());
    EXPECT_EQ (manager().getFastPresetName (16), juce::String());
}

//==============================================================================
TEST_F (Presets, ExportHoldsTheVersionAndOnePreset)
{
    saveWithSteps ("Out", 12);

    auto exported = manager().createExportedPreset ("Out");
    ASSERT_NE (exported, nullptr);
    EXPECT_EQ (exported->getTagName(), "KobaltoneZotune_Preset");
    EXPECT_EQ (exported->getStringAttribute ("v"), "3.1.1");
    ASSERT_EQ (exported->getNumChildElements(), 1);
    EXPECT_EQ (exported->getFirstChildElement()->getTagName(), "Preset");
    EXPECT_EQ (exported->getFirstChildElement()->getStringAttribute ("name"), "Out");
    EXPECT_TRUE (KTXml::toText (*exported).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KobaltoneZotune_Preset v=\"3.1.1\">\r\n"));

    // An unknown or empty name gives null, which callers have to check before writing.
    EXPECT_EQ (manager().createExportedPreset ("Missing"), nullptr);
    EXPECT_EQ (manager().createExportedPreset ({}), nullptr);

    // Exported, removed and imported again, it loads as it was saved.
    auto file = tempFolder().getChildFile ("out.kzp");
    ASSERT_TRUE (KTFileWriter::writeXml (*exported, file).wasOk());
    // Importing beside the original would rename the copy, so the original goes first. The riff is
    // set to 2 so that the 12 read at the end can come from the file alone.
    manager().removePreset ("Out");
    manager().getRiff (0).setStepsCount (2);
    manager().importPreset ({ juce::URL (file) });
    manager().loadPreset ("Out");
    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 12);
}

TEST_F (Presets, ImportChecksTheRootAndTheVersion)
{
    struct Case { const char* root; const char* version; bool accepted; };

    // The accepted versions fit a comparison character by character with 3.1.1: "3.1.10" and "4"
    // come after it, but "10.0" comes before it because '1' is less than '3'. The root must match
    // in case, and the plural tag of the storage file is refused.
    const Case cases[] = {
        { "KobaltoneZotune_Preset", "3.1.1", true },
        { "KobaltoneZotune_Preset", "3.1.10", true },
        { "KobaltoneZotune_Preset", "4", true },
        { "KobaltoneZotune_Preset", "10.0", false },
        { "KobaltoneZotune_Preset", "3.1.0", false },
        { "KobaltoneZotune_Preset", nullptr, false },
        { "kobaltonezotune_preset", "3.1.1", false },
        { "KobaltoneZotune_Presets", "3.1.1", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " v=" + (c.version != nullptr ? c.version : "(none)"));
        auto url = writeExport ("case.kzp", c.root, c.version, "Imported");
        manager().importPreset ({ url });
        EXPECT_EQ (manager().getNumPresets(), c.accepted ? 1 : 0);
        // Leaves the list empty for the next row, whose count is expected to be 0 or 1; after a
        // refused import it has nothing to remove.
        manager().removePreset ("Imported");
    }
}

TEST_F (Presets, ImportAcceptsAFileSavedWithAByteOrderMark)
{
    // Text editors may put a UTF-8 byte order mark in front of a preset file edited by hand.
    const auto file = writeExport ("bom.kzp", KTGlobal::presetTagName, "3.1.1", "Marked", 9).getLocalFile();
    juce::MemoryBlock content ("\xef\xbb\xbf", 3);
    // The file size serves as the byte length of the text, which works because the file is still
    // unchanged here and has no mark yet.
    content.append (file.loadFileAsString().toRawUTF8(), file.getSize());
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

    manager().importPreset ({ juce::URL (file) });
    manager().loadPreset ("Marked");

    EXPECT_EQ (names().joinIntoString ("|"), "Marked");
    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 9);
}

TEST_F (Presets, ImportRenamesUntilTheNameIsFree)
{
    auto url = writeExport ("x.kzp", KTGlobal::presetTagName, "3.1.1", "X");
    manager().importPreset ({ url });
    manager().importPreset ({ url });
    manager().importPreset ({ url, url });
    // The four imports get their names in turn. The last call passes the same file twice, so a
    // name taken by the first URL already counts for the second.
    EXPECT_EQ (names().joinIntoString ("|"), "X|X_2|X_3|X_4");

    struct Case { const char* existing; const char* expected; };

    // A number at the end is counted up whatever stands before it, even when it is the whole name.
    // The row of nines is larger than a 64-bit integer can hold, so the digits cannot simply pass
    // through one.
    const Case cases[] = {
        { "Bass 9", "Bass 10" },
        { "Lead_2", "Lead_3" },
        { "Bass-5", "Bass-6" },
        { "Take 099", "Take 100" },
        { "N99999999999999999999", "N100000000000000000000" },
        { "7", "8" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.existing);
        manager().savePreset (c.existing);
        // The preset saved on the line before creates the clash of names that forces the new
        // number.
        manager().importPreset ({ writeExport ("named.kzp", KTGlobal::presetTagName, "3.1.1", c.existing) });
        EXPECT_TRUE (names().contains (c.expected));
    }

    // A preset without a name takes its file's name: an empty name means a free slot.
    manager().importPreset ({ writeExport ("Nameless Groove.kzp", KTGlobal::presetTagName, "3.1.1", {}) });
    EXPECT_TRUE (names().contains ("Nameless Groove"));
    EXPECT_FALSE (names().contains (juce::String()));
}

TEST_F (Presets, ImportSkipsWhatCannotBeReadAndKeepsTheRest)
{
    auto garbage = tempFolder().getChildFile ("garbage.kzp");
    garbage.replaceWithText ("<<<");
    auto noPreset = tempFolder().getChildFile ("empty.kzp");
    noPreset.replaceWithText ("<KobaltoneZotune_Preset v=\"3.1.1\"><Other/></KobaltoneZotune_Preset>");
    // Well-formed and with a valid root, version and preset, so depth is the one ground for
    // skipping it.
    auto nested = tempFolder().getChildFile ("nested.kzp");
    nested.replaceWithText ("<KobaltoneZotune_Preset v=\"3.1.1\"><Preset name=\"Deep\">" + deeplyNested (100000)
                            + "</Preset></KobaltoneZotune_Preset>");
    // Also well-formed and complete: the 17 MiB of blanks make size the one thing wrong with it.
    auto huge = tempFolder().getChildFile ("huge.kzp");
    huge.replaceWithText ("<KobaltoneZotune_Preset v=\"3.1.1\"><Preset name=\"Huge\"/>"
                          + juce::String::repeatedString (" ", 17 * 1024 * 1024) + "</KobaltoneZotune_Preset>");

    // The good file comes last, so a bad one that ended the import would show as an empty list.
    // The folder itself and a file that does not exist are among the bad ones.
    manager().importPreset ({ juce::URL (tempFolder().getChildFile ("missing.kzp")),
                              juce::URL (garbage),
                              juce::URL (noPreset),
                              juce::URL (tempFolder()),
                              juce::URL (huge),
                              juce::URL (nested),
                              writeExport ("good.kzp", KTGlobal::presetTagName, "3.1.1", "Good") });

    EXPECT_EQ (names().joinIntoString ("|"), "Good");
    EXPECT_EQ (juce::parseXML (presetsFile())->getNumChildElements(), 1);
    // Importing adds to the list but neither loads a preset nor touches a slot, so listeners hear
    // nothing.
    EXPECT_TRUE (takeEvents().isEmpty());
}

//==============================================================================
TEST_F (Presets, FastPresetCommandsOnTheAudioThreadRunBesideEveryPresetChange)
{
    // Fills four slots before the thread starts, so that it has presets to load from its first
    // round on.
    for (uint8_t slot = 0; slot < 4; ++slot)
        manager().saveFastPreset (slot);

    std::atomic<bool> stop { false };
    std::atomic<int> loads { 0 };

    // What block processing does for MIDI commands 100..115: under the callback lock,
    // load the preset named in the slot.
    std::thread audio ([&]
    {
        for (int slot = 0; ! stop.load(); slot = (slot + 1) % KTGlobal::numFastPresets)
        {
            {
                // Held across both calls, so the name is looked up and loaded under one lock. The
                // inner scope releases it before the yield, which gives the main thread a chance
                // to change presets.
                const juce::ScopedLock sl (manager().getCallbackLock());
                manager().loadPreset (manager().getFastPresetName (slot));
            }

            ++loads;
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        manager().saveFastPreset ((uint8_t) (round % KTGlobal::numFastPresets));
        // The slots run through -1 to 15, for example -1, 6, 13 and 3 in the first four rounds, so
        // presets leave slots as well as take them. The jmax keeps the remainder from dividing by
        // zero when the list is empty.
        manager().setAssignedFastPresetForPreset (round % juce::jmax (1, manager().getNumPresets()), (round * 7) % 17 - 1);
        // Five names in rotation mix new presets with overwritten ones. The removal below takes
        // the next name in the rotation: round 6 saves "Round 1" and removes "Round 2".
        manager().savePreset ("Round " + juce::String (round % 5));

        if (round % 3 == 0)
            manager().removePreset ("Round " + juce::String ((round + 1) % 5));

        if (round % 10 == 0)
            manager().loadPresetsFromStorage();

        drainMessages();
    }

    // The thread uses locals of this test by reference, so it must be joined before they go out of
    // scope. The checks below then see a state that nobody changes.
    stop.store (true);
    audio.join();
    EXPECT_GT (loads.load(), 0);

    // Every slot names an existing preset, and no preset sits in two slots.
    juce::StringArray used;

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        const auto name = manager().getFastPresetName (slot);

        if (name.isEmpty())
            continue;

        EXPECT_TRUE (names().contains (name)) << name;
        EXPECT_FALSE (used.contains (name)) << name;
        used.add (name);
    }
}

//==============================================================================
// Fast presets as MIDI commands load them: from values kept ready, never from XML.

namespace
{
    // Turns the state into text, so one comparison covers whatever saveStateToXml writes.
    juce::String stateText (KTManager& m)
    {
        juce::XmlElement state ("S");
        m.saveStateToXml (&state, false);
        return state.toString();
    }

    /** Rolls every riff and changes its settings, so that a load has something to undo. */
    void scramble (KTManager& m, juce::int64 seed)
    {
        for (int r = 0; r < KTGlobal::numRiffs; ++r)
        {
            auto& riff = m.getRiff (r);
            // A fixed seed for each riff makes the roll repeatable: seed 1 gives riff 0 the value
            // 7, seed 2 gives 14. It is set before randomizeAll, and it captures by value because
            // the dice keep the function after this loop has ended.
            riff.getDice().setSeedSource ([seed, r] { return seed * 7 + r; });
            // Gives 9 to 58 steps, for example 10 for seed 1 and riff 0. The remainders below
            // likewise keep each setting within a fixed range while it differs between seeds.
            riff.setStepsCount ((uint8_t) (9 + (seed + r) % 50));
            riff.randomizeAll();
            riff.setQuantization ((KTNoteLength) ((seed + r) % 12), true);
            riff.setShuffle ((double) ((seed * 13 + r) % 101), true);
            riff.setMotion ((KTMotion) ((seed + r) % 3));
            riff.setTie ((seed + r) % 2 == 0);
            riff.setActive ((seed + r) % 3 != 0);
            riff.setRange ({ 1, (uint8_t) (4 + r) });
            riff.getDice().setPitch ({ 30 + r, 90 });
        }

        m.setSelectedRiff ((uint8_t) (seed % 4));
    }

    void loadFast (KTManager& m, int slot)
    {
        // As block processing runs the command: with the callback lock held.
        const juce::ScopedLock sl (m.getCallbackLock());
        m.loadFastPreset (slot);
    }
}

TEST_F (Presets, FastPresetLoadsExactlyWhatLoadingThePresetByNameLoads)
{
    scramble (manager(), 1);
    manager().savePreset ("Full");
    manager().setAssignedFastPresetForPreset (0, 0);

    // Hand-written presets: one lacking parts of a riff (which then keep their values),
    // one in the old single-riff form.
    auto tree = juce::parseXML (presetsFile());
    ASSERT_NE (tree, nullptr);
    // The parent takes ownership of an added child, hence the release.
    tree->addChildElement (juce::parseXML ("<Preset name=\"Sparse\" allMode=\"1\" selectedRiff=\"2\">"
                                           "<Sequencer1 steps-count=\"12\" shuffle=\"33.5\"><Scale key=\"5\" type=\"0\"/></Sequencer1>"
                                           "<Sequencer3 motion=\"2\" sequencer-Active=\"0\"><Range start=\"2\" end=\"9\"/>"
                                           "<Dice density-start=\"3\" active-notes=\"40\"/></Sequencer3></Preset>").release());
    tree->addChildElement (juce::parseXML ("<Preset name=\"Old\" midiInMode=\"1\"><Sequencer steps-count=\"5\" tie=\"1\"/></Preset>").release());
    tree->setAttribute ("f-5", "Sparse");
    tree->setAttribute ("f-9", "Old");
    ASSERT_TRUE (tree->writeTo (presetsFile()));
    // The file was changed behind the manager's back, so it must read it again before the slots 5
    // and 9 mean anything.
    manager().loadPresetsFromStorage();

    struct Case { const char* name; int slot; };

    for (const auto& c : { Case { "Full", 0 }, Case { "Sparse", 5 }, Case { "Old", 9 } })
    {
        scramble (manager(), 2);
        // "Sparse" leaves some values as they are, so the result depends on the state before. Both
        // ways of loading must therefore start from this same state.
        const auto before = stateText (manager());

        manager().loadPreset (c.name);
        const auto byName = stateText (manager());

        manager().loadStateFromXml (juce::parseXML (before).get(), false);
        // Stops the test if the starting state did not come back exactly, since the comparison
        // below would then prove nothing.
        ASSERT_EQ (stateText (manager()), before) << c.name;

        loadFast (manager(), c.slot);
        EXPECT_EQ (stateText (manager()), byName) << c.name;
        // Guards against an empty success: the two ways would also agree if neither changed
        // anything.
        EXPECT_NE (byName, before) << c.name;
        EXPECT_EQ (manager().getLoadedPreset(), juce::String (c.name));
        EXPECT_EQ (manager().getLoadedFastPreset(), c.slot);
    }
}

TEST_F (Presets, FastPresetFollowsItsPresetAndItsSlot)
{
    saveWithSteps ("A", 20);
    manager().setAssignedFastPresetForPreset (0, 3);

    // Sets one step before loading, a count neither saved version has, so a result of 1 means that
    // the slot loaded nothing.
    const auto stepsAfterLoading = [this] (int slot)
    {
        manager().getRiff (0).setStepsCount (1);
        loadFast (manager(), slot);
        return (int) manager().getRiff (0).getStepsCount();
    };

    EXPECT_EQ (stepsAfterLoading (3), 20);

    saveWithSteps ("A", 30);                          // saved again: the slot loads the new content
    EXPECT_EQ (stepsAfterLoading (3), 30);

    manager().setAssignedFastPresetForPreset (0, 4);  // moved to another slot
    EXPECT_EQ (stepsAfterLoading (3), 1);
    EXPECT_EQ (stepsAfterLoading (4), 30);

    manager().removePreset ("A");                     // gone: its slot loads nothing
    EXPECT_EQ (stepsAfterLoading (4), 1);
}
