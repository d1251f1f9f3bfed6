#include "StateTestSupport.h"
#include "OtherCopy.h"
#include "ScopedFileModesHonoured.h"
#include "ScopedFileSizeLimit.h"
#include "SpecialFiles.h"
#include "KTFileWriter.h"
#include "KTMidiFileExporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>
#include <sys/stat.h>

using namespace zotune::test;
using namespace zotune::test::state;

// The program writes every file whole or not at all, keeps a file that is a link a
// link, clears away what killed saves left behind, and tells the user what it could
// not save or read.

namespace
{
    juce::File presetsFile()    { return storageFolder().getChildFile ("presets.xml"); }
    juce::File scalesFile()     { return storageFolder().getChildFile ("scales.xml"); }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    bool setMode (const juce::File& file, mode_t mode)
    {
        return ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0;
    }

    /** The names in the file's root element ("Preset", "Scale"), in its order. */
    juce::StringArray namesIn (const juce::File& file)
    {
        juce::StringArray names;

        if (auto document = juce::parseXML (file))
            for (auto* child : document->getChildIterator())
                names.add (child->getStringAttribute ("name"));

        return names;
    }

    /** The file a notice "Could not read <name>: it is kept as <path>" names. */
    juce::File keptCopyIn (const juce::String& notice)
    {
        auto path = notice.fromFirstOccurrenceOf ("it is kept as ", false, false);

        if (path.startsWith ("~/"))
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path.substring (2));

        return juce::File (path);
    }

    /** Every riff rolled over 64 steps: a preset of realistic size. */
    void fillRiffs (KTManager& manager)
    {
        for (int r = 0; r < KTGlobal::numRiffs; ++r)
        {
            manager.getRiff (r).setStepsCount (64);
            manager.getRiff (r).randomizeAll();
        }
    }

    class UserFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            removePresetFiles();
            scalesFile().deleteFile();
            KTUserScales::getInstance().clear();
            h = std::make_unique<Harness>();
        }

        void TearDown() override
        {
            h.reset();
            drainMessages();
            folderElsewhere().deleteRecursively();
        }

        KTManager& manager()    { return h->manager; }

        static juce::File folderElsewhere()
        {
            return storageFolder().getParentDirectory().getSiblingFile ("dotfiles");
        }

        const ScopedUserScales keptUserScales;
        std::unique_ptr<Harness> h;
    };
}

//==============================================================================
/** A short write (a nearly full disk, here a file-size limit) never replaces the user's
    file: the old bytes stay, no temporary file is left, and the failure comes back with
    the file's name and the reason. */
TEST_F (UserFiles, AShortWriteLeavesEveryKindOfFileAsItWasAndIsReturned)
{
    fillRiffs (manager());
    ASSERT_TRUE (manager().savePreset ("Kept").wasOk());
    ASSERT_TRUE (manager().saveUserScale ("Kept scale").wasOk());

    const auto exported = storageFolder().getSiblingFile ("Kept.kzp");
    const auto midiFile = storageFolder().getSiblingFile ("Riff.mid");
    const auto stateFile = storageFolder().getChildFile ("state.xml");
    ASSERT_TRUE (KTFileWriter::writeXml (*manager().createExportedPreset ("Kept"), exported).wasOk());
    ASSERT_TRUE (KTMidiFileExporter (manager()).writeTo (midiFile).wasOk());
    ASSERT_TRUE (KTFileWriter::writeXml (juce::XmlElement ("KobaltoneZotune_StandaloneState"), stateFile).wasOk());

    // Each new content is larger than the old file, and larger than the limit.
    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        manager().getRiff (r).setStep (0, KTStep { true, true, 60, 100, 80, 8 });

    juce::XmlElement largerState ("KobaltoneZotune_StandaloneState");
    largerState.setAttribute ("note", juce::String::repeatedString ("x", 4096));

    struct Case
    {
        const char* what;
        juce::File file;
        std::function<juce::Result()> save;
    };

    const Case cases[] = {
        { "presets.xml", presetsFile(), [this] { return manager().savePreset ("New"); } },
        { "a fast preset into presets.xml", presetsFile(), [this] { return manager().saveFastPreset (3); } },
        { "scales.xml", scalesFile(), [this]
          {
              for (int i = 0; i < 60; ++i)
                  if (auto r = manager().saveUserScale ("A scale with a long name " + juce::String (i)); r.failed())
                      return r;

              return juce::Result::ok();
          } },
        { "an exported preset", exported, [this, &exported]
          {
              auto larger = manager().createExportedPreset ("Kept");
              larger->setAttribute ("note", juce::String::repeatedString ("x", 4096));
              return KTFileWriter::writeXml (*larger, exported);
          } },
        { "a MIDI file", midiFile, [this, &midiFile]
          {
              manager().setAllMode (true);
              return KTMidiFileExporter (manager()).writeTo (midiFile);
          } },
        { "state.xml", stateFile, [&] { return KTFileWriter::writeXml (largerState, stateFile); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = bytesOf (c.file);
        const auto namesBefore = fileNamesIn (c.file.getParentDirectory());
        const auto presetsBefore = manager().getNumPresets();
        const auto scalesBefore = KTUserScales::getInstance().size();

        juce::Result result = juce::Result::ok();

        {
            const ScopedFileSizeLimit limit ((rlim_t) before.getSize() + 16);
            result = c.save();
        }

        ASSERT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "Could not save " + c.file.getFileName() + ": the file is larger than the system allows");
        EXPECT_EQ (bytesOf (c.file), before);
        EXPECT_EQ (fileNamesIn (c.file.getParentDirectory()), namesBefore);

        // What the program lists follows the file: nothing that was not saved.
        EXPECT_EQ (manager().getNumPresets(), presetsBefore);
        EXPECT_EQ (KTUserScales::getInstance().size(), scalesBefore);
        EXPECT_TRUE (manager().getFastPresetName (3).isEmpty());
    }

    manager().setAllMode (false);
    exported.deleteFile();
    midiFile.deleteFile();
}

TEST_F (UserFiles, AFileThatCannotBeWrittenAtAllTellsWhy)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* reason;
    };

    const auto target = storageFolder().getChildFile ("blocked").getChildFile ("file.xml");

    const Case cases[] = {
        { "a folder in its place", [&] { target.deleteRecursively(); target.createDirectory(); }, "a folder has that name" },
        { "a file in place of its folder", [&] { target.getParentDirectory().deleteRecursively();
                                                  target.getParentDirectory().create(); }, "a file stands where a folder should be" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        target.getParentDirectory().deleteRecursively();
        target.getParentDirectory().deleteFile();
        c.arrange();

        const auto result = KTFileWriter::writeXml (juce::XmlElement ("Any"), target);
        EXPECT_EQ (result.getErrorMessage(), juce::String ("Could not save file.xml: ") + c.reason);
    }

    target.getParentDirectory().deleteRecursively();
    target.getParentDirectory().deleteFile();
}

//==============================================================================
/** presets.xml and scales.xml kept as links into a folder of dotfiles stay links: a save
    replaces the file the link names, and leaves nothing beside either. */
TEST_F (UserFiles, ALinkedFileStaysALinkAndTheFileItNamesTakesTheSave)
{
    h.reset();
    folderElsewhere().createDirectory();
    const auto presetsTarget = folderElsewhere().getChildFile ("zotune-presets.xml");
    const auto scalesTarget = folderElsewhere().getChildFile ("zotune-scales.xml");

    // The presets file exists already; the scales file does not yet.
    ASSERT_TRUE (presetsTarget.replaceWithText ("<KobaltoneZotune_Presets/>"));
    removePresetFiles();
    ASSERT_TRUE (presetsTarget.createSymbolicLink (presetsFile(), true));
    ASSERT_TRUE (scalesTarget.createSymbolicLink (scalesFile(), true));

    h = std::make_unique<Harness>();
    ASSERT_TRUE (manager().savePreset ("Linked").wasOk());
    ASSERT_TRUE (manager().saveUserScale ("Linked scale").wasOk());

    EXPECT_TRUE (presetsFile().isSymbolicLink());
    EXPECT_TRUE (scalesFile().isSymbolicLink());
    EXPECT_TRUE (presetsTarget.loadFileAsString().contains ("name=\"Linked\""));
    EXPECT_TRUE (scalesTarget.loadFileAsString().contains ("name=\"Linked scale\""));
    EXPECT_EQ (fileNamesIn (folderElsewhere()), juce::StringArray ({ "zotune-presets.xml", "zotune-scales.xml" }));
}

/** A link to a presets file that does not exist yet is not replaced at start: the file
    it names is made. */
TEST_F (UserFiles, ALinkToAPresetsFileNotMadeYetStaysALink)
{
    h.reset();
    removePresetFiles();
    folderElsewhere().createDirectory();
    const auto target = folderElsewhere().getChildFile ("zotune-presets.xml");
    ASSERT_TRUE (target.createSymbolicLink (presetsFile(), true));

    h = std::make_unique<Harness>();

    EXPECT_TRUE (presetsFile().isSymbolicLink());
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_NE (juce::parseXML (target), nullptr);
}

//==============================================================================
/** What saves killed in the middle (a host that crashed, a power cut) left behind is
    cleared when a copy opens its storage folder, once no copy can still be writing it;
    the user's own files are never touched. */
TEST_F (UserFiles, TemporaryFilesOfKilledSavesAreClearedOnceTheyAreOld)
{
    h.reset();
    folderElsewhere().createDirectory();
    const auto linkedScales = folderElsewhere().getChildFile ("zotune-scales.xml");
    ASSERT_TRUE (linkedScales.replaceWithText ("<KobaltoneZotune_Scales/>"));
    scalesFile().deleteFile();
    ASSERT_TRUE (linkedScales.createSymbolicLink (scalesFile(), true));

    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (KTFileWriter::leftoverAgeMinutes + 1);
    const auto recent = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (30);

    struct Leftover
    {
        juce::File file;
        juce::Time written;
        bool removed;
    };

    const Leftover leftovers[] = {
        { storageFolder().getChildFile ("presets_temp1a2b3c4d.xml"), old, true },          // the framework's name
        { storageFolder().getChildFile ("presets_temp0123456789abcdef.xml"), old, true },  // ours
        { folderElsewhere().getChildFile ("zotune-scales_tempdeadbeef.xml"), old, true },  // beside a link's file
        { storageFolder().getChildFile ("presets_tempfeed.xml"), recent, false },          // may still be written
        { storageFolder().getChildFile ("presets_temp-mine.xml"), old, false },            // not a temporary file
        { storageFolder().getChildFile ("presets.xml.bak"), old, false },
        { storageFolder().getChildFile ("notes.txt"), old, false },
    };

    for (const auto& l : leftovers)
    {
        ASSERT_TRUE (l.file.replaceWithText ("<Half"));
        ASSERT_TRUE (l.file.setLastModificationTime (l.written));
    }

    h = std::make_unique<Harness>();

    for (const auto& l : leftovers)
        EXPECT_EQ (l.file.exists(), ! l.removed) << l.file.getFileName();

    for (const auto& l : leftovers)
        l.file.deleteFile();
}

//==============================================================================
/** An unreadable presets.xml or scales.xml is told once, with where it is kept (below
    the home folder as "~", as the user knows the path). */
TEST_F (UserFiles, AnUnreadableFileIsToldOnceWithWhereItIsKept)
{
    h.reset();
    removePresetFiles();
    ASSERT_TRUE (presetsFile().replaceWithText ("<KobaltoneZotune_Presets><Preset"));
    ASSERT_TRUE (scalesFile().replaceWithText ("not xml"));

    const ScopedEnvironmentVariable home ("HOME", storageFolder().getParentDirectory().getParentDirectory().getFullPathName());
    h = std::make_unique<Harness>();

    EXPECT_EQ (manager().takePresetsFileNotice(), "Could not read presets.xml: it is kept as ~/Kobaltone/Zotune/presets.xml.bak");
    EXPECT_EQ (manager().takeScalesFileNotice(), "Could not read scales.xml: it is kept as ~/Kobaltone/Zotune/scales.xml.bak");
    EXPECT_EQ (storageFolder().getChildFile ("presets.xml.bak").loadFileAsString(), "<KobaltoneZotune_Presets><Preset");

    // Once: neither a second look nor another instance of the process tells it again.
    EXPECT_TRUE (manager().takePresetsFileNotice().isEmpty());
    Harness other;
    EXPECT_TRUE (other.manager.takePresetsFileNotice().isEmpty());
    EXPECT_TRUE (other.manager.takeScalesFileNotice().isEmpty());
}

/** Each damaged version of presets.xml or scales.xml is copied aside once, whichever of
    the copies' names ("<name>.bak", "<name>(2).bak", ...) keeps it, however often it is
    opened; the user's own "<name>.bak" stays as it is, and the notice names the copy. */
TEST_F (UserFiles, EachDamagedVersionIsCopiedAsideOnce)
{
    const juce::String versions[] = { "<KobaltoneZotune_Presets><Preset", "not XML at all", "</>" };

    struct Case
    {
        juce::File file;
        std::function<juce::String (KTManager&)> takeNotice;
    };

    const Case cases[] = {
        { presetsFile(), [] (KTManager& m) { return m.takePresetsFileNotice(); } },
        { scalesFile(), [] (KTManager& m) { return m.takeScalesFileNotice(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        h.reset();
        const auto usersBackup = c.file.getSiblingFile (c.file.getFileName() + ".bak");
        ASSERT_TRUE (usersBackup.replaceWithText ("the user's own backup"));

        for (const auto& version : versions)
        {
            ASSERT_TRUE (c.file.replaceWithText (version));

            for (int start = 1; start <= 2; ++start)
            {
                SCOPED_TRACE (version + ", start " + juce::String (start));
                KTUserScales::getInstance().clear();
                h = std::make_unique<Harness>();
                const auto notice = c.takeNotice (manager());
                EXPECT_EQ (keptCopyIn (notice).loadFileAsString(), version) << notice;
                h.reset();
            }
        }

        juce::StringArray kept;

        for (const auto& copy : storageFolder().findChildFiles (juce::File::findFiles, false, c.file.getFileName() + "*.bak"))
            kept.add (copy.loadFileAsString());

        kept.sort (false);
        EXPECT_EQ (kept.joinIntoString (" | "),
                   juce::String ("</> | <KobaltoneZotune_Presets><Preset | not XML at all | the user's own backup"));
    }
}

//==============================================================================
/** A presets.xml or scales.xml that the program may not read (of mode 000, or another
    user's) is not a damaged file: it holds the user's presets all the same. Nothing is
    copied aside from it and it is never replaced; every save fails and says why, as the
    notice does, at every start, until the user mends it: then the next save reads it
    first and keeps what it held. */
TEST_F (UserFiles, AFileThatCannotBeReadIsNeitherCopiedAsideNorReplaced)
{
    fillRiffs (manager());
    ASSERT_TRUE (manager().savePreset ("P1").wasOk());
    ASSERT_TRUE (manager().savePreset ("P2").wasOk());
    ASSERT_TRUE (manager().saveUserScale ("S1").wasOk());
    h.reset();
    KTUserScales::getInstance().clear();        // as in a process that starts

    const auto presetsBefore = bytesOf (presetsFile());
    const auto scalesBefore = bytesOf (scalesFile());
    const auto namesBefore = fileNamesIn (storageFolder());
    const juce::String presetsDenied ("Could not read presets.xml: permission denied");
    const juce::String scalesDenied ("Could not read scales.xml: permission denied");
    ASSERT_TRUE (setMode (presetsFile(), 0));
    ASSERT_TRUE (setMode (scalesFile(), 0));

    {
        // Root reads a file of mode 000: this thread, where the manager reads, may not.
        const ScopedFileModesHonoured asAnyUser;
        ASSERT_TRUE (asAnyUser.isInForce());

        for (int start = 1; start <= 2; ++start)
        {
            SCOPED_TRACE ("start " + std::to_string (start));
            h = std::make_unique<Harness>();

            EXPECT_EQ (manager().takePresetsFileNotice(), presetsDenied);
            EXPECT_EQ (manager().takeScalesFileNotice(), scalesDenied);
            EXPECT_EQ (manager().savePreset ("X").getErrorMessage(), presetsDenied);
            EXPECT_EQ (manager().saveFastPreset (0).getErrorMessage(), presetsDenied);
            EXPECT_EQ (manager().saveUserScale ("Y").getErrorMessage(), scalesDenied);
            EXPECT_EQ (fileNamesIn (storageFolder()), namesBefore);

            // Nothing that was not saved is listed.
            EXPECT_EQ (manager().getNumPresets(), 0);
            EXPECT_EQ (KTUserScales::getInstance().size(), 0u);
            h.reset();
        }

        h = std::make_unique<Harness>();
    }

    // The user mends it while a copy runs: nothing was written meanwhile.
    ASSERT_TRUE (setMode (presetsFile(), 0644));
    ASSERT_TRUE (setMode (scalesFile(), 0644));
    EXPECT_EQ (bytesOf (presetsFile()), presetsBefore);
    EXPECT_EQ (bytesOf (scalesFile()), scalesBefore);

    {
        const ScopedFileModesHonoured asAnyUser;
        EXPECT_TRUE (manager().savePreset ("X").wasOk());
        EXPECT_TRUE (manager().saveUserScale ("Y").wasOk());
    }

    EXPECT_EQ (namesIn (presetsFile()).joinIntoString (", "), juce::String ("P1, P2, X"));
    EXPECT_EQ (namesIn (scalesFile()).joinIntoString (", "), juce::String ("S1, Y"));
    EXPECT_EQ (fileNamesIn (storageFolder()), namesBefore);
}

//==============================================================================
/** A presets.xml or scales.xml that is a named pipe, or leads to one or to a device (left
    by a tool, or a link made by mistake), is refused at once: a copy that opens the folder
    is not held up (a pipe's open would wait for a writer, with the folder's lock held
    meanwhile, and /dev/zero would be read until memory runs out); it tells the user and
    fails every save, saying why; nothing is copied aside, and the pipe or the device node
    stays as it is. The copy runs in a process of its own, which fails the test when it
    hangs or takes memory without end; this copy saves the folder's other file meanwhile. */
TEST_F (UserFiles, AUserFileThatIsNoRegularFileIsRefusedAtOnceToldAndKept)
{
    struct Case
    {
        const char* fileName;
        const char* noticeName;                                 // as print-notices names the file's notice
        juce::StringArray otherCopy;                            // saves this file, then lists it
        std::function<juce::Result (KTManager&)> saveOther;     // this copy's save of the folder's other file
    };

    const auto saves = 20;

    const Case cases[] = {
        { "presets.xml", "presets", { "save-presets", "Other ", juce::String (saves), "print-presets" },
          [] (KTManager& m) { return m.saveUserScalesToStorage(); } },
        { "scales.xml", "scales", { "add-scales", "Other ", juce::String (saves), "print-scales" },
          [] (KTManager& m) { return m.savePresetsToStorage(); } },
    };

    for (const auto& c : cases)
    {
        for (const auto& special : specialFiles())
        {
            SCOPED_TRACE (juce::String (c.fileName) + " as " + special.what);
            const auto file = storageFolder().getChildFile (c.fileName);

            if (const auto failure = placeSpecialFile (special, file, folderElsewhere()); ! failure.empty())
            {
                std::cout << "[  SKIPPED ] " << c.fileName << " as " << special.what << ": " << failure << std::endl;
                continue;
            }

            ASSERT_TRUE (c.saveOther (manager()).wasOk());
            const auto standing = describeWhatStandsAt (file);
            const auto namesBefore = fileNamesIn (storageFolder());

            juce::StringArray commands { "failures-to-output", "print-notices" };
            commands.addArray (c.otherCopy);
            OtherCopy copy (commands);

            // Waited for on a thread of its own, while this copy's saves go on.
            std::atomic<bool> ended { false };
            juce::String output;
            std::thread waiting ([&] { output = copy.finish (std::chrono::seconds (30), (juce::int64) 1 << 30); ended = true; });
            auto result = juce::Result::ok();

            while (! ended && result.wasOk())
            {
                result = c.saveOther (manager());
                juce::Thread::sleep (2);
            }

            waiting.join();
            EXPECT_TRUE (result.wasOk()) << "this copy's save: " << result.getErrorMessage();

            // Told, and every save fails saying why; nothing was saved, so nothing is listed.
            const auto told = "Could not read " + juce::String (c.fileName) + ": " + special.reason;
            juce::StringArray expected { c.noticeName + juce::String (": ") + told };

            for (int i = 0; i < saves; ++i)
                expected.add ("failed: " + told);

            EXPECT_EQ (OtherCopy::lines (output).joinIntoString ("\n"), expected.joinIntoString ("\n"));
            EXPECT_EQ (describeWhatStandsAt (file), standing);
            EXPECT_EQ (fileNamesIn (storageFolder()).joinIntoString (", "), namesBefore.joinIntoString (", "));

            file.deleteFile();

            // A copy that hung cost its deadline already: the other cases would each cost it again.
            if (HasFailure())
                return;
        }
    }
}

/** An imported preset file that is a named pipe or leads to one or to a device is refused
    at once and told, and the other files of the same choice are imported; the pipe or the
    node stays as it is. Imported by a copy in a process of its own, as above. */
TEST_F (UserFiles, AnImportedFileThatIsNoRegularFileIsRefusedAtOnceAndTold)
{
    ASSERT_TRUE (manager().savePreset ("Good").wasOk());
    const auto good = folderElsewhere().getChildFile ("Good.kzp");
    ASSERT_TRUE (folderElsewhere().createDirectory());
    ASSERT_TRUE (KTFileWriter::writeXml (*manager().createExportedPreset ("Good"), good).wasOk());

    for (const auto& special : specialFiles())
    {
        SCOPED_TRACE (special.what);
        ASSERT_TRUE (manager().removePreset ("Good").wasOk());
        const auto chosen = folderElsewhere().getChildFile ("Groove.kzp");

        if (const auto failure = placeSpecialFile (special, chosen, folderElsewhere().getChildFile ("devices")); ! failure.empty())
        {
            std::cout << "[  SKIPPED ] " << special.what << ": " << failure << std::endl;
            continue;
        }

        const auto standing = describeWhatStandsAt (chosen);
        OtherCopy copy ({ "failures-to-output", "import", "2", chosen.getFullPathName(), good.getFullPathName(), "print-presets" });
        const auto output = copy.finish (std::chrono::seconds (30), (juce::int64) 1 << 30);

        EXPECT_EQ (OtherCopy::lines (output).joinIntoString ("\n"),
                   "failed: Could not import Groove.kzp: " + juce::String (special.reason) + "\nGood");
        EXPECT_EQ (describeWhatStandsAt (chosen), standing);
        chosen.deleteFile();

        // A copy that hung cost its deadline already: the other cases would each cost it again.
        if (HasFailure())
            return;
    }
}

/** A file the user chose to export to (a preset file, a MIDI file) that is a named pipe,
    or leads to one or to a device, is not replaced by a file: the export fails at once
    and says why, and nothing is left beside it. */
TEST_F (UserFiles, AnExportToSomethingThatIsNoRegularFileIsRefusedAndTold)
{
    fillRiffs (manager());
    ASSERT_TRUE (manager().savePreset ("Out").wasOk());
    manager().setAllMode (true);

    struct Writer
    {
        const char* what;
        std::function<juce::Result (const juce::File&)> write;
    };

    const Writer writers[] = {
        { "an exported preset", [this] (const juce::File& f) { return KTFileWriter::writeXml (*manager().createExportedPreset ("Out"), f); } },
        { "a MIDI file", [this] (const juce::File& f) { return KTMidiFileExporter (manager()).writeTo (f); } },
    };

    const auto folder = folderElsewhere().getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& writer : writers)
    {
        for (const auto& special : specialFiles())
        {
            SCOPED_TRACE (juce::String (writer.what) + " to " + special.what);
            const auto chosen = folder.getChildFile ("Chosen");

            if (const auto failure = placeSpecialFile (special, chosen, folderElsewhere().getChildFile ("devices")); ! failure.empty())
            {
                std::cout << "[  SKIPPED ] " << writer.what << " to " << special.what << ": " << failure << std::endl;
                continue;
            }

            const auto standing = describeWhatStandsAt (chosen);
            const auto result = writer.write (chosen);

            EXPECT_EQ (result.getErrorMessage(), "Could not save Chosen: " + juce::String (special.reason));
            EXPECT_EQ (describeWhatStandsAt (chosen), standing);
            EXPECT_EQ (fileNamesIn (folder).joinIntoString (", "), juce::String ("Chosen"));
            chosen.deleteFile();
        }
    }

    manager().setAllMode (false);
}

//==============================================================================
/** The configuration folder named in the environment is read as the system writes it,
    in UTF-8: a folder beyond ASCII is that very folder, where the collection already
    there is read and every save goes. */
TEST_F (UserFiles, AConfigurationFolderBeyondAsciiIsTheOneNamed)
{
    ASSERT_TRUE (manager().savePreset ("Already There").wasOk());
    ASSERT_TRUE (manager().saveUserScale ("Scale Already There").wasOk());
    h.reset();
    KTUserScales::getInstance().clear();        // as in a process that starts

    // ".../my config ü/日本 語 é"
    const auto testFolder = storageFolder().getParentDirectory().getParentDirectory();
    const auto configHome = testFolder.getChildFile (juce::CharPointer_UTF8 ("my config \xc3\xbc"))
                                      .getChildFile (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e \xc3\xa9"));
    const auto folder = configHome.getChildFile ("Kobaltone").getChildFile ("Zotune");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (presetsFile().copyFileTo (folder.getChildFile ("presets.xml")));
    ASSERT_TRUE (scalesFile().copyFileTo (folder.getChildFile ("scales.xml")));

    {
        const ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", configHome.getFullPathName());
        h = std::make_unique<Harness>();

        EXPECT_EQ (manager().getStorageFolder().getFullPathName(), folder.getFullPathName());
        EXPECT_EQ (presetsOf (manager()).joinIntoString (", "), juce::String ("Already There"));
        ASSERT_EQ (KTUserScales::getInstance().size(), 1u);
        EXPECT_EQ (KTUserScales::getInstance().getScales().front().name, "Scale Already There");

        EXPECT_TRUE (manager().savePreset ("Saved Here").wasOk());
        EXPECT_TRUE (manager().saveUserScale ("Scale Saved Here").wasOk());
        h.reset();
    }

    EXPECT_EQ (namesIn (folder.getChildFile ("presets.xml")).joinIntoString (", "), juce::String ("Already There, Saved Here"));
    EXPECT_EQ (namesIn (folder.getChildFile ("scales.xml")).joinIntoString (", "),
               juce::String ("Scale Already There, Scale Saved Here"));

    // No folder of another spelling was made beside it.
    EXPECT_EQ (fileNamesIn (testFolder).joinIntoString (", "), "Kobaltone, " + configHome.getParentDirectory().getFileName());
    EXPECT_EQ (fileNamesIn (configHome.getParentDirectory()).joinIntoString (", "), configHome.getFileName());
}
