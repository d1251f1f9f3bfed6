#include "KTManager.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

using zotune::test::drainMessages;

using zotune::test::note;

namespace
{
    struct RecordingListener : public KTManager::Listener
    {
        std::vector<int> selected, lockModes;
        std::vector<bool> allModes;
        std::vector<std::pair<int, int>> sizes;
        int scalesUpdates = 0;

        void selectedRiffChanged (uint8_t riff) override          { selected.push_back (riff); }
        void lockModeChanged (KTLockMode mode) override           { lockModes.push_back (mode); }
        void allModeChanged (bool on) override                    { allModes.push_back (on); }
        void userScalesUpdated() override                         { ++scalesUpdates; }
        void editorSizeChanged (int w, int h) override            { sizes.push_back ({ w, h }); }
    };

    struct ScaleListener : public KTScale::Listener
    {
        int typeChanges = 0;
        void scaleTypeChanged (uint8_t) override                  { ++typeChanges; }
    };

    juce::File scalesFile()     { return zotune::test::storageFolder().getChildFile ("scales.xml"); }

    bool writeScalesFile (const char* content)
    {
        return scalesFile().getParentDirectory().createDirectory() && scalesFile().replaceWithText (content);
    }

    /** The user scales of the file, "<id> <name> <pitch classes as a bit mask>". */
    juce::StringArray userScalesInFile()
    {
        juce::StringArray scales;
        const auto file = juce::parseXML (scalesFile());

        if (file == nullptr)
            return scales;

        for (auto* scale : file->getChildIterator())
        {
            KTPitchClassSet notes;

            for (auto* pitchClass : scale->getChildIterator())
                notes.add (pitchClass->getAllSubText().getIntValue());

            scales.add (scale->getStringAttribute ("id") + " " + scale->getStringAttribute ("name") + " " + juce::String (notes.getMask()));
        }

        return scales;
    }

    /** Every case starts from an empty process-wide list and no "scales.xml". */
    struct ManagerFixture : public ::testing::Test
    {
        const zotune::test::ScopedUserScales keptUserScales;

        ManagerFixture()
        {
            KTUserScales::getInstance().clear();
            scalesFile().deleteFile();
            manager = std::make_unique<KTManager> (processor, playhead);
            manager->addListener (&listener);
        }

        ~ManagerFixture() override
        {
            if (manager != nullptr)
                manager->removeListener (&listener);

            manager.reset();
            drainMessages();
            scalesFile().deleteFile();
        }

        std::vector<bool> selectedFlags() const
        {
            std::vector<bool> flags;
            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                flags.push_back (manager->getRiff (k).isSelected());
            return flags;
        }

        bool flagsFollowTheSelection() const
        {
            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                if (manager->getRiff (k).isSelected() != (manager->getAllMode() || manager->getSelectedRiff() == k))
                    return false;
            return true;
        }

        /** A manager of a new process opened on the files as they are now (its list is
            read from "scales.xml", or starts empty without it). */
        void reopen()
        {
            manager->removeListener (&listener);
            manager.reset();
            drainMessages();
            KTUserScales::getInstance().clear();
            manager = std::make_unique<KTManager> (processor, playhead);
            manager->addListener (&listener);
        }

        /** The user scale this manager lists under the id, as its menu shows it. */
        static KTScaleType listedScale (uint16_t id)
        {
            const auto scale = KTUserScales::getInstance().findScale (id);
            EXPECT_TRUE (scale.has_value()) << id;
            return scale.value_or (KTScaleType());
        }

        std::vector<std::pair<int, std::vector<int>>> userScales() const
        {
            std::vector<std::pair<int, std::vector<int>>> result;
            for (auto& s : KTUserScales::getInstance().getScales())
                result.push_back ({ s.id, s.notes.toVector() });
            return result;
        }

        zotune::test::TestProcessor processor;
        KTPlayhead playhead;
        std::unique_ptr<KTManager> manager;
        RecordingListener listener;
    };

    using Ints = std::vector<int>;
}

//==============================================================================
TEST_F (ManagerFixture, StartsWithRiffZeroSelectedAndDefaults)
{
    EXPECT_EQ (selectedFlags(), (std::vector<bool> { true, false, false, false }));
    EXPECT_EQ (manager->getSelectedRiff(), 0);
    EXPECT_FALSE (manager->getAllMode());
    EXPECT_EQ (manager->getLockMode(), lockModeNone);
    EXPECT_EQ (manager->getEditorWidth(), 1024);
    EXPECT_EQ (manager->getEditorHeight(), 768);
    EXPECT_EQ (manager->getLoadedFastPreset(), -1);
    EXPECT_TRUE (manager->getLoadedPreset().isEmpty());
    EXPECT_TRUE (manager->getFastPresetName (99).isEmpty());

    // No "scales.xml" at start: the list stays as it was and nothing is written.
    EXPECT_TRUE (userScales().empty());
    EXPECT_FALSE (scalesFile().exists());
}

TEST_F (ManagerFixture, FilesLiveInTheTestConfigurationFolderNotTheRealHome)
{
    const juce::File config (juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME")));
    const auto realHomeConfig = juce::File ("~").getChildFile (".config");

    EXPECT_TRUE (config.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_EQ (manager->getStorageFolder(), config.getChildFile ("Kobaltone").getChildFile ("Zotune"));
    EXPECT_EQ (manager->getScalesFile(), manager->getStorageFolder().getChildFile ("scales.xml"));
    EXPECT_EQ (manager->getPresetsFile(), manager->getStorageFolder().getChildFile ("presets.xml"));
    EXPECT_FALSE (manager->getStorageFolder().isAChildOf (realHomeConfig));
}

//==============================================================================
TEST_F (ManagerFixture, SelectedFlagsFollowSelectionAndAllRiffsMode)
{
    struct Step { const char* what; int value; std::vector<bool> flags; };

    const Step steps[] = {
        { "select", 2,   { false, false, true,  false } },
        { "all",    1,   { true,  true,  true,  true  } },
        { "select", 3,   { true,  true,  true,  true  } },
        { "all",    1,   { true,  true,  true,  true  } },
        { "all",    0,   { false, false, false, true  } },
        { "select", 9,   { false, false, false, true  } },   // out of range: the last riff
        { "select", 255, { false, false, false, true  } },
        { "select", 0,   { true,  false, false, false } },
    };

    for (const auto& s : steps)
    {
        if (juce::String (s.what) == "select")
            manager->setSelectedRiff ((uint8_t) s.value);
        else
            manager->setAllMode (s.value != 0);

        EXPECT_EQ (selectedFlags(), s.flags) << s.what << " " << s.value;
        EXPECT_LE (manager->getSelectedRiff(), 3);
    }
}

TEST_F (ManagerFixture, SelectionNotificationsCarryTheCurrentValues)
{
    manager->setSelectedRiff (0);     // already selected: nothing posted
    manager->setSelectedRiff (1);
    manager->setSelectedRiff (2);
    manager->setAllMode (false);      // unchanged, still posted
    manager->setAllMode (true);

    drainMessages();
    EXPECT_EQ (listener.selected, (Ints { 2, 2 }));
    EXPECT_EQ (listener.allModes, (std::vector<bool> { true, true }));
}

TEST_F (ManagerFixture, SelectedFlagsHoldWhenTwoThreadsRace)
{
    // Short bursts started together, so that the last changes of the two threads (a
    // MIDI command on the audio thread, a click on the message thread) overlap often.
    constexpr int rounds = 3000, changesPerBurst = 8;
    std::atomic<int> started { 0 }, finished { 0 };

    auto burst = [this] (juce::Random& random)
    {
        for (int i = 0; i < changesPerBurst; ++i)
        {
            if (random.nextBool())
                manager->setSelectedRiff ((uint8_t) random.nextInt (5));
            else
                manager->setAllMode (random.nextBool());
        }
    };

    std::thread audioThread ([&]
    {
        juce::Random random (1234);

        for (int round = 1; round <= rounds; ++round)
        {
            while (started.load() < round) {}
            burst (random);
            finished.store (round);
        }
    });

    juce::Random random (5678);
    int broken = 0;

    for (int round = 1; round <= rounds; ++round)
    {
        started.store (round);
        burst (random);
        while (finished.load() < round) {}

        if (! flagsFollowTheSelection())
            ++broken;
    }

    audioThread.join();
    EXPECT_EQ (broken, 0);
    drainMessages (20000);
}

TEST_F (ManagerFixture, LockModeAndEditorSize)
{
    manager->setLockMode (lockModeNotes);
    manager->setLockMode (lockModeNotes);           // unchanged: nothing posted
    manager->setLockMode (lockModeSteps);
    manager->setLockMode ((KTLockMode) 7);          // not a mode: unlocked
    EXPECT_EQ (manager->getLockMode(), lockModeNone);

    manager->setEditorSize (820, 615, false);
    EXPECT_EQ (manager->getEditorWidth(), 820);
    EXPECT_EQ (manager->getEditorHeight(), 615);
    manager->setEditorSize (1000000, -5, true);     // kept inside the editor's limits
    EXPECT_EQ (manager->getEditorWidth(), 3072);
    EXPECT_EQ (manager->getEditorHeight(), KTGlobal::editorMaxHeight);

    drainMessages();
    EXPECT_EQ (listener.lockModes, (Ints { 0, 0, 0 }));    // read when delivered
    ASSERT_EQ (listener.sizes.size(), 1u);
    EXPECT_EQ (listener.sizes[0], std::make_pair (3072, KTGlobal::editorMaxHeight));
}

/** A window resized from outside (no window manager, or one that ignores the editor's
    size hints) may have any shape; the size kept is the nearest 4:3 one within the
    limits, and a size the editor's own resizing gives stays as it is. */
TEST_F (ManagerFixture, TheEditorSizeKeptIsTheNearestFourToThreeSizeWithinTheLimits)
{
    struct Case { int width, height, keptWidth, keptHeight; };

    const Case cases[] = {
        { 200, 100, 256, 192 },         // squashed and too small: the smallest 4:3 size
        { 1000, 500, 880, 660 },        // squashed
        { 500, 1000, 800, 600 },        // stretched
        { -5, 900, 429, 322 },
        { 100000, 100000, 3072, 2304 }, // too large: the largest 4:3 size
        { 1024, 768, 1024, 768 },
        { 820, 615, 820, 615 },
        { 1023, 767, 1023, 767 },       // as the editor's resizing rounds the heights
        { 1021, 766, 1021, 766 },
        { 257, 193, 257, 193 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        manager->setEditorSize (c.width, c.height, false);
        EXPECT_EQ (manager->getEditorWidth(), c.keptWidth);
        EXPECT_EQ (manager->getEditorHeight(), c.keptHeight);
    }
}

/** Limited to a space (a smaller screen), the size is the nearest allowed one that fits
    it, and the editor's own 4:3 height for its width: never a pixel larger than the
    space, however the ratio rounds. */
TEST (EditorSize, LimitedToASpaceItIsTheNearestAllowedSizeThatFitsIt)
{
    struct Case { const char* name; int width, height, spaceWidth, spaceHeight, keptWidth, keptHeight; };

    const Case cases[] = {
        { "fits: unchanged",                     1024, 768,   1598, 1172,  1024, 768 },
        { "the largest on a smaller screen",     3072, 2304,  1598, 1172,  1562, 1172 },
        { "outside the limits first",            5000, 100,   1598, 1172,  1562, 1172 },
        { "held by the width",                   3072, 2304,  1000, 2000,  1000, 750 },
        { "held by the height, rounding up",     3072, 2304,  1278, 956,   1274, 956 },
        { "a space below the smallest size",     1024, 768,   198,  122,   256,  192 },
        { "no space at all",                     1024, 768,   -40,  -10,   256,  192 },
        { "a space larger than the limits",      100000, 100000, 1 << 30, 1 << 30, 3072, 2304 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto size = KTEditorSize::nearestAllowedWithin (c.width, c.height, c.spaceWidth, c.spaceHeight);
        EXPECT_EQ (size.width, c.keptWidth);
        EXPECT_EQ (size.height, c.keptHeight);
        EXPECT_EQ (size, KTEditorSize::nearestAllowed (size.width, size.height));   // allowed as it is
    }

    // Every space from the smallest size up holds the size given for it.
    for (int h = 192; h <= 2400; h += 7)
        for (int w : { 256, 700, 1301, 4000 })
        {
            const auto size = KTEditorSize::nearestAllowedWithin (5000, 5000, w, h);
            EXPECT_LE (size.width, w);
            EXPECT_LE (size.height, h);
        }
}

//==============================================================================
TEST_F (ManagerFixture, SavedUserScaleTakesTheSelectedRiffsLoopRange)
{
    manager->setAllMode (true);              // the selected riff still decides
    manager->setSelectedRiff (2);
    auto& riff = manager->getRiff (2);
    riff.setKey (2);                          // D
    riff.setRange ({ 2, 7 });
    riff.setStep (1, note (61));              // outside the range
    riff.setStep (2, note (62));              // class 0
    riff.setStep (3, note (65));              // 3
    riff.setStep (4, note (64, false));       // muted
    riff.setStep (5, note (81));              // 7
    riff.setStep (7, note (50));              // 0 again
    riff.setStep (8, note (63));              // outside the range

    ScaleListener scaleListener;
    riff.getScale().addListener (&scaleListener);

    manager->saveUserScale ("Mine");

    EXPECT_EQ (userScales(), (std::vector<std::pair<int, Ints>> { { 58, { 0, 3, 7 } } }));
    EXPECT_EQ (riff.getScale().getType(), 58);
    EXPECT_EQ (manager->getRiff (0).getScale().getType(), KTGlobal::defaultScaleId);
    EXPECT_TRUE (scalesFile().existsAsFile());

    // A riff with no sounding note in its range gives the key alone; ids count on.
    manager->setSelectedRiff (1);
    manager->saveUserScale ("Root");
    EXPECT_EQ (userScales(), (std::vector<std::pair<int, Ints>> { { 58, { 0, 3, 7 } }, { 59, { 0 } } }));

    drainMessages();
    EXPECT_EQ (listener.scalesUpdates, 2);
    EXPECT_EQ (scaleListener.typeChanges, 1);
    riff.getScale().removeListener (&scaleListener);
}

TEST_F (ManagerFixture, EmptyScaleNameChangesNothing)
{
    manager->saveUserScale ({});
    drainMessages();

    EXPECT_TRUE (userScales().empty());
    EXPECT_FALSE (scalesFile().exists());
    EXPECT_EQ (listener.scalesUpdates, 0);
}

TEST_F (ManagerFixture, ScalesFileHasTheExactFormat)
{
    manager->getRiff (0).setStep (0, note (63));
    manager->getRiff (0).setStep (1, note (67));
    manager->saveUserScale ("Mine");
    manager->saveUserScale ("A & \"B\"");

    const auto expected = juce::String (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<KobaltoneZotune_Scales highest-id=\"59\">\r\n"
        "  <Scale id=\"58\" name=\"Mine\">\r\n"
        "    <I>0</I>\r\n"
        "    <I>3</I>\r\n"
        "    <I>7</I>\r\n"
        "  </Scale>\r\n"
        "  <Scale id=\"59\" name=\"A &amp; &quot;B&quot;\">\r\n"
        "    <I>0</I>\r\n"
        "    <I>3</I>\r\n"
        "    <I>7</I>\r\n"
        "  </Scale>\r\n"
        "</KobaltoneZotune_Scales>\r\n");

    EXPECT_EQ (scalesFile().loadFileAsString(), expected);

    // No temporary file is left beside it, and no lock file: the lock is the folder's.
    for (auto& f : zotune::test::storageFolder().findChildFiles (juce::File::findFiles, false))
        EXPECT_TRUE (f.getFileName() == "scales.xml" || f.getFileName() == "presets.xml") << f.getFileName();
}

TEST_F (ManagerFixture, SavedScalesComeBackInANewInstance)
{
    manager->getRiff (0).setStep (0, note (65));
    manager->saveUserScale ("Fourth");
    manager->saveUserScale ("Again");
    const auto before = userScales();

    // A new process: nothing of this one's is left, and its list starts empty.
    manager->removeListener (&listener);
    manager.reset();
    drainMessages();
    KTUserScales::getInstance().clear();

    zotune::test::TestProcessor otherProcessor;
    KTPlayhead otherPlayhead;
    KTManager other (otherProcessor, otherPlayhead);

    EXPECT_EQ (userScales(), before);
    EXPECT_EQ (KTUserScales::getInstance().getScales()[1].name, "Again");
}

TEST_F (ManagerFixture, RemovingAUserScaleResetsEveryRiffToMinor)
{
    manager->saveUserScale ("One");
    manager->saveUserScale ("Two");
    manager->saveUserScale ("Three");
    manager->getRiff (1).getScale().setType (3, true);
    manager->getRiff (2).getScale().setType (59, true);

    const auto two = listedScale (59);
    EXPECT_TRUE (manager->removeUserScale (two).wasOk());

    EXPECT_EQ (userScales(), (std::vector<std::pair<int, Ints>> { { 58, { 0 } }, { 60, { 0 } } }));
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        EXPECT_EQ (manager->getRiff (k).getScale().getType(), KTGlobal::defaultScaleId) << "riff " << k;

    const auto file = juce::parseXML (scalesFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getNumChildElements(), 2);
    EXPECT_EQ (file->getChildElement (1)->getIntAttribute ("id"), 60);

    // A scale that is gone already is not removed again: the riffs stay on their scales
    // and the file is left as it is; the menu is told to show the list as it is.
    manager->getRiff (3).getScale().setType (60, true);
    const auto fileBefore = scalesFile().loadFileAsString();
    EXPECT_TRUE (manager->removeUserScale (two).failed());
    EXPECT_EQ (manager->getRiff (3).getScale().getType(), 60);
    EXPECT_EQ (userScales().size(), 2u);
    EXPECT_EQ (scalesFile().loadFileAsString(), fileBefore);

    drainMessages();
    EXPECT_EQ (listener.scalesUpdates, 5);
}

/** The user removes the scale their menu shows. Another copy of the program may have
    changed the file since: the removal then takes nothing (least of all another scale
    under the same id, as an earlier version gave a removed scale's id to the next one),
    says why, leaves the riffs on their scales, and the list shows the file. */
TEST_F (ManagerFixture, ARemovalTakesOnlyTheScaleTheUserSaw)
{
    struct Case
    {
        const char* what;
        const char* fileNow;        // as the other copy left it
        bool removed;
    };

    const Case cases[] = {
        { "still as seen",
          "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"S1\"><I>0</I></Scale><Scale id=\"59\" name=\"S2\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          true },
        { "removed there",
          "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"S1\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          false },
        { "removed there and its id given to a new scale",
          "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"S1\"><I>0</I></Scale><Scale id=\"59\" name=\"S3\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          false },
        { "removed there and its id given to a new scale of the same name",
          "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"S1\"><I>0</I></Scale><Scale id=\"59\" name=\"S2\"><I>0</I><I>5</I></Scale></KobaltoneZotune_Scales>",
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scalesFile().deleteFile();
        reopen();
        manager->saveUserScale ("S1");
        manager->saveUserScale ("S2");                      // riff 0 takes it
        manager->getRiff (1).getScale().setType (3, true);
        const auto seen = listedScale (59);
        ASSERT_EQ (seen.name, "S2");

        ASSERT_TRUE (writeScalesFile (c.fileNow));
        const auto result = manager->removeUserScale (seen);

        EXPECT_EQ (result.wasOk(), c.removed);

        if (c.removed)
        {
            EXPECT_EQ (userScalesInFile(), juce::StringArray ({ "58 S1 1" }));
            EXPECT_EQ (manager->getRiff (0).getScale().getType(), KTGlobal::defaultScaleId);
            EXPECT_EQ (manager->getRiff (1).getScale().getType(), KTGlobal::defaultScaleId);
            continue;
        }

        EXPECT_EQ (result.getErrorMessage(), "The scale S2 was just changed by another copy of Zotune: nothing was removed");
        EXPECT_EQ (scalesFile().loadFileAsString(), juce::String (c.fileNow));
        EXPECT_EQ (manager->getRiff (0).getScale().getType(), 59);
        EXPECT_EQ (manager->getRiff (1).getScale().getType(), 3);

        // The list is what the file holds.
        juce::StringArray listed;

        for (const auto& scale : KTUserScales::getInstance().getScales())
            listed.add (juce::String (scale.id) + " " + scale.name + " " + juce::String (scale.notes.getMask()));

        EXPECT_EQ (listed, userScalesInFile());
    }
}

/** A preset or a host project names a user scale by its id alone: once that scale is
    removed, a new scale never takes its id, so the preset does not load another scale
    in its place. */
TEST_F (ManagerFixture, AStateNamingARemovedScaleDoesNotLoadANewScaleUnderItsId)
{
    manager->saveUserScale ("SA");                          // riff 0 takes it
    const auto sa = listedScale (58);

    juce::XmlElement state ("state"), preset ("preset");
    manager->saveStateToXml (&state, false);
    manager->saveStateToXml (&preset, true);

    ASSERT_TRUE (manager->removeUserScale (sa).wasOk());
    manager->getRiff (0).setStep (0, note (66));
    ASSERT_TRUE (manager->saveUserScale ("SB").wasOk());
    const auto sb = KTUserScales::getInstance().getScales().back();
    EXPECT_EQ (sb.id, 59);

    for (auto [saved, isPreset] : { std::pair (&state, false), std::pair (&preset, true) })
    {
        SCOPED_TRACE (isPreset ? "a preset" : "a host project");
        manager->loadStateFromXml (saved, isPreset);

        auto& scale = manager->getRiff (0).getScale();
        EXPECT_NE (scale.getType(), sb.id);
        EXPECT_NE (scale.getNotes(), sb.notes);
        EXPECT_EQ (scale.getType(), KTGlobal::defaultScaleId);
    }
}

/** The file remembers the highest id it has held ("highest-id", which earlier versions
    ignore): a new scale takes the next one, so no removed scale's id is given again. It is
    outside input: a missing or bad value counts as the highest id in the file (the ids'
    end is tested below). */
TEST_F (ManagerFixture, ANewUserScaleTakesTheIdAfterTheHighestTheFileHasHeld)
{
    struct Case
    {
        const char* what;
        const char* fileBefore;     // nullptr: no file
        int newId, highestWritten;
    };

    const Case cases[] = {
        { "no file", nullptr, 58, 58 },
        { "no scale and no attribute", "<KobaltoneZotune_Scales/>", 58, 58 },
        { "no attribute: the ids in the file (60 last but not least)",
          "<KobaltoneZotune_Scales><Scale id=\"60\"/><Scale id=\"58\"/></KobaltoneZotune_Scales>", 61, 61 },
        { "ids removed past the last one",
          "<KobaltoneZotune_Scales highest-id=\"70\"><Scale id=\"58\"/></KobaltoneZotune_Scales>", 71, 71 },
        { "every scale removed",
          "<KobaltoneZotune_Scales highest-id=\"70\"/>", 71, 71 },
        { "a value below the ids in the file",
          "<KobaltoneZotune_Scales highest-id=\"30\"><Scale id=\"60\"/><Scale id=\"58\"/></KobaltoneZotune_Scales>", 61, 61 },
        { "a value that is no number",
          "<KobaltoneZotune_Scales highest-id=\"many\"><Scale id=\"60\"/><Scale id=\"58\"/></KobaltoneZotune_Scales>", 61, 61 },
        { "a negative value",
          "<KobaltoneZotune_Scales highest-id=\"-5\"><Scale id=\"60\"/><Scale id=\"58\"/></KobaltoneZotune_Scales>", 61, 61 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scalesFile().deleteFile();

        if (c.fileBefore != nullptr)
        {
            ASSERT_TRUE (writeScalesFile (c.fileBefore));
        }

        reopen();
        ASSERT_TRUE (manager->saveUserScale ("New").wasOk());

        EXPECT_EQ (KTUserScales::getInstance().getScales().back().id, c.newId);
        EXPECT_EQ (manager->getSelectedSequencer().getScale().getType(), c.newId);
        const auto file = juce::parseXML (scalesFile());
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (file->getStringAttribute ("highest-id"), juce::String (c.highestWritten));
    }

    // Removing the scale with the highest id leaves the file remembering it.
    ASSERT_TRUE (manager->removeUserScale (listedScale (61)).wasOk());
    EXPECT_EQ (juce::parseXML (scalesFile())->getStringAttribute ("highest-id"), "61");
}

/** At the end of the id range: ids are never given twice, so they can run out. Scales C,
    D and E are added, D removed before E: when every id has been held (the file says so
    with its "highest-id", however far past the last id or wrapped round 64 bits, or holds
    the last id itself), each add is refused and says why, and leaves the list and the
    file as they were; with two ids left, C and D take them and E is refused. A preset or
    a host project saved with D then never loads another scale under D's id. */
TEST_F (ManagerFixture, WhenEveryScaleIdHasBeenGivenAddingFailsAndSaysWhy)
{
    struct Case
    {
        const char* what;
        const char* fileBefore;
        Ints idsGiven;          // C, D, E; 0 for refused
    };

    const Case cases[] = {
        { "highest-id at the last id",
          "<KobaltoneZotune_Scales highest-id=\"65535\"><Scale id=\"58\" name=\"A\"><I>0</I></Scale><Scale id=\"59\" name=\"B\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          { 0, 0, 0 } },
        { "highest-id past the last id",
          "<KobaltoneZotune_Scales highest-id=\"99999999999\"><Scale id=\"58\" name=\"A\"><I>0</I></Scale><Scale id=\"59\" name=\"B\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          { 0, 0, 0 } },
        { "highest-id past 64 bits (2^64 + 70)",
          "<KobaltoneZotune_Scales highest-id=\"18446744073709551686\"><Scale id=\"58\" name=\"A\"><I>0</I></Scale><Scale id=\"59\" name=\"B\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          { 0, 0, 0 } },
        { "a listed scale of the last id",
          "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"A\"><I>0</I></Scale><Scale id=\"65535\" name=\"Top\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          { 0, 0, 0 } },
        { "a listed scale of an id past the last one",
          "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"A\"><I>0</I></Scale><Scale id=\"99999999999\" name=\"Top\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          { 0, 0, 0 } },
        { "two ids left",
          "<KobaltoneZotune_Scales highest-id=\"65533\"><Scale id=\"58\" name=\"A\"><I>0</I></Scale></KobaltoneZotune_Scales>",
          { 65534, 65535, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scalesFile().deleteFile();
        ASSERT_TRUE (writeScalesFile (c.fileBefore));
        reopen();

        // Each scale of its own notes, so that a scale given D's id would show.
        const auto add = [this] (const juce::String& name, int pitch)
        {
            manager->getRiff (0).setStep (0, note (pitch));
            const auto listBefore = userScales();
            const auto fileBefore = scalesFile().loadFileAsString();
            const auto result = manager->saveUserScale (name);

            if (result.wasOk())
            {
                const auto id = KTUserScales::getInstance().getScales().back().id;
                EXPECT_EQ (KTUserScales::getInstance().getScales().back().name, name);
                EXPECT_TRUE (userScalesInFile().contains (juce::String (id) + " " + name + " " + juce::String (listedScale (id).notes.getMask())));
                return (int) id;
            }

            EXPECT_EQ (result.getErrorMessage(), "Could not add the scale " + name + ": every scale id from 58 to 65535 has been given, "
                                                 "and none is given twice, so that presets and projects keep their own scales");
            EXPECT_EQ (userScales(), listBefore);
            EXPECT_EQ (scalesFile().loadFileAsString(), fileBefore);
            return 0;
        };

        Ints given;
        given.push_back (add ("C", 61));
        given.push_back (add ("D", 62));

        juce::XmlElement state ("state"), preset ("preset");
        manager->saveStateToXml (&state, false);
        manager->saveStateToXml (&preset, true);

        if (given[1] != 0)
        {
            ASSERT_TRUE (manager->removeUserScale (listedScale ((uint16_t) given[1])).wasOk());
        }

        given.push_back (add ("E", 63));
        EXPECT_EQ (given, c.idsGiven);

        if (given[1] == 0)
            continue;

        for (auto [saved, isPreset] : { std::pair (&state, false), std::pair (&preset, true) })
        {
            SCOPED_TRACE (isPreset ? "a preset naming D" : "a host project naming D");
            manager->loadStateFromXml (saved, isPreset);
            EXPECT_EQ (manager->getRiff (0).getScale().getType(), KTGlobal::defaultScaleId);
        }
    }
}

/** Every id from 58 to 65535 taken by a scale (65,478 of them): adding one more is
    refused with the reason, list and file as they were, and so it is after a scale is
    removed, whose id is not given again. */
TEST_F (ManagerFixture, AListHoldingEveryIdRefusesAnotherScale)
{
    ASSERT_TRUE (writeScalesFile (zotune::test::scalesFileWithIds (KTGlobal::firstUserScaleId, KTGlobal::lastScaleId).toRawUTF8()));
    reopen();
    ASSERT_EQ (KTUserScales::getInstance().size(), KTUserScalesStore::maxScales);

    for (auto removeOneFirst : { false, true })
    {
        SCOPED_TRACE (removeOneFirst ? "after a removal" : "full");

        if (removeOneFirst)
        {
            ASSERT_TRUE (manager->removeUserScale (listedScale (1000)).wasOk());
        }

        const auto listBefore = userScales();
        const auto fileBefore = scalesFile().loadFileAsString();
        const auto result = manager->saveUserScale ("One more");

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Could not add the scale One more: every scale id from 58 to 65535 has been given"))
            << result.getErrorMessage();
        EXPECT_EQ (userScales(), listBefore);
        EXPECT_EQ (scalesFile().loadFileAsString(), fileBefore);
        EXPECT_EQ (manager->getSelectedSequencer().getScale().getType(), KTGlobal::defaultScaleId);
    }
}

/** A scale read from the file without an id of its own (none, or one an earlier scale
    has) takes one that no scale of the file has held, while there is one left: the file
    may have held every id up to its highest, and a preset may name the removed ones. An
    id past the last one is the last one, as a preset naming it reads it: it takes no
    other scale's id. */
TEST_F (ManagerFixture, AScaleReadWithoutAnIdOfItsOwnTakesOneNeverHeld)
{
    struct Case
    {
        const char* what;
        const char* content;
        std::vector<std::pair<int, juce::String>> expected;
    };

    const Case cases[] = {
        { "no id, below the highest held",
          "<KobaltoneZotune_Scales highest-id=\"70\"><Scale id=\"58\" name=\"a\"/><Scale name=\"b\"/></KobaltoneZotune_Scales>",
          { { 58, "a" }, { 71, "b" } } },
        { "an id taken by an earlier scale",
          "<KobaltoneZotune_Scales highest-id=\"70\"><Scale id=\"58\" name=\"a\"/><Scale id=\"58\" name=\"b\"/></KobaltoneZotune_Scales>",
          { { 58, "a" }, { 71, "b" } } },
        { "an id past 64 bits (2^64 + 58)",
          "<KobaltoneZotune_Scales><Scale id=\"18446744073709551674\" name=\"huge\"/><Scale id=\"58\" name=\"a\"/></KobaltoneZotune_Scales>",
          { { 65535, "huge" }, { 58, "a" } } },
        { "no id left: the lowest free one, the scale kept",
          "<KobaltoneZotune_Scales highest-id=\"65535\"><Scale id=\"58\" name=\"a\"/><Scale name=\"b\"/></KobaltoneZotune_Scales>",
          { { 58, "a" }, { 59, "b" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (writeScalesFile (c.content));
        reopen();

        std::vector<std::pair<int, juce::String>> listed;

        for (const auto& scale : KTUserScales::getInstance().getScales())
            listed.push_back ({ scale.id, scale.name });

        EXPECT_EQ (listed, c.expected);
    }
}

//==============================================================================
TEST_F (ManagerFixture, HostileScalesFilesLoadSafely)
{
    struct Case
    {
        const char* what;
        const char* content;
        std::vector<std::pair<int, Ints>> expected;   // ids only checked when > 0
    };

    const Case cases[] = {
        { "ids missing: counted from 58 in file order",
          "<KobaltoneZotune_Scales><Scale name=\"a\"><I>0</I></Scale><Scale name=\"b\"><I>2</I></Scale></KobaltoneZotune_Scales>",
          { { 58, { 0 } }, { 59, { 2 } } } },
        { "any root and child tags",
          "<whatever><x id=\"61\"><y>4</y><z> 9 </z><I>4</I></x></whatever>",
          { { 61, { 4, 9 } } } },
        { "classes outside 0..11 dropped",
          "<KobaltoneZotune_Scales><Scale id=\"58\"><I>-1</I><I>12</I><I>256</I><I>268</I><I>99999999999</I><I>5</I></Scale></KobaltoneZotune_Scales>",
          { { 58, { 5 } } } },
        { "a scale with no usable class is kept, empty",
          "<KobaltoneZotune_Scales><Scale id=\"70\" name=\"none\"><I>13</I></Scale><Scale id=\"71\"/></KobaltoneZotune_Scales>",
          { { 70, {} }, { 71, {} } } },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeScalesFile (c.content)) << c.what;
        manager->loadUserScalesFromStorage();
        EXPECT_EQ (userScales(), c.expected) << c.what;
    }
}

TEST_F (ManagerFixture, HostileScaleIdsAllStayReachable)
{
    ASSERT_TRUE (writeScalesFile (
        "<KobaltoneZotune_Scales>"
        "<Scale id=\"3\" name=\"factory id\"><I>1</I></Scale>"
        "<Scale id=\"60\" name=\"first\"><I>2</I></Scale>"
        "<Scale id=\"60\" name=\"duplicate\"><I>3</I></Scale>"
        "<Scale id=\"-7\" name=\"negative\"><I>4</I></Scale>"
        "<Scale id=\"99999999999\" name=\"huge\"><I>5</I></Scale>"
        "<Scale id=\"zz\" name=\"text\"><I>6</I></Scale>"
        "</KobaltoneZotune_Scales>"));

    manager->loadUserScalesFromStorage();
    const auto scales = KTUserScales::getInstance().getScales();
    ASSERT_EQ (scales.size(), 6u);

    std::set<int> ids;
    for (size_t i = 0; i < scales.size(); ++i)
    {
        EXPECT_GE (scales[i].id, KTGlobal::firstUserScaleId) << scales[i].name;
        EXPECT_EQ (scales[i].notes.toVector(), (Ints { (int) i + 1 })) << scales[i].name;
        ids.insert (scales[i].id);

        // Each one is chosen by its own id.
        auto& scale = manager->getRiff (0).getScale();
        scale.setType (scales[i].id, true);
        EXPECT_EQ (scale.getNotes(), scales[i].notes) << scales[i].name;
    }

    EXPECT_EQ (ids.size(), scales.size());
    EXPECT_EQ (scales[1].id, 60);
}

TEST_F (ManagerFixture, ARiffOnAnEmptyUserScaleNeverHangs)
{
    ASSERT_TRUE (writeScalesFile ("<KobaltoneZotune_Scales><Scale id=\"58\" name=\"empty\"/></KobaltoneZotune_Scales>"));
    manager->loadUserScalesFromStorage();

    auto& riff = manager->getRiff (0);
    riff.setStep (0, note (61));
    {
        const juce::ScopedLock lock (riff.getLock());
        riff.getScale().setType (58, true);
    }

    EXPECT_EQ (riff.getScale().nearestPitch (61), 61);
    riff.fitToScale();
    riff.setKey (5);
    riff.randomizeAll();
    EXPECT_LE (riff.getStep (0).pitch, 127);
}

TEST_F (ManagerFixture, UnreadableScalesFileLeavesTheListAlone)
{
    manager->saveUserScale ("Kept");
    const auto before = userScales();

    for (auto* content : { "this is not XML at all", "<KobaltoneZotune_Scales><Scale", "" })
    {
        ASSERT_TRUE (writeScalesFile (content));
        manager->loadUserScalesFromStorage();
        EXPECT_EQ (userScales(), before) << content;
    }

    scalesFile().deleteFile();
    manager->loadUserScalesFromStorage();
    EXPECT_EQ (userScales(), before);
}

TEST_F (ManagerFixture, HostileScalesDocumentsLeaveTheListAlone)
{
    manager->saveUserScale ("Kept");
    const auto before = userScales();

    // The framework's parser descends once per nesting level: a file nested this deep
    // would exhaust the stack of every instance that starts.
    juce::String deep ("<KobaltoneZotune_Scales><Scale id=\"60\"><I>");
    deep << juce::String::repeatedString ("<a>", 500000) << "1" << juce::String::repeatedString ("</a>", 500000)
         << "</I></Scale></KobaltoneZotune_Scales>";

    const juce::String documentType (
        "<!DOCTYPE s [<!ENTITY x \"3\">]>"
        "<KobaltoneZotune_Scales><Scale id=\"60\" name=\"&x;\"><I>1</I></Scale></KobaltoneZotune_Scales>");

    // A processing instruction followed by text among an element's children makes the
    // parser loop for ever: every instance that starts would hang.
    const juce::String instructionBeforeText (
        "<KobaltoneZotune_Scales><Scale id=\"60\" name=\"S\"><?edited by hand?> 1<I>1</I></Scale></KobaltoneZotune_Scales>");

    for (const auto& content : { deep, documentType, instructionBeforeText })
    {
        ASSERT_TRUE (writeScalesFile (content.toRawUTF8()));
        manager->loadUserScalesFromStorage();
        EXPECT_EQ (userScales(), before) << content.substring (0, 40);
    }
}

TEST_F (ManagerFixture, AUtf16ScalesFileIsReadAndKeptByTheNextSave)
{
    const juce::String content ("<KobaltoneZotune_Scales><Scale id=\"58\" name=\"Alpha\"><I>0</I><I>3</I></Scale></KobaltoneZotune_Scales>");

    for (auto bigEndian : { false, true })
    {
        KTUserScales::getInstance().clear();
        juce::MemoryOutputStream utf16;
        utf16.writeText (content, true, true, nullptr);   // little-endian, with a byte order mark

        juce::MemoryBlock bytes (utf16.getData(), utf16.getDataSize());

        if (bigEndian)
            for (size_t i = 0; i + 1 < bytes.getSize(); i += 2)
                std::swap (bytes[i], bytes[i + 1]);

        ASSERT_TRUE (scalesFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (scalesFile().replaceWithData (bytes.getData(), bytes.getSize()));

        manager->loadUserScalesFromStorage();
        EXPECT_EQ (userScales(), (std::vector<std::pair<int, Ints>> { { 58, { 0, 3 } } }));

        manager->saveUserScale ("Mine");

        const auto written = juce::parseXML (scalesFile());
        ASSERT_NE (written, nullptr);
        ASSERT_EQ (written->getNumChildElements(), 2);
        EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("name"), "Alpha");
        EXPECT_EQ (written->getChildElement (1)->getStringAttribute ("name"), "Mine");

        // It was read, so nothing needed keeping.
        EXPECT_FALSE (scalesFile().getSiblingFile ("scales.xml.bak").exists());
    }
}

TEST_F (ManagerFixture, AnUnreadableScalesFileIsBackedUpBeforeTheFirstWrite)
{
    const auto backup = scalesFile().getSiblingFile ("scales.xml.bak");
    const char badUtf8[] = "<KobaltoneZotune_Scales><Scale id=\"58\" name=\"\xc0\x80\"><I>0</I></Scale></KobaltoneZotune_Scales>";

    struct Case { const char* what; const char* content; const char* earlierBackup; };
    const Case cases[] = {
        { "not XML",                      "scales of mine, not XML", nullptr },
        { "not UTF-8",                    badUtf8,                   nullptr },
        { "beside an earlier backup",     "not XML either",          "an older backup" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KTUserScales::getInstance().clear();

        for (const auto& f : scalesFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "scales.xml*"))
            f.deleteFile();

        ASSERT_TRUE (scalesFile().getParentDirectory().createDirectory());

        if (c.earlierBackup != nullptr)
            backup.replaceWithText (c.earlierBackup);

        ASSERT_TRUE (scalesFile().replaceWithData (c.content, std::strlen (c.content)));
        manager->loadUserScalesFromStorage();
        manager->saveUserScale ("New");

        const auto written = juce::parseXML (scalesFile());
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getNumChildElements(), 1);

        auto copies = scalesFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "scales.xml*.bak");
        ASSERT_EQ (copies.size(), c.earlierBackup != nullptr ? 2 : 1);

        auto kept = false;

        for (const auto& f : copies)
        {
            juce::MemoryBlock copied;
            f.loadFileAsData (copied);
            kept = kept || copied == juce::MemoryBlock (c.content, std::strlen (c.content));
        }

        EXPECT_TRUE (kept);

        if (c.earlierBackup != nullptr)
        {
            EXPECT_EQ (backup.loadFileAsString(), c.earlierBackup);
        }

        // Later writes replace a readable file and need no further copy.
        manager->saveUserScale ("Newer");
        EXPECT_EQ (scalesFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "scales.xml*.bak").size(), copies.size());
    }

    for (const auto& f : scalesFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "scales.xml*"))
        f.deleteFile();
}

TEST_F (ManagerFixture, AScalesFileOfSixtyFiveThousandClashingIdsLoads)
{
    // The top id first, then scales that all ask for a factory id: each one needs a
    // fresh id from the gaps below the top. (Its speed is measured by a benchmark.)
    const int count = 65000;
    juce::MemoryOutputStream text;
    text << "<KobaltoneZotune_Scales><Scale id=\"65535\" name=\"Top\"><I>0</I></Scale>";

    for (int i = 1; i < count; ++i)
        text << "<Scale id=\"1\"><I>" << (i % 12) << "</I></Scale>";

    text << "</KobaltoneZotune_Scales>";
    ASSERT_TRUE (writeScalesFile (text.toString().toRawUTF8()));

    manager->loadUserScalesFromStorage();

    const auto scales = KTUserScales::getInstance().getScales();
    ASSERT_EQ ((int) scales.size(), count);
    EXPECT_EQ (scales.front().id, 65535);

    for (int i = 1; i < count; ++i)
        ASSERT_EQ (scales[(size_t) i].id, KTGlobal::firstUserScaleId + i - 1) << i;

    EXPECT_EQ (scales.back().notes.toVector(), (Ints { (count - 1) % 12 }));
}

TEST_F (ManagerFixture, ScalesFileWithAByteOrderMarkLoads)
{
    // Text editors on some systems start a UTF-8 file with a byte order mark.
    const char content[] = "\xef\xbb\xbf<KobaltoneZotune_Scales><Scale id=\"61\" name=\"Edited\"><I>0</I><I>5</I></Scale></KobaltoneZotune_Scales>";
    ASSERT_TRUE (scalesFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (scalesFile().replaceWithData (content, sizeof (content) - 1));
    manager->loadUserScalesFromStorage();

    EXPECT_EQ (userScales(), (std::vector<std::pair<int, Ints>> { { 61, { 0, 5 } } }));
}
