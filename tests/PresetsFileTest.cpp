#include "StateTestSupport.h"
#include "OtherCopy.h"
#include "ExpatReading.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zotune::test;
using namespace zotune::test::state;

// "presets.xml" as the program reads and writes it: each preset is kept as the text the
// file holds for it, a large collection is read without building its presets' elements,
// and what other copies saved can be read off the message thread.

namespace
{
    juce::File presetsFile()    { return storageFolder().getChildFile ("presets.xml"); }

    void writePresetsFile (const juce::String& text)
    {
        ASSERT_TRUE (storageFolder().createDirectory());
        ASSERT_TRUE (presetsFile().replaceWithText (text));
    }


    /** The file as the framework writes the tree it parses from it. */
    juce::String asTheFrameworkWritesIt (const juce::File& file)
    {
        const auto tree = juce::parseXML (file);
        return tree != nullptr ? KTXml::toText (*tree) : juce::String();
    }

    class PresetsFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            removePresetFiles();
        }

        void TearDown() override
        {
            drainMessages();
            removePresetFiles();
        }
    };
}

//==============================================================================
/** A presets file edited by hand is read as any XML reader reads it; one that is not a
    well-formed document is not read (and so never replaced without its copy aside). */
TEST_F (PresetsFile, AHandEditedFileIsReadWhenItIsWellFormed)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* presets;        // "|"-separated; nullptr: not read
    };

    const Case cases[] = {
        { "on one line",                    "<R><Preset name=\"A\"/><Preset name=\"B\"></Preset></R>", "A|B" },
        { "with comments, a declaration and a processing instruction around",
          "<?xml version=\"1.0\"?><!-- mine --><?x y?>\n<R>\n\t<!-- first --><Preset name=\"A\"/>\n</R>\n<!-- end -->", "A" },
        { "with names holding references",  "<R><Preset name=\"Bass &amp; Lead &#233;\"/><Preset name=\"&LT;&#x1F3B9;&gt;\"/></R>",
          "Bass & Lead \xc3\xa9|<\xf0\x9f\x8e\xb9>" },
        { "with a '>' and the other quote in a value", "<R><Preset name='a>b \"c\"' x=\"1\"/></R>", "a>b \"c\"" },
        { "with CDATA and text inside a preset", "<R><Preset name=\"A\"><![CDATA[</R>]]>text</Preset></R>", "A" },
        { "with a child of another tag",    "<R><Other name=\"O\"/><Preset name=\"A\"/></R>", "O|A" },
        { "with a comment after the root",  "<R><Preset name=\"A\"/></R>\r\n<!-- end -->\r\n", "A" },
        { "a second root after the first",  "<R><Preset name=\"A\"/></R><R2/>", nullptr },
        { "with no presets",                "<R f-0=\"\"/>", "" },
        { "an end tag that closes another element", "<R><Preset name=\"A\"></Sequencer0></R>", nullptr },
        { "an element left open",           "<R><Preset name=\"A\">", nullptr },
        { "text before the root",           "presets <R/>", nullptr },
        { "an attribute without quotes",    "<R><Preset name=A/></R>", nullptr },
        { "an unknown reference",           "<R><Preset name=\"&bogus;\"/></R>", nullptr },
        { "a document type",                "<!DOCTYPE R [<!ENTITY e \"x\">]><R/>", nullptr },
        { "a processing instruction inside a preset", "<R><Preset name=\"A\"><?x y?>text</Preset></R>", nullptr },
        { "nothing",                        "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removePresetFiles();
        writePresetsFile (juce::String::fromUTF8 (c.text));

        Harness copy;

        if (c.presets == nullptr)
        {
            EXPECT_EQ (copy.manager.getNumPresets(), 0);
            EXPECT_TRUE (copy.manager.takePresetsFileNotice().startsWith ("Could not read presets.xml"));
        }
        else
        {
            EXPECT_EQ (presetsOf (copy.manager).joinIntoString ("|"), juce::String::fromUTF8 (c.presets));
            EXPECT_TRUE (copy.manager.takePresetsFileNotice().isEmpty());
        }
    }
}

/** A save writes the file as the framework writes the whole tree, byte for byte, and each
    preset it did not change keeps the text the file held for it. */
TEST_F (PresetsFile, ASaveWritesWhatTheFrameworkWritesAndKeepsTheOtherPresetsAsTheyWere)
{
    {
        Harness copy;
        copy.manager.getRiff (0).randomizeAll();
        ASSERT_TRUE (copy.manager.savePreset ("B").wasOk());
        ASSERT_TRUE (copy.manager.savePreset ("D \"quoted\" & <marked>").wasOk());
        ASSERT_TRUE (copy.manager.setAssignedFastPresetForPreset (0, 3).wasOk());
    }

    EXPECT_EQ (presetsFile().loadFileAsString(), asTheFrameworkWritesIt (presetsFile()));

    // A preset written by hand on one line, in the middle of the file.
    const juce::String handWritten ("<Preset name=\"C\" allMode=\"0\"><Sequencer0 steps-count=\"7\"/></Preset>");
    auto text = presetsFile().loadFileAsString();
    const auto at = text.indexOf ("<Preset name=\"D");
    writePresetsFile (text.substring (0, at) + handWritten + "\r\n  " + text.substring (at));

    Harness copy;
    ASSERT_EQ (presetsOf (copy.manager).joinIntoString ("|"), "B|C|D \"quoted\" & <marked>");
    copy.manager.getRiff (1).randomizeAll();
    ASSERT_TRUE (copy.manager.savePreset ("A").wasOk());
    ASSERT_TRUE (copy.manager.savePreset ("B").wasOk());

    const auto saved = presetsFile().loadFileAsString();
    EXPECT_TRUE (saved.contains ("\r\n  " + handWritten + "\r\n  <Preset name=\"D")) << saved;
    EXPECT_EQ (presetsOf (copy.manager).joinIntoString ("|"), "A|B|C|D \"quoted\" & <marked>");

    // The hand-written preset loads as written.
    copy.manager.loadPreset ("C");
    EXPECT_EQ (copy.manager.getRiff (0).getStepsCount(), 7);

    // Every other preset stands as the framework writes it.
    auto tree = juce::parseXML (presetsFile());
    ASSERT_NE (tree, nullptr);
    tree->removeChildElement (tree->getChildByAttribute ("name", "C"), true);
    EXPECT_EQ (saved.replace ("\r\n  " + handWritten, {}), KTXml::toText (*tree));
}

/** Two collections merged by running their files together: the file is not read in part
    (the second collection would be lost at the next save) but kept aside whole, and the
    user is told. */
TEST_F (PresetsFile, TwoCollectionsRunTogetherAreKeptAsideWholeAndTold)
{
    const auto collectionOf = [] (std::initializer_list<const char*> names)
    {
        removePresetFiles();
        {
            Harness copy;

            for (auto* name : names)
            {
                copy.manager.getRiff (0).randomizeAll();
                EXPECT_TRUE (copy.manager.savePreset (name).wasOk());
            }
        }

        juce::MemoryBlock bytes;
        presetsFile().loadFileAsData (bytes);
        removePresetFiles();
        return bytes;
    };

    // cat mine.xml theirs.xml > presets.xml
    auto merged = collectionOf ({ "A", "B", "C" });
    const auto theirs = collectionOf ({ "D", "E" });
    merged.append (theirs.getData(), theirs.getSize());
    ASSERT_TRUE (storageFolder().createDirectory());
    ASSERT_TRUE (presetsFile().replaceWithData (merged.getData(), merged.getSize()));

    Harness copy;
    EXPECT_EQ (copy.manager.getNumPresets(), 0);
    const auto notice = copy.manager.takePresetsFileNotice();
    EXPECT_TRUE (notice.startsWith ("Could not read presets.xml: it is kept as ")) << notice;

    const auto kept = storageFolder().getChildFile ("presets.xml.bak");
    juce::MemoryBlock keptBytes;
    ASSERT_TRUE (kept.loadFileAsData (keptBytes));
    EXPECT_EQ (keptBytes, merged);
    EXPECT_TRUE (keptBytes.toString().contains ("name=\"E\""));

    // The next save keeps the copy aside as it is.
    ASSERT_TRUE (copy.manager.savePreset ("X").wasOk());
    EXPECT_EQ (presetsOf (copy.manager).joinIntoString ("|"), "X");
    keptBytes.reset();
    ASSERT_TRUE (kept.loadFileAsData (keptBytes));
    EXPECT_EQ (keptBytes, merged);
}

/** Elements and attributes that another tool or a hand edit added to a preset, under
    names beyond ASCII, are read, and kept by every later save. */
TEST_F (PresetsFile, NamesBeyondAsciiInsideAPresetAreReadAndKept)
{
    {
        Harness copy;
        ASSERT_TRUE (copy.manager.savePreset ("Mine").wasOk());
    }

    auto text = presetsFile().loadFileAsString();
    text = text.replace ("<Preset name=\"Mine\"", juce::String::fromUTF8 ("<Preset couleur-\xc3\xa9=\"bleu\" name=\"Mine\""))
               .replace ("<Sequencer0 ", juce::String::fromUTF8 ("<Notiz-\xc3\xa9>x</Notiz-\xc3\xa9><Sequencer0 "));
    writePresetsFile (text);

    Harness copy;
    EXPECT_TRUE (copy.manager.takePresetsFileNotice().isEmpty());
    ASSERT_EQ (presetsOf (copy.manager).joinIntoString ("|"), "Mine");
    ASSERT_TRUE (copy.manager.savePreset ("Other").wasOk());

    const auto saved = presetsFile().loadFileAsString();
    EXPECT_TRUE (saved.contains (juce::String::fromUTF8 ("couleur-\xc3\xa9=\"bleu\""))) << saved;
    EXPECT_TRUE (saved.contains (juce::String::fromUTF8 ("<Notiz-\xc3\xa9>x</Notiz-\xc3\xa9>"))) << saved;
    EXPECT_EQ (ExpatReading::of (presetsFile()).childNames.joinIntoString ("|"), "Mine|Other");

    // Overwritten, the preset keeps what it held.
    ASSERT_TRUE (copy.manager.savePreset ("Mine").wasOk());
    EXPECT_TRUE (presetsFile().loadFileAsString().contains (juce::String::fromUTF8 ("couleur-\xc3\xa9=\"bleu\"")));
}

/** A presets file that another tool wrote in ISO-8859-1, with its declaration, is read
    with its names as the user wrote them, and saved again in the program's format. */
TEST_F (PresetsFile, AFileReEncodedToIso88591IsReadAsTheUserWroteIt)
{
    {
        Harness copy;
        ASSERT_TRUE (copy.manager.savePreset (juce::String::fromUTF8 ("Caf\xc3\xa9")).wasOk());
        ASSERT_TRUE (copy.manager.savePreset (juce::String::fromUTF8 ("\xc3\x86r\xc3\xb8 \xe9\x9f\xb3")).wasOk());
        ASSERT_TRUE (copy.manager.setAssignedFastPresetForPreset (0, 2).wasOk());
    }

    // As xmllint --encode ISO-8859-1 writes it: the characters of Latin-1 as single
    // bytes, the others as references.
    auto text = presetsFile().loadFileAsString()
                    .replace ("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"")
                    .replace ("&#233;", juce::String::charToString (0xe9))
                    .replace ("&#198;", juce::String::charToString (0xc6))
                    .replace ("&#248;", juce::String::charToString (0xf8));
    juce::MemoryOutputStream latin1;

    for (auto c : text)
        latin1.writeByte ((char) (juce::uint8) c);

    ASSERT_TRUE (presetsFile().replaceWithData (latin1.getData(), latin1.getDataSize()));
    ASSERT_TRUE (ExpatReading::of (presetsFile()).wellFormed);

    Harness copy;
    EXPECT_TRUE (copy.manager.takePresetsFileNotice().isEmpty());
    EXPECT_EQ (presetsOf (copy.manager).joinIntoString ("|"),
               juce::String::fromUTF8 ("Caf\xc3\xa9|\xc3\x86r\xc3\xb8 \xe9\x9f\xb3"));
    EXPECT_EQ (copy.manager.getFastPresetName (2), juce::String::fromUTF8 ("Caf\xc3\xa9"));

    ASSERT_TRUE (copy.manager.savePreset ("New").wasOk());
    const auto reading = ExpatReading::of (presetsFile());
    EXPECT_TRUE (reading.wellFormed) << reading.error;
    EXPECT_EQ (reading.childNames.joinIntoString ("|"), juce::String::fromUTF8 ("Caf\xc3\xa9|New|\xc3\x86r\xc3\xb8 \xe9\x9f\xb3"));
    EXPECT_TRUE (presetsFile().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

//==============================================================================
/** What another copy saved, read in the background, comes in by a later message, as a
    whole, and the editor's listeners hear of it. */
TEST_F (PresetsFile, ABackgroundReadIsTakenInByALaterMessage)
{
    PresetsUpdatesHeard heard;

    Harness copy;
    copy.manager.addListener (&heard);
    drainMessages();

    OtherCopy::run ({ "save-preset", "Theirs", "assign", "Theirs", "2" });

    copy.manager.refreshFromStorageInBackground();
    EXPECT_EQ (copy.manager.getNumPresets(), 0);

    EXPECT_TRUE (pumpUntil ([&copy] { return copy.manager.getNumPresets() == 1; }));
    EXPECT_EQ (copy.manager.getFastPresetName (2), "Theirs");
    drainMessages();
    EXPECT_EQ (heard.updates, 1);

    // The slot's preset is ready for the audio thread's fast-preset command.
    {
        const juce::ScopedLock sl (copy.manager.getCallbackLock());
        copy.manager.loadFastPreset (2);
    }

    EXPECT_EQ (copy.manager.getLoadedPreset(), "Theirs");
    copy.manager.removeListener (&heard);
}

/** A save of this copy made while a background read is under way is never undone when
    the read comes in: the read holds an older version of the file. */
TEST_F (PresetsFile, ABackgroundReadNeverUndoesASaveMadeMeanwhile)
{
    Harness copy;
    OtherCopy::run ({ "save-preset", "Theirs" });

    copy.manager.refreshFromStorageInBackground();
    ASSERT_TRUE (copy.manager.savePreset ("Mine").wasOk());

    for (int i = 0; i < 20; ++i)
        drainMessages();

    EXPECT_EQ (presetsOf (copy.manager).joinIntoString ("|"), "Mine|Theirs");
    EXPECT_EQ (juce::parseXML (presetsFile())->getNumChildElements(), 2);
}

/** A file found unreadable by a background read is handled as one read at once: copied
    aside and told once, and the presets listed are none. */
TEST_F (PresetsFile, AnUnreadableFileFoundInTheBackgroundIsCopiedAsideAndTold)
{
    Harness copy;
    ASSERT_TRUE (copy.manager.savePreset ("Mine").wasOk());
    writePresetsFile ("<KobaltoneZotune_Presets><Preset name=\"broken\"");

    copy.manager.refreshFromStorageInBackground();
    EXPECT_TRUE (pumpUntil ([&copy] { return copy.manager.getNumPresets() == 0; }));

    EXPECT_EQ (storageFolder().getChildFile ("presets.xml.bak").loadFileAsString(),
               "<KobaltoneZotune_Presets><Preset name=\"broken\"");
    EXPECT_TRUE (copy.manager.takePresetsFileNotice().startsWith ("Could not read presets.xml"));
    EXPECT_TRUE (copy.manager.takePresetsFileNotice().isEmpty());
}

/** The last instance may go while its store reads the file in the background: the read
    ends before the store does, and its message finds nothing to hand over to. */
TEST_F (PresetsFile, AnInstanceRemovedDuringABackgroundReadLeavesNothingRunning)
{
    OtherCopy::run ({ "save-presets", "Theirs ", "20" });

    for (int i = 0; i < 5; ++i)
    {
        auto copy = std::make_unique<Harness>();
        writePresetsFile (presetsFile().loadFileAsString() + " ");    // a version it has not read
        copy->manager.refreshFromStorageInBackground();
        copy.reset();
        drainMessages();
    }

    Harness copy;
    EXPECT_EQ (copy.manager.getNumPresets(), 20);
}
