// Text from outside the program (a host's state chunk, "presets.xml", "scales.xml", an
// imported preset) reaches the model only through one guard. Each case here puts a byte
// sequence inside an attribute of a document that changes the model when it is read, and
// hands it to every reader.

#include "KTProcessor.h"
#include "KTScale.h"
#include "StateTestSupport.h"
#include "ExpatReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Each switch over this enum lists the enumerators without a default, so a new reader needs a
    // case in nameOf, in both lambdas of documentFor, in readerAccepts and in documentWith.
    enum class Reader { stateChunk, presetsFile, scalesFile, import };

    // Kept by hand beside the enum. The tests loop over this array, so a reader left out of it is
    // skipped without a failure.
    const Reader allReaders[] = { Reader::stateChunk, Reader::presetsFile, Reader::scalesFile, Reader::import };

    // Serves the failure messages only; no check depends on the text.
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

    // These two paths are where the model looks for its own files, so a test plants a document
    // there before it builds the model.
    juce::File presetsFile()   { return storageFolder().getChildFile ("presets.xml"); }
    juce::File scalesFile()    { return storageFolder().getChildFile ("scales.xml"); }
    // Lies beside the storage folder, not in it, and is handed to the model by URL through
    // importPreset.
    juce::File importFile()    { return storageFolder().getSiblingFile ("outside-text-import.kzp"); }

    /** A document each reader takes in, with valueBytes inside the attribute "a". */
    Bytes documentFor (Reader reader, const Bytes& valueBytes)
    {
        // The attribute "a" comes last in its tag and its value is pasted in without escaping. A
        // value holding a double quote therefore closes the attribute itself and can go on with
        // further attributes or markup, which later tests rely on. The state chunk carries "a" on
        // the root element, the other three on a child.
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

        // What readerAccepts looks for depends on this part being read too: for the state chunk
        // the steps-count of 3 stands after the tested value, so a reader that gives up at the
        // value never reaches it.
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

        // Joined as raw bytes, not through a string class, so that zero bytes and broken sequences
        // arrive exactly as the case wrote them.
        Bytes doc (open.begin(), open.end());
        doc.insert (doc.end(), valueBytes.begin(), valueBytes.end());
        doc.insert (doc.end(), close.begin(), close.end());
        return doc;
    }

    // The folder may not exist yet, so it is created first; if that fails, the write is not tried
    // and the result is false.
    bool writeFile (const juce::File& file, const Bytes& content)
    {
        return file.getParentDirectory().createDirectory() && file.replaceWithData (content.data(), content.size());
    }

    /** Hands the document to the reader; true when the model took it in. */
    bool readerAccepts (Reader reader, const Bytes& document)
    {
        // The user scales are one instance for the whole program, and the call below empties it.
        // This guard has to come first, while the scales are still there.
        const ScopedUserScales keptUserScales;
        // Acceptance is judged by counts, so everything a former call could have left is removed
        // first. A leftover preset would make a refused document look accepted, or turn an
        // expected count of 1 into 2.
        removePresetFiles();
        scalesFile().deleteFile();
        KTUserScales::getInstance().clear();
        auto accepted = false;

        switch (reader)
        {
            case Reader::stateChunk:
            {
                // Declared before the processor, which is given its address, so that it is
                // destroyed after the processor.
                FakeMidiDevices devices;
                KTProcessor processor (KTProcessor::EditorFactory(), &devices);

                juce::MemoryBlock chunk;
                // With false the stream starts at the beginning of the block instead of appending
                // to it.
                juce::MemoryOutputStream out (chunk, false);
                // The chunk is a magic number, the length of the text, the text and one zero byte.
                // The length leaves the zero byte out: a document of 50 bytes gives 4 + 4 + 50 + 1
                // = 59 bytes.
                out.writeInt ((int) KTProcessor::chunkMagic);
                out.writeInt ((int) document.size());
                out.write (document.data(), document.size());
                out.writeByte (0);
                // The stream lets the block grow beyond what was written and trims it on flush.
                // Without this, getSize below could count spare bytes after the closing zero.
                out.flush();

                processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
                // Works only as long as a fresh processor's first riff has a step count other than
                // 3; otherwise a refused chunk would pass for an accepted one.
                accepted = processor.getManager().getRiff (0).getStepsCount() == 3;
                break;
            }

            case Reader::presetsFile:
            {
                // The file has to be in place before the Harness is built, because nothing after
                // that asks the model to load it. EXPECT is used since the ASSERT macros of
                // GoogleTest cannot stand in a function that returns a value.
                EXPECT_TRUE (writeFile (presetsFile(), document));
                Harness h;
                accepted = h.manager.getNumPresets() == 1;
                break;
            }

            case Reader::scalesFile:
            {
                EXPECT_TRUE (writeFile (scalesFile(), document));
                Harness h;
                // Asks the shared scales, not the harness: they were emptied above, so a size of 1
                // can only come from the file just written.
                accepted = KTUserScales::getInstance().size() == 1;
                break;
            }

            case Reader::import:
            {
                EXPECT_TRUE (writeFile (importFile(), document));
                // Here the model is built first, with no presets file present, so that the single
                // preset counted below comes from the import alone.
                Harness h;
                h.manager.importPreset ({ juce::URL (importFile()) });
                accepted = h.manager.getNumPresets() == 1;
                break;
            }
        }

        // Messages still queued are handled before the files go, so that what they set off falls
        // within this call and not into the next one, which counts from an empty start.
        drainMessages();
        removePresetFiles();
        scalesFile().deleteFile();
        importFile().deleteFile();
        return accepted;
    }

    // One value for the attribute "a", with the words that name it when a check fails.
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
}

// The overlong forms hide a character that has a shorter form: C0 AF decodes to 2F, a slash, if
// only the payload bits are looked at. In the same way ED A0 80 gives D800, the first surrogate,
// and F4 90 80 80 gives 110000, one past the last code point. A decoder has to check the range of
// the result as well as the bit patterns.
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

    // Round brackets matter: this is 64 times the letter A, while braces would make a vector of
    // two bytes. For the sequences cut short, the first A also stands where a continuation byte
    // should be.
    const Bytes tail (64, 'A');

    for (const auto& c : cases)
    {
        auto value = c.bytes;
        value.insert (value.end(), tail.begin(), tail.end());

        for (auto reader : allReaders)
            EXPECT_FALSE (readerAccepts (reader, documentFor (reader, value))) << c.what << " through the " << nameOf (reader);
    }
}

// The counterpart of the test above, which a reader refusing everything would pass. The values sit
// right at the limits: C2 80 is U+0080, E0 A0 80 is U+0800, ED 9F BF is U+D7FF, EE 80 80 is U+E000
// and F0 90 80 80 is U+10000.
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
        // The input is decoded here, so it has to be well-formed UTF-8 already. Broken UTF-16
        // cannot be passed in that way and comes in through extraUnitsAtValue.
        const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (utf8.data()), (int) utf8.size());

        // The loop ends at the first zero character, one more reason why a zero unit has to be
        // added afterwards. Each step yields a whole code point, not a byte.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (juce::uint32) p.getAndAdvance();

            if (c >= 0x10000)
            {
                // The 20 bits left after subtracting 10000 hex are split into two halves of ten.
                // For U+1D11E the rest is D11E: its upper bits are 34, giving D834, and its lower
                // bits are 11E, giving DD1E.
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
        // The search has to succeed, as it does for the documents of documentFor; with no match
        // the insert position below would lie past the end. The leading blank keeps it from
        // matching a longer name that ends in "a".
        const auto at = std::search (units.begin(), units.end(), valueStart.begin(), valueStart.end());
        // The extra units go in front of the value that is already there: D800 and A before v give
        // D800, A, v. An empty list leaves the document well-formed.
        units.insert (at + (long) valueStart.size(), extraUnitsAtValue.begin(), extraUnitsAtValue.end());

        // The byte order mark, U+FEFF, is written in the same order as the units after it: FE FF
        // for big-endian, FF FE for little-endian.
        Bytes out { bigEndian ? (juce::uint8) 0xfe : (juce::uint8) 0xff, bigEndian ? (juce::uint8) 0xff : (juce::uint8) 0xfe };

        for (auto u : units)
        {
            // A '<' is the unit 003C, so it becomes 00 3C in big-endian order and 3C 00 in
            // little-endian order.
            const auto high = (juce::uint8) (u >> 8), low = (juce::uint8) (u & 0xff);
            out.push_back (bigEndian ? high : low);
            out.push_back (bigEndian ? low : high);
        }

        return out;
    }
}

// The value becomes the units 0041, 00E9, D834 and DD1E, so both branches of asUtf16 are used and
// a reader has to join the pair again.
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
            // A plain value, so that each refused document differs from an accepted one only in
            // the units or the byte added to it.
            const auto document = documentFor (reader, { 'v' });

            for (const auto& c : cases)
                EXPECT_FALSE (readerAccepts (reader, asUtf16 (document, bigEndian, c.units)))
                    << c.what << (bigEndian ? ", big" : ", little") << "-endian through the " << nameOf (reader);

            // The well-formed document with one byte too many.
            auto odd = asUtf16 (document, bigEndian);
            // Mark and units together always make an even number of bytes, so one more leaves half
            // a unit at the end.
            odd.push_back ('>');
            EXPECT_FALSE (readerAccepts (reader, odd)) << "odd byte count through the " << nameOf (reader);

            // Shows that the refusals above come from what was added, not from the document or its
            // byte order.
            EXPECT_TRUE (readerAccepts (reader, asUtf16 (document, bigEndian))) << nameOf (reader);
        }
    }
}

namespace
{
    // Takes the length from the string, so zero bytes inside it are kept. Converting to an
    // unsigned byte also keeps values above 7F, whether or not char is signed.
    Bytes bytesOf (const std::string& text)
    {
        return Bytes (text.begin(), text.end());
    }
}

// In the cases with a swallowed quote, a reader that stops at the quote sees a second attribute
// "b" whose value holds the levels. One whose reference runs over that quote ends "a" at the
// opening quote of "b" instead, takes the next '>' as the end of the tag and meets 100000 open
// elements.
TEST (OutsideText, ConstructsTheParserReadsDifferentlyAreRefusedByEveryReader)
{
    // Each case would let the framework's parser see a structure other than the guard
    // follows (thousands of levels it never counted), or read past the end of the text.
    std::string levels;

    // Gives 300000 bytes of start tags with no end tags; a parser that recurses for each level
    // would need that many nested calls.
    for (int i = 0; i < 100000; ++i)
        levels += "<a>";

    // textEndsAfterValue cuts the document off right behind the value, so that the closing part of
    // documentFor does not follow.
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
        { "a bare ampersand",                                 bytesOf ("Bass & Drums"), false },
    };

    for (const auto& c : cases)
    {
        for (auto reader : allReaders)
        {
            auto document = documentFor (reader, c.value);

            // The new size is the position of the value plus its length. In the state chunk the
            // opening part takes 26 bytes, so the three bytes of the unfinished reference end the
            // text at 29.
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
        // The first '>' ends the root's start tag only because nothing before it holds one; the
        // fixed value "v" ensures that. Except in the state chunk, the content thus lands before
        // the Preset or Scale element, not inside it.
        const auto rootTagEnd = std::find (document.begin(), document.end(), (juce::uint8) '>');
        document.insert (rootTagEnd + 1, content.begin(), content.end());
        return document;
    }
}

// The last content has no text of its own after the instruction and is refused as well: the rule
// covers any instruction among the children, whatever follows it.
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
        // Goes in at the very first byte, since XML allows its declaration nowhere else.
        document.insert (document.begin(), declarations.begin(), declarations.end());
        EXPECT_TRUE (readerAccepts (reader, document)) << nameOf (reader);
    }
}

// Expat is not asked here, because the readers take more than XML does: names are case-sensitive
// in XML, which declares amp but not AMP. The decimal 1114111 is 10FFFF hex, the last code point,
// one below the reference refused above. With leading zeros the value decides, not the number of
// digits: the hex case is 41, a plain A.
TEST (OutsideText, CharacterReferencesZotuneWritesAreRead)
{
    const Case cases[] = {
        { "the five named references",    bytesOf ("&amp;&quot;&apos;&lt;&gt;") },
        { "named ones in upper case",     bytesOf ("&AMP;&Quot;") },
        { "a decimal reference",          bytesOf ("&#233;") },
        { "a hex reference",              bytesOf ("&#x1F3B9;") },
        { "U+10FFFF",                     bytesOf ("&#1114111;") },
        { "a line break",                 bytesOf ("&#13;&#10;") },
        { "leading zeros, in hex",        bytesOf ("&#x000000041;") },
        { "leading zeros, in decimal",    bytesOf ("&#00000000000000000000233;") },
    };

    for (const auto& c : cases)
        for (auto reader : allReaders)
            EXPECT_TRUE (readerAccepts (reader, documentFor (reader, c.bytes))) << c.what << " through the " << nameOf (reader);
}

namespace
{
    /** A document each reader takes in, as a hand edit or another tool may leave it: value
        inside the attribute "a" of the element the reader takes in, content first among
        that element's children, and text before and after the root element. */
    struct Edit
    {
        // The defaults let a case name only what it changes, and a braced list in a table turns
        // into an Edit. The order is value, content, before, after, so a case with a declaration
        // has to fill in the first two.
        Edit (std::string valueText = "v", std::string contentText = {}, std::string textBefore = {}, std::string textAfter = {})
            : value (std::move (valueText)), content (std::move (contentText)), before (std::move (textBefore)), after (std::move (textAfter)) {}

        std::string value, content, before, after;
    };

    Bytes documentWith (Reader reader, const Edit& edit)
    {
        // Unlike in documentFor, the tag that carries "a" is left to be closed below and the
        // element has an end tag of its own, so that content fits inside the very element the
        // reader takes in.
        const auto [open, close] = [reader]() -> std::pair<std::string, std::string>
        {
            switch (reader)
            {
                case Reader::stateChunk:  return { "<KobaltoneZotune_State a=\"", "<Sequencer0 steps-count=\"3\"/></KobaltoneZotune_State>" };
                case Reader::presetsFile: return { "<KobaltoneZotune_Presets f-0=\"\"><Preset name=\"P\" a=\"", "</Preset></KobaltoneZotune_Presets>" };
                case Reader::scalesFile:  return { "<KobaltoneZotune_Scales><Scale id=\"60\" name=\"S\" a=\"", "<I>0</I><I>4</I></Scale></KobaltoneZotune_Scales>" };
                case Reader::import:      return { "<KobaltoneZotune_Preset v=\"3.1.1\"><Preset name=\"I\" a=\"", "</Preset></KobaltoneZotune_Preset>" };
            }

            return {};
        }();

        // textBefore comes first with nothing ahead of it, so that a declaration given there
        // starts at byte 0.
        return bytesOf (edit.before + open + edit.value + "\">" + edit.content + close + edit.after);
    }

    /** Whether expat, a reader of its own, takes the document as well-formed XML 1.0. */
    bool expatReads (const Bytes& document)
    {
        // Only well-formedness is asked, so the answer does not depend on whether the model knows
        // the elements.
        return ExpatReading::of (document.data(), document.size()).wellFormed;
    }
}

/** Two documents run together (a user merging collections with cat), or anything else
    after the root's end: reading the first document alone would lose the rest at the
    next save. Only white space, comments and processing instructions may follow. */
TEST (OutsideText, OnlyWhiteSpaceCommentsAndInstructionsFollowTheRootInEveryReader)
{
    // The field read is the expected result, for the readers and, where it is asked, for expat.
    struct TrailingCase { const char* what; std::string after; bool read; };

    // Cases with zero bytes give their length explicitly, since a string made from a plain literal
    // would end at the first zero. The last one is two zeros and four characters, hence 6.
    const TrailingCase cases[] = {
        { "line ends",                                  "\r\n\r\n", true },
        { "a comment",                                  "\r\n<!-- merged by hand -->\r\n", true },
        { "a processing instruction",                   "<?edited by hand?>\n", true },
        { "zero bytes at the end, as a host's chunk carries them", std::string ("\0\0\0", 3), true },
        { "a second document with its declaration",     "\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KobaltoneZotune_Presets f-0=\"\">\r\n"
                                                        "  <Preset name=\"D\"/>\r\n</KobaltoneZotune_Presets>\r\n", false },
        { "a second root element",                      "<Preset name=\"E\"/>", false },
        { "text",                                       "\r\ntrailing words", false },
        { "a character reference",                      "&#65;", false },
        { "a CDATA section",                            "<![CDATA[x]]>", false },
        { "an end tag without its start",               "</KobaltoneZotune_Presets>", false },
        { "a document type declaration",                "<!DOCTYPE x>", false },
        { "a comment left open",                        "<!-- merged", false },
        { "zero bytes with text after them",            std::string ("\0\0<x/>", 6), false },
    };

    for (const auto& c : cases)
    {
        for (auto reader : allReaders)
        {
            Edit edit;
            edit.after = c.after;
            const auto document = documentWith (reader, edit);
            EXPECT_EQ (readerAccepts (reader, document), c.read) << c.what << " through the " << nameOf (reader);

            // Zero bytes are not characters of XML, so expat cannot confirm that padding at the
            // end is accepted; cases holding any are left to the readers alone.
            if (c.after.find ('\0') == std::string::npos)
            {
                EXPECT_EQ (expatReads (document), c.read) << c.what << " (expat)";
            }
        }
    }
}

/** XML 1.0 names hold letters of every script (and, after the first, digits, marks and
    a few signs), whatever the locale the program runs in. */
TEST (OutsideText, NamesBeyondAsciiAreReadByEveryReaderInEveryLocale)
{
    struct NameCase { const char* what; Edit edit; bool read; };

    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // without the break, the letter after B7 or 97 would become part of the number. The middle dot
    // (C2 B7) and the combining accent (CC 81) are allowed inside a name but not at its start, and
    // the multiplication sign (C3 97) nowhere in it.
    const NameCase cases[] = {
        { "an element of a French name",          { "v", "<Notiz-\xc3\xa9>x</Notiz-\xc3\xa9>" }, true },
        { "an element of a Japanese name",        { "v", "<\xe9\x9f\xb3\xe5\x90\x8d \xe5\x80\xa4=\"1\"/>" }, true },
        { "an attribute of a French name",        { "bleu\" couleur-\xc3\xa9=\"bleu" }, true },
        { "a middle dot and a mark inside a name", { "v", "<a\xc2\xb7" "b\xcc\x81/>" }, true },
        { "a name of one letter beyond ASCII",    { "v", "<\xc3\xa9/>" }, true },
        { "a name starting with a digit",         { "v", "<1a/>" }, false },
        { "a name starting with a middle dot",    { "v", "<\xc2\xb7" "a/>" }, false },
        { "a multiplication sign inside a name",  { "v", "<a\xc3\x97" "b/>" }, false },
        { "an attribute name starting with a hyphen", { "v\" -x=\"1" }, false },
    };

    // With a null pointer setlocale only reports the current locale. The text it returns may be
    // overwritten by the next call, so it is copied before the loop changes anything.
    const auto* const previous = std::setlocale (LC_ALL, nullptr);
    const std::string kept (previous != nullptr ? previous : "C");

    // The character classes of the C library differ between these two locales; the expected
    // results do not, so a reader that asked the library about letters would fail in one of them.
    for (auto* locale : { "C", "C.UTF-8" })
    {
        // A null result means the system lacks this locale and nothing was changed; the cases are
        // then skipped, not failed.
        if (std::setlocale (LC_ALL, locale) == nullptr)
            continue;

        for (const auto& c : cases)
        {
            for (auto reader : allReaders)
            {
                const auto document = documentWith (reader, c.edit);
                EXPECT_EQ (readerAccepts (reader, document), c.read) << c.what << " in the " << locale << " locale through the " << nameOf (reader);
                EXPECT_EQ (expatReads (document), c.read) << c.what << " (expat)";
            }
        }
    }

    // The locale belongs to the whole process, so later tests would otherwise run in the last one
    // set. The checks above are EXPECT, which do not leave the function early, so this line is
    // reached after a failure too.
    std::setlocale (LC_ALL, kept.c_str());
}

/** A file re-encoded by another tool declares its encoding, as xmllint --encode and
    Python's ElementTree write it: the single-byte encodings of Western text are read,
    any other is refused (the file is then kept aside, never read wrongly). */
TEST (OutsideText, DeclaredEncodingsAreReadByEveryReader)
{
    // expatKnowsIt is false for encodings expat does not decode by itself; its refusal would then
    // say nothing about the document.
    struct EncodingCase { const char* what; Edit edit; bool read; bool expatKnowsIt; };

    // The same byte means different things here: E9 is a letter in ISO-8859-1, lies outside
    // US-ASCII, and in UTF-8 opens a three-byte form that the closing quote then breaks off. Byte
    // 80 is the euro sign in windows-1252.
    const EncodingCase cases[] = {
        { "ISO-8859-1, as xmllint writes it",       { "Caf\xe9 \xc6r\xf8", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" }, true, true },
        { "ISO-8859-1, as ElementTree writes it",   { "Caf\xe9", "<x>\xe9t\xe9</x>", "<?xml version='1.0' encoding='iso-8859-1'?>\n" }, true, true },
        { "US-ASCII with references",               { "Caf&#233;", "", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n" }, true, true },
        { "UTF-8 declared in lower case",           { "Caf\xc3\xa9", "", "<?xml version='1.0' encoding='utf-8' standalone='yes'?>" }, true, true },
        { "windows-1252 with its euro sign",        { "5 \x80", "", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" }, true, false },
        { "US-ASCII holding a byte beyond it",      { "Caf\xe9", "", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n" }, false, true },
        { "ISO-8859-1 holding a control character", { "a\x01", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" }, false, true },
        { "Shift_JIS",                              { "\x83\x65", "", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n" }, false, false },
        { "ISO-8859-5",                             { "\xd0\xb0", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?>\n" }, false, false },
        { "UTF-8 declared, Latin-1 written",        { "Caf\xe9", "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" }, false, true },
    };

    for (const auto& c : cases)
    {
        for (auto reader : allReaders)
        {
            const auto document = documentWith (reader, c.edit);
            EXPECT_EQ (readerAccepts (reader, document), c.read) << c.what << " through the " << nameOf (reader);

            if (c.expatKnowsIt)
            {
                EXPECT_EQ (expatReads (document), c.read) << c.what << " (expat)";
            }
        }
    }
}

/** Hand edits that XML 1.0 reads, and ones it refuses, as an XML reader of its own
    (expat) judges them too: every reader reads exactly the first. */
TEST (OutsideText, EveryReaderReadsWhatXmlReads)
{
    struct FormCase { const char* what; Edit edit; bool read; };

    // Values that hold a double quote continue the tag: the case with one attribute twice becomes
    // a="v" a="w", its last quote supplied by documentWith. Control characters are split from the
    // letter after them, because 01 followed by b would be read as the single escape 1B.
    const FormCase cases[] = {
        { "single quotes and blanks around '='",  { "v' b = 'w" }, true },
        { "a '>' and a ']]>' in a value",         { "a>b]]>c" }, true },
        { "blanks inside an end tag",             { "v", "<x></x \r\n>" }, true },
        { "an empty comment",                     { "v", "<!---->" }, true },
        { "a CDATA section holding markup",       { "v", "<![CDATA[<a>&amp;]]>" }, true },
        { "text holding ']]' and '>'",            { "v", "a]]b>c" }, true },
        { "a tab, a line feed and DEL in a value", { "a\tb\nc\x7f" }, true },
        { "a processing instruction before the root", { "v", "", "<?xml version=\"1.0\"?><?style x?>\n" }, true },
        { "a comment holding '--'",               { "v", "<!-- a -- b -->" }, false },
        { "a comment ending in '--->'",           { "v", "<!-- a --->" }, false },
        { "']]>' in text",                        { "v", "a]]>b" }, false },
        { "one attribute twice",                  { "v\" a=\"w" }, false },
        { "attributes without a blank between",   { "v\"b=\"w" }, false },
        { "a blank after '<'",                    { "v", "< x/>" }, false },
        { "a '<' in a value",                     { "a<b" }, false },
        { "a control character in a value",       { "a\x01" "b" }, false },
        { "a control character in text",          { "v", "a\x1b" "b" }, false },
        { "U+FFFE in a value",                    { "a\xef\xbf\xbe" }, false },
        { "U+FFFF in text",                       { "v", "a\xef\xbf\xbf" }, false },
        { "a declaration after a blank line",     { "v", "", "\n<?xml version=\"1.0\"?>\n" }, false },
        { "an instruction named xml before the root", { "v", "", "<?xml version=\"1.0\"?><?xml x?>" }, false },
        { "a declaration without a version",      { "v", "", "<?xml encoding=\"UTF-8\"?>" }, false },
        { "a reference without its ';'",          { "&#65" }, false },
        { "a reference of no digits",             { "&#x;" }, false },
        { "an entity XML does not declare",       { "&nbsp;" }, false },
    };

    for (const auto& c : cases)
    {
        for (auto reader : allReaders)
        {
            const auto document = documentWith (reader, c.edit);
            EXPECT_EQ (readerAccepts (reader, document), c.read) << c.what << " through the " << nameOf (reader);
        }
    }

    // Expat judges the form alone, and the four documents differ only in names and nesting, so one
    // of them is enough for each case.
    for (const auto& c : cases)
        EXPECT_EQ (expatReads (documentWith (Reader::presetsFile, c.edit)), c.read) << c.what << " (expat)";
}
