// Text from outside the program (a host's state chunk, "presets.xml", "scales.xml", an
// imported preset) reaches the model only through one guard. Each case here puts a byte
// sequence inside an attribute of a document that changes the model when it is read, and
// hands it to every reader.

#include "KTProcessor.h"
#include "KTScale.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    enum class Reader { stateChunk, presetsFile, scalesFile, import };

    const Reader allReaders[] = { Reader::stateChunk, Reader::presetsFile, Reader::scalesFile, Reader::import };

    const char* nameOf (Reader reader)
    {
        switch (reader)
        {
            case Reader::stateChunk:  return "state chunk";
            case Reader::presetsFile: return "presets file";
            case Reader::scalesFile:  return "scales file";
            case Reader::import:      return "import";
        }

        return "";
    }

    juce::File presetsFile()   { return storageFolder().getChildFile ("presets.xml"); }
    juce::File scalesFile()    { return storageFolder().getChildFile ("scales.xml"); }
    juce::File importFile()    { return storageFolder().getSiblingFile ("outside-text-import.kzp"); }

    /** A document each reader takes in, with valueBytes inside the attribute "a". */
    Bytes documentFor (Reader reader, const Bytes& valueBytes)
    {
        const std::string open = [reader]
        {
            switch (reader)
            {
                case Reader::stateChunk:  return "<KobaltoneZotune_State a=\"";
                case Reader::presetsFile: return "<KobaltoneZotune_Presets f-0=\"\"><Preset name=\"P\" a=\"";
                case Reader::scalesFile:  return "<KobaltoneZotune_Scales><Scale id=\"60\" name=\"S\" a=\"";
                case Reader::import:      return "<KobaltoneZotune_Preset v=\"3.1.1\"><Preset name=\"I\" a=\"";
            }

            return "";
        }();

        const std::string close = [reader]
        {
            switch (reader)
            {
                case Reader::stateChunk:  return "\"><Sequencer0 steps-count=\"3\"/></KobaltoneZotune_State>";
                case Reader::presetsFile: return "\"/></KobaltoneZotune_Presets>";
                case Reader::scalesFile:  return "\"><I>0</I><I>4</I></Scale></KobaltoneZotune_Scales>";
                case Reader::import:      return "\"/></KobaltoneZotune_Preset>";
            }

            return "";
        }();

        Bytes doc (open.begin(), open.end());
        doc.insert (doc.end(), valueBytes.begin(), valueBytes.end());
        doc.insert (doc.end(), close.begin(), close.end());
        return doc;
    }

    bool writeFile (const juce::File& file, const Bytes& content)
    {
        return file.getParentDirectory().createDirectory() && file.replaceWithData (content.data(), content.size());
    }

    /** Hands the document to the reader; true when the model took it in. */
    bool readerAccepts (Reader reader, const Bytes& document)
    {
        const ScopedUserScales keptUserScales;
        removePresetFiles();
        scalesFile().deleteFile();
        KTUserScales::getInstance().clear();
        auto accepted = false;

        switch (reader)
        {
            case Reader::stateChunk:
            {
                FakeMidiDevices devices;
                KTProcessor processor (KTProcessor::EditorFactory(), &devices);

                juce::MemoryBlock chunk;
                juce::MemoryOutputStream out (chunk, false);
                out.writeInt ((int) KTProcessor::chunkMagic);
                out.writeInt ((int) document.size());
                out.write (document.data(), document.size());
                out.writeByte (0);
                out.flush();

                processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
                accepted = processor.getManager().getRiff (0).getStepsCount() == 3;
                break;
            }

            case Reader::presetsFile:
            {
                EXPECT_TRUE (writeFile (presetsFile(), document));
                Harness h;
                accepted = h.manager.getNumPresets() == 1;
                break;
            }

            case Reader::scalesFile:
            {
                EXPECT_TRUE (writeFile (scalesFile(), document));
                Harness h;
                accepted = KTUserScales::getInstance().size() == 1;
                break;
            }

            case Reader::import:
            {
                EXPECT_TRUE (writeFile (importFile(), document));
                Harness h;
                h.manager.importPreset ({ juce::URL (importFile()) });
                accepted = h.manager.getNumPresets() == 1;
                break;
            }
        }

        drainMessages();
        removePresetFiles();
        scalesFile().deleteFile();
        importFile().deleteFile();
        return accepted;
    }

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
}

TEST (OutsideText, MalformedUtf8IsRefusedByEveryReader)
{
    // Each sequence is followed by a run of plain bytes: a reader that sized a string by
    // decoding but copied the raw bytes would write that run past its buffer.
    const Case cases[] = {
        { "overlong zero",                   { 0xc0, 0x80 } },
        { "overlong slash in two bytes",     { 0xc0, 0xaf } },
        { "overlong in two bytes, C1",       { 0xc1, 0xbf } },
        { "overlong in three bytes",         { 0xe0, 0x80, 0xaf } },
        { "overlong in four bytes",          { 0xf0, 0x80, 0x80, 0xaf } },
        { "lone continuation byte",          { 0x80 } },
        { "continuation missing",            { 0xc3, 0x41 } },
        { "three-byte form cut short",       { 0xe2, 0x82 } },
        { "four-byte form cut short",        { 0xf0, 0x9d, 0x84 } },
        { "high surrogate",                  { 0xed, 0xa0, 0x80 } },
        { "low surrogate",                   { 0xed, 0xbf, 0xbf } },
        { "above U+10FFFF",                  { 0xf4, 0x90, 0x80, 0x80 } },
        { "lead byte F5",                    { 0xf5, 0x80, 0x80, 0x80 } },
        { "lead byte FE",                    { 0xfe } },
        { "lead byte FF",                    { 0xff } },
        { "zero byte inside the text",       { 0x00, 0x41 } },
    };

    const Bytes tail (64, 'A');

    for (const auto& c : cases)
    {
        auto value = c.bytes;
        value.insert (value.end(), tail.begin(), tail.end());

        for (auto reader : allReaders)
            EXPECT_FALSE (readerAccepts (reader, documentFor (reader, value))) << c.what << " through the " << nameOf (reader);
    }
}

TEST (OutsideText, WellFormedUtf8AtTheEdgesOfEachFormIsRead)
{
    const Case cases[] = {
        { "plain text",                      { 'a', 'b' } },
        { "smallest two-byte form",          { 0xc2, 0x80 } },
        { "e acute",                         { 0xc3, 0xa9 } },
        { "smallest three-byte form",        { 0xe0, 0xa0, 0x80 } },
        { "last before the surrogates",      { 0xed, 0x9f, 0xbf } },
        { "first after the surrogates",      { 0xee, 0x80, 0x80 } },
        { "euro sign",                       { 0xe2, 0x82, 0xac } },
        { "smallest four-byte form",         { 0xf0, 0x90, 0x80, 0x80 } },
        { "U+10FFFF",                        { 0xf4, 0x8f, 0xbf, 0xbf } },
    };

    for (const auto& c : cases)
        for (auto reader : allReaders)
            EXPECT_TRUE (readerAccepts (reader, documentFor (reader, c.bytes))) << c.what << " through the " << nameOf (reader);
}

namespace
{
    /** The UTF-8 document as UTF-16 units, each written in the given byte order after a
        byte order mark. */
    Bytes asUtf16 (const Bytes& utf8, bool bigEndian, const std::vector<juce::uint16>& extraUnitsAtValue = {})
    {
        std::vector<juce::uint16> units;
        const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (utf8.data()), (int) utf8.size());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (juce::uint32) p.getAndAdvance();

            if (c >= 0x10000)
            {
                units.push_back ((juce::uint16) (0xd800 + ((c - 0x10000) >> 10)));
                units.push_back ((juce::uint16) (0xdc00 + ((c - 0x10000) & 0x3ff)));
            }
            else
            {
                units.push_back ((juce::uint16) c);
            }
        }

        // Units no encoder would write go in at the start of the value of "a".
        const std::vector<juce::uint16> valueStart { ' ', 'a', '=', '"' };
        const auto at = std::search (units.begin(), units.end(), valueStart.begin(), valueStart.end());
        units.insert (at + (long) valueStart.size(), extraUnitsAtValue.begin(), extraUnitsAtValue.end());

        Bytes out { bigEndian ? (juce::uint8) 0xfe : (juce::uint8) 0xff, bigEndian ? (juce::uint8) 0xff : (juce::uint8) 0xfe };

        for (auto u : units)
        {
            const auto high = (juce::uint8) (u >> 8), low = (juce::uint8) (u & 0xff);
            out.push_back (bigEndian ? high : low);
            out.push_back (bigEndian ? low : high);
        }

        return out;
    }
}

TEST (OutsideText, Utf16WithAByteOrderMarkIsReadInEitherByteOrder)
{
    // Plain text, a character of the basic plane and one that needs a surrogate pair.
    const Bytes value { 'A', 0xc3, 0xa9, 0xf0, 0x9d, 0x84, 0x9e };

    for (auto bigEndian : { false, true })
        for (auto reader : allReaders)
            EXPECT_TRUE (readerAccepts (reader, asUtf16 (documentFor (reader, value), bigEndian)))
                << (bigEndian ? "big" : "little") << "-endian through the " << nameOf (reader);
}

TEST (OutsideText, MalformedUtf16IsRefusedByEveryReader)
{
    struct Utf16Case { const char* what; std::vector<juce::uint16> units; };

    const Utf16Case cases[] = {
        { "lone high surrogate",       { 0xd800, 'A' } },
        { "lone low surrogate",        { 0xdc00, 'A' } },
        { "two high surrogates",       { 0xd800, 0xdbff } },
        { "zero unit inside the text", { 0x0000, 'A' } },
    };

    for (auto bigEndian : { false, true })
    {
        for (auto reader : allReaders)
        {
            const auto document = documentFor (reader, { 'v' });

            for (const auto& c : cases)
                EXPECT_FALSE (readerAccepts (reader, asUtf16 (document, bigEndian, c.units)))
                    << c.what << (bigEndian ? ", big" : ", little") << "-endian through the " << nameOf (reader);

            // The well-formed document with one byte too many.
            auto odd = asUtf16 (document, bigEndian);
            odd.push_back ('>');
            EXPECT_FALSE (readerAccepts (reader, odd)) << "odd byte count through the " << nameOf (reader);

            EXPECT_TRUE (readerAccepts (reader, asUtf16 (document, bigEndian))) << nameOf (reader);
        }
    }
}

namespace
{
    Bytes bytesOf (const std::string& text)
    {
        return Bytes (text.begin(), text.end());
    }
}

TEST (OutsideText, ConstructsTheParserReadsDifferentlyAreRefusedByEveryReader)
{
    // Each case would let the framework's parser see a structure other than the guard
    // follows (thousands of levels it never counted), or read past the end of the text.
    std::string levels;

    for (int i = 0; i < 100000; ++i)
        levels += "<a>";

    struct RefusedCase { const char* what; Bytes value; bool textEndsAfterValue; };

    const RefusedCase cases[] = {
        { "levels behind an attribute value without quotes",  bytesOf ("v\" b=#\"" + levels + "\""), false },
        { "a hex reference that swallows the closing quote",  bytesOf ("&#x\" b=\">" + levels), false },
        { "a decimal reference that swallows the quote",      bytesOf ("&#1\" b=\">" + levels), false },
        { "an unknown entity running to a far semicolon",     bytesOf ("&x\" b=\">" + levels + ";"), false },
        { "a hex reference at the end of the text",           bytesOf ("&#x"), true },
        { "a reference to a surrogate",                       bytesOf ("&#xD800;"), false },
        { "a reference to zero",                              bytesOf ("&#0;"), false },
        { "a reference past U+10FFFF",                        bytesOf ("&#1114112;"), false },
        { "more hex digits than the parser reads",            bytesOf ("&#x000000041;"), false },
        { "a bare ampersand",                                 bytesOf ("Bass & Drums"), false },
    };

    for (const auto& c : cases)
    {
        for (auto reader : allReaders)
        {
            auto document = documentFor (reader, c.value);

            if (c.textEndsAfterValue)
                document.resize ((size_t) (std::search (document.begin(), document.end(), c.value.begin(), c.value.end())
                                           - document.begin()) + c.value.size());

            EXPECT_FALSE (readerAccepts (reader, document)) << c.what << " through the " << nameOf (reader);
        }
    }
}

namespace
{
    /** documentFor's document with content first among the root element's children. */
    Bytes documentWithContent (Reader reader, const std::string& content)
    {
        auto document = documentFor (reader, bytesOf ("v"));
        const auto rootTagEnd = std::find (document.begin(), document.end(), (juce::uint8) '>');
        document.insert (rootTagEnd + 1, content.begin(), content.end());
        return document;
    }
}

TEST (OutsideText, ProcessingInstructionsAmongChildrenAreRefusedByEveryReader)
{
    // Followed by text, an instruction among an element's children makes the framework's
    // parser loop for ever; a hand edit can leave one there, Zotune writes none.
    for (auto* content : { "<?edited by hand?>text", "<?a?> <!-- note --> 1", "text<?a?>more", "<?a?>&amp;", "<?a?>" })
        for (auto reader : allReaders)
            EXPECT_FALSE (readerAccepts (reader, documentWithContent (reader, content))) << content << " through the " << nameOf (reader);

    // Comments among the children, and instructions before the root element, are read
    // as before.
    const std::string declarations ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?edited by hand?>\r\n");

    for (auto reader : allReaders)
    {
        EXPECT_TRUE (readerAccepts (reader, documentWithContent (reader, "\r\n  <!-- note -->\r\n  "))) << nameOf (reader);

        auto document = documentFor (reader, bytesOf ("v"));
        document.insert (document.begin(), declarations.begin(), declarations.end());
        EXPECT_TRUE (readerAccepts (reader, document)) << nameOf (reader);
    }
}

TEST (OutsideText, CharacterReferencesZotuneWritesAreRead)
{
    const Case cases[] = {
        { "the five named references",    bytesOf ("&amp;&quot;&apos;&lt;&gt;") },
        { "named ones in upper case",     bytesOf ("&AMP;&Quot;") },
        { "a decimal reference",          bytesOf ("&#233;") },
        { "a hex reference",              bytesOf ("&#x1F3B9;") },
        { "U+10FFFF",                     bytesOf ("&#1114111;") },
        { "a line break",                 bytesOf ("&#13;&#10;") },
    };

    for (const auto& c : cases)
        for (auto reader : allReaders)
            EXPECT_TRUE (readerAccepts (reader, documentFor (reader, c.bytes))) << c.what << " through the " << nameOf (reader);
}
