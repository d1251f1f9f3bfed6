#include "StateTestSupport.h"
#include "ExpatReading.h"
#include "KTFileWriter.h"

#include <gtest/gtest.h>

using namespace zotune::test;
using namespace zotune::test::state;

// What the program writes, every XML tool reads: XML 1.0 has no way to write most control
// characters, U+FFFE, U+FFFF or a lone surrogate, not even as a reference, so none of
// them reaches a name or any other text in a file. Each file is read back by expat, an
// XML reader of its own.

namespace
{
    juce::File presetsFile()    { return storageFolder().getChildFile ("presets.xml"); }
    juce::File scalesFile()     { return storageFolder().getChildFile ("scales.xml"); }

    juce::String withCharacter (const char* before, juce::juce_wchar c, const char* after)
    {
        return juce::String (before) + juce::String::charToString (c) + after;
    }

    /** Text pasted with characters that XML 1.0 cannot hold around and inside a word. */
    const juce::juce_wchar forbidden[] = { 0x01, 0x08, 0x0b, 0x0c, 0x1b, 0x1f, 0xfffe, 0xffff, 0xd800, 0xdfff };

    void expectReadByExpat (const juce::File& file, const juce::String& names)
    {
        const auto reading = ExpatReading::of (file);
        EXPECT_TRUE (reading.wellFormed) << file.getFileName() << ": " << reading.error << "\n" << file.loadFileAsString();

        if (names.isNotEmpty())
        {
            EXPECT_EQ (reading.childNames.joinIntoString ("|"), names) << file.getFileName();
        }
    }

    class WrittenXml : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            removePresetFiles();
            scalesFile().deleteFile();
            KTUserScales::getInstance().clear();
        }

        void TearDown() override
        {
            processor.reset();
            drainMessages();
            removePresetFiles();
            scalesFile().deleteFile();
        }

        const ScopedUserScales keptUserScales;
        TwoOutputs devices;
        std::unique_ptr<KTProcessor> processor;

        KTManager& manager()
        {
            if (processor == nullptr)
                processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);

            return processor->getManager();
        }
    };
}

/** A name pasted with a control character is saved, listed and loaded without it: what
    the user sees is what the file holds, and every XML tool reads the file. */
TEST_F (WrittenXml, ANameIsSavedWithoutTheCharactersXmlCannotHold)
{
    for (auto c : forbidden)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c));
        processor.reset();
        removePresetFiles();
        scalesFile().deleteFile();
        KTUserScales::getInstance().clear();

        ASSERT_TRUE (manager().savePreset (withCharacter ("Bass", c, " Line")).wasOk());
        EXPECT_EQ (presetsOf (manager()).joinIntoString ("|"), "Bass Line");
        EXPECT_EQ (manager().getLoadedPreset(), "Bass Line");
        ASSERT_TRUE (manager().setAssignedFastPresetForPreset (0, 3).wasOk());
        EXPECT_EQ (manager().getFastPresetName (3), "Bass Line");

        ASSERT_TRUE (manager().saveUserScale (withCharacter ("", c, "Dorian")).wasOk());
        ASSERT_EQ (KTUserScales::getInstance().size(), 1u);
        EXPECT_EQ (KTUserScales::getInstance().getScales()[0].name, "Dorian");

        expectReadByExpat (presetsFile(), "Bass Line");
        expectReadByExpat (scalesFile(), "Dorian");

        // The host's project too.
        const auto chunk = chunkOf (*processor);
        const auto text = textOf (chunk);
        const auto reading = ExpatReading::of (text);
        EXPECT_TRUE (reading.wellFormed) << reading.error;
    }

    // A name of nothing else names no preset, as an empty one does.
    EXPECT_TRUE (manager().savePreset (juce::String::charToString (0x01)).wasOk());
    EXPECT_EQ (presetsOf (manager()).joinIntoString ("|"), "Bass Line");
}

/** An imported preset named after its file takes the file's name without such
    characters (a file name may hold any of them). */
TEST_F (WrittenXml, AnImportedPresetIsNamedWithoutThem)
{
    const auto folder = storageFolder().getSiblingFile ("written-xml-import");
    folder.createDirectory();
    const auto source = folder.getChildFile (withCharacter ("Riff", 0x02, ".kzp"));
    ASSERT_TRUE (source.replaceWithText ("<KobaltoneZotune_Preset v=\"3.1.1\"><Preset allMode=\"0\"/></KobaltoneZotune_Preset>"));

    ASSERT_TRUE (manager().importPreset ({ juce::URL (source) }).wasOk());
    EXPECT_EQ (presetsOf (manager()).joinIntoString ("|"), "Riff");
    expectReadByExpat (presetsFile(), "Riff");
    folder.deleteRecursively();
}

/** The one place that writes XML never writes such a character, whatever element it is
    given, and writes everything else as the framework writes it. */
TEST_F (WrittenXml, TheWriterNeverWritesACharacterXmlCannotHold)
{
    juce::XmlElement dirty ("Root"), clean ("Root");
    dirty.setAttribute ("plain", "kept as it is");
    clean.setAttribute ("plain", "kept as it is");

    for (int i = 0; i < (int) std::size (forbidden); ++i)
    {
        const auto name = "a" + juce::String (i);
        dirty.setAttribute (name, withCharacter ("x", forbidden[i], "y\tz\r\n"));
        clean.setAttribute (name, "xy\tz\r\n");
        dirty.createNewChildElement ("T")->addTextElement (withCharacter ("<", forbidden[i], "&>"));
        clean.createNewChildElement ("T")->addTextElement ("<&>");
    }

    const auto target = storageFolder().getChildFile ("written.xml");
    ASSERT_TRUE (storageFolder().createDirectory());
    ASSERT_TRUE (KTFileWriter::writeXml (dirty, target).wasOk());

    expectReadByExpat (target, "");
    EXPECT_EQ (target.loadFileAsString(), clean.toString());
    EXPECT_EQ (KTXml::toText (dirty), clean.toString());
    target.deleteFile();
}

/** Earlier versions wrote a control character of a name as a reference (&#1;), which
    XML 1.0 forbids. Such a file, or a host's project, is still read, with the name
    without it, and what is written from then on every XML tool reads. */
TEST_F (WrittenXml, AReferenceEarlierVersionsWroteIsReadWithoutItsCharacter)
{
    {
        Harness copy;
        ASSERT_TRUE (copy.manager.savePreset ("Bass Line").wasOk());
        ASSERT_TRUE (copy.manager.savePreset ("Lead").wasOk());
        ASSERT_TRUE (copy.manager.setAssignedFastPresetForPreset (0, 1).wasOk());
    }

    // As an earlier version wrote the name "Bass<U+0001> Line".
    const auto text = presetsFile().loadFileAsString().replace ("Bass Line", "Bass&#1; Line");
    ASSERT_TRUE (presetsFile().replaceWithText (text));
    ASSERT_FALSE (ExpatReading::of (presetsFile()).wellFormed);

    EXPECT_TRUE (manager().takePresetsFileNotice().isEmpty());
    EXPECT_EQ (presetsOf (manager()).joinIntoString ("|"), "Bass Line|Lead");
    EXPECT_EQ (manager().getFastPresetName (1), "Bass Line");

    ASSERT_TRUE (manager().savePreset ("New").wasOk());
    expectReadByExpat (presetsFile(), "Bass Line|Lead|New");

    // A host's project that an earlier version saved with that preset loaded.
    auto chunkText = textOf (chunkOf (*processor));
    chunkText = chunkText.replace ("\"New\"", "\"Bass&#1; Line\"");
    ASSERT_TRUE (chunkText.contains ("&#1;"));
    setChunk (*processor, chunkAround (chunkText));
    EXPECT_EQ (manager().getLoadedPreset(), "Bass Line");

    const auto saved = textOf (chunkOf (*processor));
    const auto reading = ExpatReading::of (saved);
    EXPECT_TRUE (reading.wellFormed) << reading.error;
}
