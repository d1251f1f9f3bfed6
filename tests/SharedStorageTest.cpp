#include "StateTestSupport.h"
#include "OtherCopy.h"
#include "copies/StorageCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace zotune::test;
using namespace zotune::test::state;

// Every copy of the program (the plug-in instances of a host, other hosts, the standalone
// program) shares presets.xml and scales.xml. Whatever one copy saved, no change of
// another drops it.

namespace
{
    juce::File presetsFile()    { return storageFolder().getChildFile ("presets.xml"); }
    juce::File scalesFile()     { return storageFolder().getChildFile ("scales.xml"); }

    /** The presets the file holds, in its order. */
    juce::StringArray presetsInFile()
    {
        juce::StringArray names;

        if (auto file = juce::parseXML (presetsFile()))
            for (auto* preset : file->getChildIterator())
                names.add (preset->getStringAttribute ("name"));

        return names;
    }

    /** The used fast slots of the file, "<slot>=<name>". */
    juce::StringArray slotsInFile()
    {
        juce::StringArray slots;

        if (auto file = juce::parseXML (presetsFile()))
            for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
                if (const auto name = file->getStringAttribute ("f-" + juce::String (slot)); name.isNotEmpty())
                    slots.add (juce::String (slot) + "=" + name);

        return slots;
    }

    /** The user scales of the file, "<id> <name>". */
    juce::StringArray scalesInFile()
    {
        juce::StringArray scales;

        if (auto file = juce::parseXML (scalesFile()))
            for (auto* scale : file->getChildIterator())
                scales.add (scale->getStringAttribute ("id") + " " + scale->getStringAttribute ("name"));

        return scales;
    }

    /** Where the other copy runs: beside this one in the host's process, or in a process
        of its own (another host, the standalone program). */
    enum class Elsewhere { sameProcess, otherProcess };

    struct SharedCase
    {
        const char* what;
        juce::StringArray first;        // this copy, before the other one changes anything
        juce::StringArray other;        // the other copy, opened before this copy's change
        juce::StringArray mine;         // this copy's change
        juce::StringArray presets, slots, scales;
        bool refused = false;           // this copy's change is refused, and the user told why
    };

    const SharedCase sharedCases[] = {
        { "a preset saved by each",
          {}, { "save-preset", "X" }, { "save-preset", "Y" },
          { "X", "Y" }, {}, {} },
        { "a free fast slot saved by each: two automatic names",
          {}, { "fast-save", "0" }, { "fast-save", "1" },
          { "Preset 1", "Preset 2" }, { "0=Preset 1", "1=Preset 2" }, {} },
        { "a preset deleted there stays deleted when this copy saves",
          { "save-preset", "P", "save-preset", "Q" }, { "remove-preset", "P" }, { "save-preset", "R" },
          { "Q", "R" }, {}, {} },
        { "a preset saved there stays when this copy deletes another",
          { "save-preset", "P", "save-preset", "Q" }, { "save-preset", "S" }, { "remove-preset", "Q" },
          { "P", "S" }, {}, {} },
        { "a fast slot assigned there stays when this copy saves",
          { "save-preset", "P" }, { "assign", "P", "2" }, { "save-preset", "R" },
          { "P", "R" }, { "2=P" }, {} },
        { "a user scale added by each: the second takes a fresh id",
          {}, { "add-scale", "Theirs" }, { "add-scale", "Mine" },
          {}, {}, { "58 Theirs", "59 Mine" } },
        { "a user scale removed there stays removed when this copy adds one",
          { "add-scale", "S1", "add-scale", "S2" }, { "remove-scale", "58" }, { "add-scale", "S3" },
          {}, {}, { "59 S2", "60 S3" } },
        { "a user scale added there stays when this copy removes another",
          { "add-scale", "S1", "add-scale", "S2" }, { "add-scale", "S3" }, { "remove-scale", "58" },
          {}, {}, { "59 S2", "60 S3" } },
        { "a user scale removed there and replaced: this copy's removal of it leaves the new one",
          { "add-scale", "S1", "add-scale", "S2" }, { "remove-scale", "59", "add-scale", "S3" }, { "remove-scale", "59" },
          {}, {}, { "58 S1", "60 S3" }, true },
        { "the id of a user scale removed there is not given again here",
          { "add-scale", "S1" }, { "remove-scale", "58" }, { "add-scale", "S2" },
          {}, {}, { "59 S2" } },
        { "the id of a user scale removed here is not given again there",
          { "add-scale", "S1", "add-scale", "S2", "remove-scale", "59" }, { "add-scale", "S3" }, { "refresh" },
          {}, {}, { "58 S1", "60 S3" } },
    };

    /** This copy of the program, started on empty files, with an empty user-scale list
        as a new process has. */
    class StorageFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            startAfresh();
        }

        void TearDown() override
        {
            mine.reset();
            drainMessages();
        }

        void startAfresh()
        {
            mine.reset();
            drainMessages();
            removePresetFiles();
            scalesFile().deleteFile();
            KTUserScales::getInstance().clear();
            mine = std::make_unique<Harness>();
        }

        /** Runs commands on this copy's manager. */
        void runHere (const juce::StringArray& commands)
        {
            runOn (mine->manager, commands);
        }

        /** The same; what the user was told of changes that were refused. */
        juce::String runHereTold (const juce::StringArray& commands)
        {
            return runTold (mine->manager, commands);
        }

        static void runOn (KTManager& manager, const juce::StringArray& commands)
        {
            const auto told = runTold (manager, commands);
            EXPECT_TRUE (told.isEmpty()) << told;
        }

        static juce::String runTold (KTManager& manager, const juce::StringArray& commands)
        {
            juce::String output, errors;
            EXPECT_TRUE (runStorageCommands (commands, [&manager] (const juce::String&) -> KTManager& { return manager; },
                                             output, errors));
            return errors;
        }

        KTManager& manager()    { return mine->manager; }

        const zotune::test::ScopedUserScales keptUserScales;
        std::unique_ptr<Harness> mine;
    };

    class SharedStorage : public StorageFixture,
                          public ::testing::WithParamInterface<Elsewhere>
    {
    protected:
        /** The other copy makes its change; it was opened before this copy's change. */
        void runElsewhere (const juce::StringArray& commands)
        {
            if (GetParam() == Elsewhere::otherProcess)
            {
                OtherCopy::run (commands);
                return;
            }

            Harness other;
            runOn (other.manager, commands);
        }
    };


    juce::StringArray userScalesInList()
    {
        juce::StringArray scales;

        for (const auto& scale : KTUserScales::getInstance().getScales())
            scales.add (juce::String ((int) scale.id) + " " + scale.name);

        return scales;
    }
}

TEST_P (SharedStorage, NoChangeDropsWhatAnotherCopySaved)
{
    for (const auto& c : sharedCases)
    {
        SCOPED_TRACE (c.what);
        startAfresh();

        runHere (c.first);
        runElsewhere (c.other);
        const auto told = runHereTold (c.mine);
        EXPECT_EQ (told.isNotEmpty(), c.refused) << told;

        EXPECT_EQ (presetsInFile(), c.presets);
        EXPECT_EQ (slotsInFile(), c.slots);
        EXPECT_EQ (scalesInFile(), c.scales);

        // This copy's lists follow the file.
        EXPECT_EQ (presetsOf (manager()), c.presets);
        EXPECT_EQ (userScalesInList(), c.scales);
    }
}

/** A preset or a host project names a user scale by its id alone: a scale that another
    copy saved meanwhile keeps its id, and this copy's new scale takes a fresh one, which
    its riff then uses. */
TEST_P (SharedStorage, ANewUserScaleNeverTakesTheIdOfAnotherCopysScale)
{
    runElsewhere ({ "add-scale", "Theirs" });

    ASSERT_TRUE (manager().saveUserScale ("Mine").wasOk());

    EXPECT_EQ (scalesInFile(), juce::StringArray ({ "58 Theirs", "59 Mine" }));
    EXPECT_EQ (manager().getSelectedSequencer().getScale().getType(), 59);
}

/** Another copy took the last id meanwhile: this copy's new scale is refused and says why,
    rather than taking an id that was given before; the list shows the file. */
TEST_P (SharedStorage, WhenAnotherCopyTookTheLastIdANewScaleIsRefused)
{
    ASSERT_TRUE (scalesFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (scalesFile().replaceWithText ("<KobaltoneZotune_Scales highest-id=\"65534\"><Scale id=\"58\" name=\"Old\"><I>0</I></Scale></KobaltoneZotune_Scales>"));
    manager().loadUserScalesFromStorage();

    runElsewhere ({ "add-scale", "Theirs" });
    const auto told = runHereTold ({ "add-scale", "Mine" });

    EXPECT_TRUE (told.contains ("Could not add the scale Mine: every scale id from 58 to 65535 has been given")) << told;
    EXPECT_EQ (scalesInFile(), juce::StringArray ({ "58 Old", "65535 Theirs" }));
    EXPECT_EQ (userScalesInList(), scalesInFile());
}

/** Two copies that save 40 presets and 40 user scales each at the same moment keep all
    80 of each. (Each copy once wrote its whole list over the file: of two copies saving
    100 each, the file kept 100.) */
TEST_P (SharedStorage, TwoCopiesSavingAtTheSameMomentKeepBoth)
{
    constexpr int perCopy = 40;

    if (GetParam() == Elsewhere::sameProcess)
    {
        // The instances of a host share its message thread: their saves come one after
        // the other, interleaved.
        Harness other;

        for (int n = 1; n <= perCopy; ++n)
        {
            ASSERT_TRUE (manager().savePreset ("Mine " + juce::String (n)).wasOk());
            ASSERT_TRUE (other.manager.savePreset ("Theirs " + juce::String (n)).wasOk());
            ASSERT_TRUE (manager().saveUserScale ("Mine " + juce::String (n)).wasOk());
            ASSERT_TRUE (other.manager.saveUserScale ("Theirs " + juce::String (n)).wasOk());
        }
    }
    else
    {
        const auto go = storageFolder().getSiblingFile ("go");
        const juce::String count (perCopy);
        OtherCopy first ({ "wait-for", go.getFullPathName(), "save-presets", "First ", count, "add-scales", "First ", count });
        OtherCopy second ({ "wait-for", go.getFullPathName(), "save-presets", "Second ", count, "add-scales", "Second ", count });
        ASSERT_TRUE (go.create());
        first.finish();
        second.finish();
        manager().refreshFromStorage();
    }

    EXPECT_EQ (presetsInFile().size(), 2 * perCopy);
    EXPECT_EQ (scalesInFile().size(), 2 * perCopy);
    EXPECT_EQ (manager().getNumPresets(), 2 * perCopy);
    EXPECT_EQ ((int) KTUserScales::getInstance().size(), 2 * perCopy);

    // Every scale has an id of its own.
    std::set<int> ids;

    for (const auto& scale : KTUserScales::getInstance().getScales())
        ids.insert (scale.id);

    EXPECT_EQ ((int) ids.size(), 2 * perCopy);
}

INSTANTIATE_TEST_SUITE_P (Copies, SharedStorage, ::testing::Values (Elsewhere::sameProcess, Elsewhere::otherProcess),
                          [] (const ::testing::TestParamInfo<Elsewhere>& info)
                          {
                              return info.param == Elsewhere::sameProcess ? "InTheSameProcess" : "InAnotherProcess";
                          });

//==============================================================================
using CopiesOfTheProgram = StorageFixture;

/** The user clicks "+" on a fast slot this copy shows free, which another copy filled
    meanwhile: saving over that copy's new preset would drop it, so nothing is saved and
    the user is told; the slot then shows what it holds. */
TEST_F (CopiesOfTheProgram, AFastSlotAnotherCopyFilledMeanwhileIsNotSavedOver)
{
    OtherCopy::run ({ "fast-save", "0" });
    const auto theirs = presetsFile().loadFileAsString();

    const auto result = manager().saveFastPreset (0);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Fast preset 1 was just changed by another copy of Zotune: nothing was saved");
    EXPECT_EQ (presetsFile().loadFileAsString(), theirs);
    EXPECT_EQ (manager().getFastPresetName (0), "Preset 1");
}

/** Several instances in one host share one copy of the presets: what one saves, the
    others list at once, and their panels hear that the presets changed. */
TEST_F (CopiesOfTheProgram, TheInstancesOfAProcessShareThePresetsAndHearOfEachOthersChanges)
{
    PresetsUpdatesHeard heard;

    Harness other;
    other.manager.addListener (&heard);

    ASSERT_TRUE (manager().savePreset ("Shared").wasOk());
    ASSERT_TRUE (manager().setAssignedFastPresetForPreset (0, 4).wasOk());

    EXPECT_EQ (presetsOf (other.manager), juce::StringArray ({ "Shared" }));
    EXPECT_EQ (other.manager.getFastPresetName (4), "Shared");
    EXPECT_EQ (&other.manager.getPresetsStore(), &manager().getPresetsStore());

    drainMessages();
    EXPECT_GE (heard.updates, 1);

    // The other instance's fast-preset command loads the slot this one assigned.
    {
        const juce::ScopedLock sl (other.manager.getCallbackLock());
        other.manager.loadFastPreset (4);
    }

    EXPECT_EQ (other.manager.getLoadedPreset(), "Shared");
    EXPECT_EQ (other.manager.getLoadedFastPreset(), 4);
    other.manager.removeListener (&heard);
}
