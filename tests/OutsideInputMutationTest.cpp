// A seeded mutation run of the four readers of outside input: the host's state chunk,
// "presets.xml", "scales.xml" and an imported preset. Each starts from files Zotune
// wrote itself, feeds mutated copies to the reader, plays a few blocks, and checks that
// every value read stays in its range and that nothing the user had is lost.
//
// ZOTUNE_MUTATION_INPUTS sets the inputs per reader (a few for the ordinary test run,
// thousands in the sanitizer build); ZOTUNE_MUTATION_SEED the seed. A failure names the
// seed and the input, and the same two values replay it exactly.

#include "ExpatReading.h"
#include "FakePlayHead.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <set>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #include <sanitizer/common_interface_defs.h>
 #define ZOTUNE_HAS_SANITIZER 1
#endif

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    int inputsPerReader()     { return juce::jmax (1, envValue ("ZOTUNE_MUTATION_INPUTS", 40)); }
    juce::int64 runSeed()     { return envValue ("ZOTUNE_MUTATION_SEED", 20261216); }

    //==============================================================================
    // The input being read, so that a sanitizer report, which ends the process before
    // the test can say anything, can still be traced to it: AddressSanitizer calls back
    // (the bytes are kept beside the test), and the description of each input is also
    // left in a small file of its reader, since UndefinedBehaviorSanitizer's own run-time
    // ends the process without calling back.

    struct CurrentInput
    {
        std::string description;
        juce::MemoryBlock bytes;
        juce::File descriptionFile;
    };

    CurrentInput current;

    void reportCurrentInput()
    {
        std::fprintf (stderr, "\nMutation input being read: %s\n", current.description.c_str());

        if (auto* f = std::fopen ("mutation-input-that-failed.bin", "wb"))
        {
            if (! current.bytes.isEmpty())
                std::fwrite (current.bytes.getData(), 1, current.bytes.getSize(), f);

            std::fclose (f);
            std::fprintf (stderr, "Its bytes: mutation-input-that-failed.bin in the test's working folder\n");
        }
    }

    void noteCurrentInput()
    {
        if (auto* f = std::fopen (current.descriptionFile.getFullPathName().toRawUTF8(), "w"))
        {
            std::fputs (current.description.c_str(), f);
            std::fclose (f);
        }
    }

    void installReport()
    {
       #if ZOTUNE_HAS_SANITIZER
        __sanitizer_set_death_callback (reportCurrentInput);
       #endif
    }

    //==============================================================================
    /** Damages a valid document the ways a hand edit, a broken disk or a hostile file
        would: first its element tree, then its bytes, sometimes its encoding. Every
        choice comes from the one random generator, so a seed replays a whole run. */
    class Mutator
    {
    public:
        explicit Mutator (juce::int64 seed) : random (seed) {}

        /** A mutated copy of the document; `log` says what was done. */
        juce::MemoryBlock mutate (const juce::XmlElement& seed, juce::String& log)
        {
            log.clear();
            juce::XmlElement tree (seed);
            const auto treeEdits = random.nextInt (4);

            for (int i = 0; i < treeEdits; ++i)
                mutateTree (tree, log);

            const auto text = KTXml::toText (tree);

            if (random.nextInt (10) == 0)
                return toUtf16 (text, log);

            juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
            const auto byteEdits = treeEdits == 0 ? 1 + random.nextInt (2) : random.nextInt (3);

            for (int i = 0; i < byteEdits; ++i)
                mutateBytes (bytes, log);

            return bytes;
        }

    private:
        juce::Random random;

        //==============================================================================
        static void collect (juce::XmlElement& e, juce::Array<juce::XmlElement*>& out)
        {
            out.add (&e);

            for (auto* child : e.getChildIterator())
                collect (*child, out);
        }

        static juce::XmlElement* findParent (juce::XmlElement& root, const juce::XmlElement* child)
        {
            for (auto* c : root.getChildIterator())
            {
                if (c == child)
                    return &root;

                if (auto* p = findParent (*c, child))
                    return p;
            }

            return nullptr;
        }

        void mutateTree (juce::XmlElement& root, juce::String& log)
        {
            // An element of a tag chosen first, so the few ranges, dice, scales and MIDI
            // blocks are damaged as often as the hundreds of steps.
            juce::Array<juce::XmlElement*> all;
            collect (root, all);
            juce::StringArray tags;

            for (auto* element : all)
                tags.addIfNotAlreadyThere (element->isTextElement() ? juce::String() : element->getTagName());

            const auto tag = tags[random.nextInt (tags.size())];
            all.removeIf ([&tag] (juce::XmlElement* element)
                          { return (element->isTextElement() ? juce::String() : element->getTagName()) != tag; });
            auto* e = all[random.nextInt (all.size())];
            auto* parent = findParent (root, e);

            switch (random.nextInt (8))
            {
                case 0:
                case 1:
                    if (e->isTextElement())
                    {
                        e->setText (pickValue (random));
                        log << "text='" << e->getText() << "' ";
                    }
                    else if (e->getNumAttributes() > 0)
                    {
                        const auto name = e->getAttributeName (random.nextInt (e->getNumAttributes()));
                        e->setAttribute (name, pickValue (random));
                        log << e->getTagName() << "." << name << "='" << e->getStringAttribute (name) << "' ";
                    }
                    break;

                case 2:
                    if (e->getNumAttributes() > 0)
                    {
                        const auto name = e->getAttributeName (random.nextInt (e->getNumAttributes()));
                        e->removeAttribute (name);
                        log << "without " << e->getTagName() << "." << name << " ";
                    }
                    break;

                case 3:
                    if (parent != nullptr)
                    {
                        // Once, or a long run of copies of a leaf.
                        const auto copies = e->getNumChildElements() == 0 && random.nextBool() ? 70 : 1;

                        auto index = 0;

                        for (auto* c : parent->getChildIterator())
                        {
                            if (c == e)
                                break;

                            ++index;
                        }

                        for (int i = 0; i < copies; ++i)
                            parent->insertChildElement (new juce::XmlElement (*e), index);

                        log << copies << " more " << e->getTagName() << " ";
                    }
                    break;

                case 4:
                    if (parent != nullptr)
                    {
                        log << "without <" << e->getTagName() << "> ";
                        parent->removeChildElement (e, true);
                    }
                    break;

                case 5:
                    if (! e->isTextElement())
                    {
                        // Around the readers' limit; deeper runs are added to the text, since
                        // Zotune's format indents every level.
                        static const int depths[] = { 8, 62, 63, 64, 65 };
                        const auto depth = depths[random.nextInt ((int) std::size (depths))];
                        const auto tag = random.nextBool() ? e->getTagName() : juce::String ("a");
                        auto* level = e;

                        for (int i = 0; i < depth; ++i)
                            level = level->createNewChildElement (tag);

                        log << "nested " << depth << " x <" << tag << "> in <" << e->getTagName() << "> ";
                    }
                    break;

                case 6:
                    if (! e->isTextElement())
                    {
                        const auto tag = e->getTagName();
                        const auto renamed = random.nextBool() ? tag.toLowerCase()
                                                               : tag.dropLastCharacters (1) + juce::String (random.nextInt (12));
                        e->setTagName (renamed.isNotEmpty() ? renamed : juce::String ("x"));
                        log << "<" << tag << "> renamed <" << e->getTagName() << "> ";
                    }
                    break;

                default:
                    if (! e->isTextElement())
                    {
                        const auto name = "z" + juce::String (random.nextInt (3));
                        e->setAttribute (name, pickValue (random));
                        log << "added " << e->getTagName() << "." << name << " ";
                    }
                    break;
            }
        }

        //==============================================================================
        /** A position inside an attribute value when there is one, so the damage reaches
            the reader behind a parser that accepts the rest. */
        size_t pickPosition (const juce::MemoryBlock& bytes)
        {
            const auto size = (int) bytes.getSize();

            if (size == 0)
                return 0;

            const auto* data = static_cast<const char*> (bytes.getData());
            const auto start = random.nextInt (size);

            if (random.nextBool())
                for (int i = start; i + 1 < size; ++i)
                    if (data[i] == '=' && data[i + 1] == '"')
                        return (size_t) i + 2;

            return (size_t) start;
        }

        void insert (juce::MemoryBlock& bytes, size_t position, const void* data, size_t size)
        {
            bytes.insert (data, size, juce::jmin (position, bytes.getSize()));
        }

        void mutateBytes (juce::MemoryBlock& bytes, juce::String& log)
        {
            auto* data = static_cast<juce::uint8*> (bytes.getData());
            const auto size = bytes.getSize();

            switch (random.nextInt (8))
            {
                case 7:
                {
                    // Thousands of levels after the end of a tag, closed or left open.
                    static const int depths[] = { 300, 5000, 100000 };
                    const auto depth = depths[random.nextInt ((int) std::size (depths))];
                    const auto closed = random.nextBool();
                    auto at = (size_t) random.nextInt ((int) size + 1);

                    while (at < size && data[at] != '>')
                        ++at;

                    const auto levels = juce::String::repeatedString ("<a>", depth)
                                      + (closed ? juce::String::repeatedString ("</a>", depth) : juce::String());
                    insert (bytes, juce::jmin (at + 1, size), levels.toRawUTF8(), levels.getNumBytesAsUTF8());
                    log << "nested " << depth << (closed ? " closed" : " open") << "@" << (int) at << " ";
                    break;
                }

                case 0:
                    if (size > 0)
                    {
                        for (int i = 1 + random.nextInt (4); --i >= 0;)
                        {
                            const auto at = (size_t) random.nextInt ((int) size);
                            data[at] ^= (juce::uint8) (1 << random.nextInt (8));
                            log << "flip@" << (int) at << " ";
                        }
                    }
                    break;

                case 1:
                {
                    const auto at = (size_t) random.nextInt ((int) size + 1);
                    bytes.setSize (at);
                    log << "cut@" << (int) at << " ";
                    break;
                }

                case 2:
                case 3:
                {
                    // Overlong forms, surrogates, code points past U+10FFFF, bytes that
                    // never start a character, stray and missing continuations, a zero
                    // byte, and a few valid characters at the edges of each form.
                    static const std::vector<juce::uint8> sequences[] = {
                        { 0xc0, 0x80 }, { 0xc1, 0xbf }, { 0xe0, 0x80, 0xaf }, { 0xf0, 0x80, 0x80, 0x80 },
                        { 0xed, 0xa0, 0x80 }, { 0xed, 0xbf, 0xbf }, { 0xf4, 0x90, 0x80, 0x80 }, { 0xf5, 0x80, 0x80, 0x80 },
                        { 0xff }, { 0xfe }, { 0x80 }, { 0xbf, 0xbf }, { 0xc3 }, { 0xe2, 0x82 }, { 0x00 },
                        { 0xc2, 0x80 }, { 0xef, 0xbf, 0xbf }, { 0xf4, 0x8f, 0xbf, 0xbf }, { 0xf0, 0x9f, 0x8e, 0xb9 },
                    };

                    const auto& s = sequences[random.nextInt ((int) std::size (sequences))];
                    const auto at = pickPosition (bytes);
                    insert (bytes, at, s.data(), s.size());
                    log << "utf8 " << juce::String::toHexString (s.data(), (int) s.size()) << "@" << (int) at << " ";
                    break;
                }

                case 4:
                {
                    // A slice repeated elsewhere: elements that overlap or never close.
                    if (size > 1)
                    {
                        const auto from = (size_t) random.nextInt ((int) size);
                        const auto length = juce::jmin (size - from, (size_t) 1 + (size_t) random.nextInt (200));
                        const juce::MemoryBlock slice (data + from, length);
                        const auto at = (size_t) random.nextInt ((int) size);
                        insert (bytes, at, slice.getData(), slice.getSize());
                        log << "copy " << (int) from << "+" << (int) length << "@" << (int) at << " ";
                    }
                    break;
                }

                case 5:
                {
                    if (size > 1)
                    {
                        const auto from = (size_t) random.nextInt ((int) size);
                        const auto length = juce::jmin (size - from, (size_t) 1 + (size_t) random.nextInt (40));
                        bytes.removeSection (from, length);
                        log << "drop " << (int) from << "+" << (int) length << " ";
                    }
                    break;
                }

                default:
                {
                    static const char* const texts[] = { "99999999999999999999", "-2147483649", "NaN", "1e999", "-1", "&#0;", "&#xD800;",
                                                         "&amp", "<", "\"", "]]>", "<!DOCTYPE x>", "<?x?>", "<!--" };
                    const auto* t = texts[random.nextInt ((int) std::size (texts))];
                    const auto at = pickPosition (bytes);
                    insert (bytes, at, t, std::strlen (t));
                    log << "text '" << t << "'@" << (int) at << " ";
                    break;
                }
            }
        }

        /** The text as UTF-16 with a byte order mark, in either byte order; now and then
            with an odd byte at the end or a lone surrogate inside. */
        juce::MemoryBlock toUtf16 (const juce::String& text, juce::String& log)
        {
            const auto bigEndian = random.nextBool();
            juce::MemoryOutputStream out;
            out.writeShort ((short) 0xfeff);

            const auto units = text.toUTF16();
            const auto count = (int) (units.sizeInBytes() / 2) - 1;
            const auto loneSurrogateAt = random.nextInt (6) == 0 ? random.nextInt (juce::jmax (1, count)) : -1;

            for (int i = 0; i < count; ++i)
            {
                if (i == loneSurrogateAt)
                    out.writeShort ((short) 0xd834);

                out.writeShort ((short) units.getAddress()[i]);
            }

            if (random.nextInt (6) == 0)
                out.writeByte ('x');

            auto bytes = out.getMemoryBlock();

            if (bigEndian)
            {
                auto* b = static_cast<juce::uint8*> (bytes.getData());

                for (size_t i = 0; i + 1 < bytes.getSize(); i += 2)
                    std::swap (b[i], b[i + 1]);
            }

            log << "utf16 " << (bigEndian ? "BE" : "LE") << (loneSurrogateAt >= 0 ? " lone surrogate " : " ");
            return bytes;
        }
    };

    //==============================================================================
    std::set<juce::String> presetNames (KTManager& m)
    {
        std::set<juce::String> names;

        for (int i = 0; i < m.getNumPresets(); ++i)
            names.insert (m.getPresetName (i));

        return names;
    }

    /** Bytes as a string, so that empty ones compare too (the framework's comparison of
        two empty blocks hands null pointers to memcmp). */
    std::string asString (const juce::MemoryBlock& b)
    {
        return b.isEmpty() ? std::string() : std::string (static_cast<const char*> (b.getData()), b.getSize());
    }

    std::string bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return asString (b);
    }

    /** The backup a reader left of a file it could not read, if any. */
    std::optional<std::string> backupOf (const juce::File& file)
    {
        for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFileName() + "*.bak"))
            return bytesOf (f);

        return std::nullopt;
    }

    void removeFiles (const juce::File& file)
    {
        for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, file.getFileName() + "*"))
            f.deleteRecursively();
    }

    /** The references that the readers take in the forms that earlier versions wrote or
        read, as XML 1.0 writes them: named ones in lower case, hexadecimal ones with a small
        x, and none to a character XML cannot hold (these read as nothing). */
    std::string withReferencesAsXmlWritesThem (const std::string& text)
    {
        std::string written;

        for (size_t i = 0; i < text.size(); ++i)
        {
            const auto end = text.find (';', i);

            if (text[i] != '&' || end == std::string::npos || end - i > 16)
            {
                written += text[i];
                continue;
            }

            auto reference = juce::String (text.substr (i, end + 1 - i)).toLowerCase();
            const auto hex = reference.startsWith ("&#x");
            const auto code = hex ? reference.substring (3).getHexValue64() : reference.substring (2).getLargeIntValue();
            const auto forbidden = (code > 0 && code < 0x20 && code != 9 && code != 10 && code != 13) || code == 0xfffe || code == 0xffff;

            if (! reference.startsWith ("&#") && ! juce::StringArray ({ "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" }).contains (reference))
                reference = text.substr (i, end + 1 - i);

            written += reference.startsWith ("&#") && forbidden ? std::string() : reference.toStdString();
            i = end;
        }

        return written;
    }

    /** Checks that expat reads the UTF-8 bytes as a well-formed document, but for the
        references in forms only earlier versions wrote. The closing zeros a host's chunk
        carries are left out, and text in UTF-16 (which the readers take by its byte order
        mark, whatever its declaration says) is not checked. Expat still reads names by the
        editions of XML 1.0 before the fifth, in which no character beyond U+FFFF was a
        name character: each such character is given to it as a character of the same
        kind, 'x' where the fifth edition lets it stand in a name (up to U+EFFFF), '~'
        where not. */
    void expectWellFormedToExpat (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        auto size = bytes.getSize();

        if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
            return;

        while (size > 0 && data[size - 1] == 0)
            --size;

        std::string text;

        for (size_t i = 0; i < size; ++i)
        {
            if (data[i] >= 0xf0 && i + 3 < size)
            {
                const auto codePoint = ((data[i] & 0x07u) << 18) | ((data[i + 1] & 0x3fu) << 12);
                text += codePoint <= 0xeffff ? 'x' : '~';
                i += 3;
                continue;
            }

            text += (char) data[i];
        }

        text = withReferencesAsXmlWritesThem (text);
        const auto reading = ExpatReading::of (text.data(), text.size());
        EXPECT_TRUE (reading.wellFormed) << "read, but not well-formed to expat: " << reading.error;
    }

    /** The number of "Preset" children of a presets file written by Zotune, or -1 when it
        cannot be read back. */
    int presetsInFile (const juce::File& file)
    {
        const auto xml = KTXml::parseOutsideFile (file);
        return xml != nullptr ? xml->getNumChildElements() : -1;
    }

    //==============================================================================
    /** A processor as a host drives it, whose riffs and settings differ from every
        default, and the run's mutator and bookkeeping. */
    class OutsideInputMutation : public ::testing::Test
    {
    protected:
        static constexpr int blockSize = 512;

        const ScopedUserScales keptUserScales;

        void SetUp() override
        {
            installReport();
            removeFiles (storageFolder().getChildFile ("presets.xml"));
            removeFiles (storageFolder().getChildFile ("scales.xml"));
            KTUserScales::getInstance().clear();
            create();
        }

        void TearDown() override
        {
            processor.reset();
            drainMessages();
            current = {};
        }

        void create()
        {
            processor.reset();
            processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
            processor->setPlayHead (&head);
            processor->setRateAndBufferSizeDetails (44100.0, blockSize);
            processor->prepareToPlay (44100.0, blockSize);

            // The riffs that fill the seed documents roll from the run's seed too, so that
            // a seed and an input count replay the very same inputs.
            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                manager().getRiff (k).getDice().setSeedSource ([next = runSeed() + 1000 * k] () mutable { return next++; });
        }

        KTManager& manager()     { return processor->getManager(); }

        /** Riffs, scales, routing and learned controllers as a user would leave them. */
        void fillModel()
        {
            const auto userScale = KTUserScales::addUserScale ("Seed scale", { 0, 2, 3, 7, 9 }, 0);

            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                fillRiff (manager().getRiff (k), k, k == 3 ? userScale : (uint16_t) (10 + 7 * k));

            auto& midi = processor->getMidiManager();
            midi.refreshDeviceLists();
            midi.setMidiInputChannel (3);
            midi.setPluginMidiOutputRiff (1);
            midi.setOutputConnectionDevice (2, 1);

            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                midi.setOutputConnectionChannel ((uint8_t) k, (uint8_t) (9 + k));

            midi.getMapping().setCCForCommandId (9, 74);
            midi.getMapping().setCCForCommandId (41, 20);
            midi.getMapping().setCCForCommandId (100, 21);
            manager().setEditorSize (1200, 900, false);
            manager().setLockMode (lockModeNotes);
            manager().setSelectedRiff (2);
        }

        /** Plays a few blocks of a running transport and checks what reaches the host. */
        void playBlocks()
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; b < 6; ++b)
            {
                midi.clear();
                head.set (position, 140.0, true);
                position += blockSize;
                processor->processBlock (audio, midi);

                for (const auto meta : midi)
                {
                    const auto m = meta.getMessage();
                    EXPECT_GE (meta.samplePosition, 0);
                    EXPECT_LT (meta.samplePosition, blockSize);

                    if (m.isNoteOnOrOff())
                    {
                        EXPECT_GE (m.getChannel(), 1);
                        EXPECT_LE (m.getChannel(), 16);
                    }
                }
            }
        }

        /** Runs check on every mutated input of the reader, stopping at the first that
            fails, with what replays it. */
        template <typename Check>
        void run (const char* reader, const juce::String& seedText, Check&& check)
        {
            const auto seedXml = juce::parseXML (seedText);
            ASSERT_NE (seedXml, nullptr) << "the seed written by Zotune does not parse";

            const auto seed = runSeed();
            const auto inputs = inputsPerReader();
            current.descriptionFile = juce::File::getCurrentWorkingDirectory()
                                          .getChildFile ("mutation-input-being-read-" + juce::File::createLegalFileName (reader).replaceCharacter (' ', '-') + ".txt");
            Mutator mutator (seed);
            juce::String log;
            int parsed = 0;

            for (int i = 0; i < inputs; ++i)
            {
                current.bytes = mutator.mutate (*seedXml, log);
                const auto read = KTXml::parseOutsideText (static_cast<const char*> (current.bytes.getData()), current.bytes.getSize()) != nullptr;
                parsed += read ? 1 : 0;
                current.description = (juce::String (reader) + " input " + juce::String (i) + ": " + log
                                       + "(replay: ZOTUNE_MUTATION_SEED=" + juce::String (seed)
                                       + " ZOTUNE_MUTATION_INPUTS=" + juce::String (i + 1) + ")").toStdString();
                SCOPED_TRACE (current.description);
                noteCurrentInput();

                // Nothing is read in part: what the readers take in, an XML reader of its own
                // takes in whole.
                if (read)
                    expectWellFormedToExpat (current.bytes);

                check (current.bytes);

                if (! HasFailure())
                {
                    expectManagerInvariants (manager());
                    playBlocks();
                    expectManagerInvariants (manager());
                }

                if (HasFailure())
                {
                    reportCurrentInput();
                    return;
                }

                if (i % 25 == 0)
                    drainMessages();
            }

            current.descriptionFile.deleteFile();

            // How much of the run got past the guard into the reader itself.
            std::printf ("%s: %d mutated inputs, %d of them parsed\n", reader, inputs, parsed);
        }

        TwoOutputs devices;
        FakePlayHead head;
        std::unique_ptr<KTProcessor> processor;
        juce::int64 position = 0;
    };
}

//==============================================================================
TEST_F (OutsideInputMutation, StateChunks)
{
    fillModel();
    manager().savePreset ("Known");
    const auto seed = textOf (chunkOf (*processor));
    juce::Random chunkRandom (runSeed());

    run ("state chunk", seed, [&] (const juce::MemoryBlock& text)
    {
        auto chunk = chunkAround (text.getData(), text.getSize());

        // Now and then the chunk's own header is wrong too.
        if (chunkRandom.nextInt (20) == 0)
            static_cast<juce::uint8*> (chunk.getData())[4 + chunkRandom.nextInt (4)] ^= (juce::uint8) chunkRandom.nextInt (256);

        setChunk (*processor, chunk);
        expectManagerInvariants (manager());

        // What the processor saves now it must read back as it is: a state that read
        // anything at all is the user's project from then on.
        const auto saved = chunkOf (*processor);
        const auto savedText = textOf (saved);
        EXPECT_NE (KTXml::parseOutsideText (savedText.toRawUTF8(), savedText.getNumBytesAsUTF8()), nullptr);
        setChunk (*processor, saved);
        EXPECT_EQ (textOf (chunkOf (*processor)), savedText);
    });
}

TEST_F (OutsideInputMutation, PresetsFiles)
{
    fillModel();

    for (auto* name : { "Bass", "Lead", "Pad 2" })
    {
        manager().getRiff (0).randomizeAll();
        manager().savePreset (name);
    }

    manager().setAssignedFastPresetForPreset (1, 4);
    manager().setAssignedFastPresetForPreset (2, 15);
    const auto presetsFile = manager().getPresetsFile();
    const auto seed = presetsFile.loadFileAsString();
    drainMessages();

    run ("presets file", seed, [&] (const juce::MemoryBlock& bytes)
    {
        removeFiles (presetsFile);
        presetsFile.replaceWithData (bytes.getData(), bytes.getSize());
        const auto readable = KTXml::parseOutsideFile (presetsFile) != nullptr;

        create();      // reads "presets.xml"

        // A file that cannot be read is left as it is, and kept before it is replaced.
        if (! readable)
        {
            EXPECT_EQ (manager().getNumPresets(), 0);
            EXPECT_EQ (bytesOf (presetsFile), asString (bytes));
        }

        // Every preset and every fast slot loads, as a double-click and as the MIDI
        // command on the audio thread.
        const auto before = presetNames (manager());

        for (const auto& name : before)
        {
            manager().loadPreset (name);
            expectManagerInvariants (manager());
        }

        for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        {
            const juce::ScopedLock sl (processor->getCallbackLock());
            manager().loadFastPreset (slot);
        }

        // Saving keeps every preset that was read, in a file that reads back.
        manager().savePreset ("Mutation check");
        const auto after = presetNames (manager());
        EXPECT_TRUE (std::includes (after.begin(), after.end(), before.begin(), before.end()));
        EXPECT_EQ (presetsInFile (presetsFile), manager().getNumPresets());

        // (An empty file holds nothing to keep.)
        if (! readable && ! bytes.isEmpty())
        {
            EXPECT_EQ (backupOf (presetsFile), asString (bytes));
        }
    });
}

TEST_F (OutsideInputMutation, ScalesFiles)
{
    for (auto* name : { "Mine", "Also mine", "\xc3\x9c" "n" "\xc3\xaf" "c" "\xc3\xb6" "d" "\xc3\xa9" " \xe9\x9f\xb3\xe9\x9a\x8e" })
    {
        manager().getRiff (0).randomizeAll();
        manager().saveUserScale (juce::String::fromUTF8 (name));
    }

    const auto scalesFile = manager().getScalesFile();
    const auto seed = scalesFile.loadFileAsString();
    drainMessages();

    const auto sameScales = [] (const std::vector<KTScaleType>& a, const std::vector<KTScaleType>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const KTScaleType& x, const KTScaleType& y)
        {
            return x.name == y.name && x.id == y.id && x.notes.toVector() == y.notes.toVector();
        });
    };

    run ("scales file", seed, [&] (const juce::MemoryBlock& bytes)
    {
        // Each input meets a copy of the program of its own, started without the file: this
        // process remembers every id it has seen held, so a file saying the last id was
        // given would leave no id to the inputs after it.
        removeFiles (scalesFile);
        create();

        // The user's scales in memory, then a damaged file on disk.
        KTUserScales::getInstance().clear();
        KTUserScales::addUserScale ("Kept", { 0, 5, 7 }, 0);
        const auto held = KTUserScales::getInstance().getScales();

        removeFiles (scalesFile);
        scalesFile.replaceWithData (bytes.getData(), bytes.getSize());
        const auto readable = KTXml::parseOutsideFile (scalesFile) != nullptr;
        manager().loadUserScalesFromStorage();

        // A file that cannot be read leaves the list as it was.
        auto scales = KTUserScales::getInstance().getScales();

        if (! readable)
        {
            EXPECT_TRUE (sameScales (scales, held));
        }

        // Every scale keeps an id of its own at or above the first user id.
        std::set<int> ids;

        for (const auto& s : scales)
        {
            EXPECT_GE (s.id, KTGlobal::firstUserScaleId) << s.name;
            EXPECT_TRUE (ids.insert (s.id).second) << "id " << s.id << " twice";
        }

        // The riffs play in the scales read.
        for (int k = 0; k < KTGlobal::numRiffs && k < (int) scales.size(); ++k)
        {
            auto& riff = manager().getRiff (k);
            {
                const juce::ScopedLock sl (riff.getLock());
                riff.getScale().setType (scales[(size_t) k].id, true);
            }
            riff.fitToScale();
        }

        // Saving a new scale keeps every scale read, in a file that reads back; a file
        // that could not be read is kept beside it. A file whose ids reach the last one
        // (a scale of that id, or "highest-id" saying it was given) leaves none for a new
        // scale: the save is refused, says why, and changes nothing.
        const auto saved = manager().saveUserScale ("Mutation check");
        const auto afterSave = KTUserScales::getInstance().getScales();

        if (saved.failed())
        {
            EXPECT_TRUE (saved.getErrorMessage().contains ("every scale id")) << saved.getErrorMessage();
            EXPECT_TRUE (readable);
            const auto document = KTXml::parseOutsideFile (scalesFile);
            ASSERT_NE (document, nullptr);
            EXPECT_TRUE (document->hasAttribute ("highest-id")
                         || std::any_of (scales.begin(), scales.end(), [] (const KTScaleType& s) { return s.id == KTGlobal::lastScaleId; }));
            EXPECT_TRUE (sameScales (afterSave, scales));
            EXPECT_EQ (bytesOf (scalesFile), asString (bytes));
            return;
        }

        EXPECT_EQ (afterSave.size(), scales.size() + 1);
        EXPECT_TRUE (std::equal (scales.begin(), scales.end(), afterSave.begin(), [] (const KTScaleType& x, const KTScaleType& y)
                                 { return x.name == y.name && x.id == y.id; }));

        const auto written = KTXml::parseOutsideFile (scalesFile);
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getNumChildElements(), (int) afterSave.size());

        // (An empty file holds nothing to keep.)
        if (! readable && ! bytes.isEmpty())
        {
            EXPECT_EQ (backupOf (scalesFile), asString (bytes));
        }
    });
}

TEST_F (OutsideInputMutation, ImportedPresets)
{
    fillModel();
    manager().savePreset ("Exported");

    for (auto* name : { "Mine 1", "Mine 2" })
    {
        manager().getRiff (1).randomizeAll();
        manager().savePreset (name);
    }

    const auto exported = manager().createExportedPreset ("Exported");
    ASSERT_NE (exported, nullptr);
    const auto seed = KTXml::toText (*exported);
    const auto source = storageFolder().getSiblingFile ("mutation-import").getChildFile ("shared.kzp");
    source.getParentDirectory().createDirectory();
    const auto presetsFile = manager().getPresetsFile();

    run ("imported preset", seed, [&] (const juce::MemoryBlock& bytes)
    {
        const auto before = presetNames (manager());
        source.replaceWithData (bytes.getData(), bytes.getSize());
        manager().importPreset ({ juce::URL (source) });

        // At most the one imported preset is added; nothing the user had is lost, and the
        // presets file still reads back.
        const auto after = presetNames (manager());
        EXPECT_TRUE (std::includes (after.begin(), after.end(), before.begin(), before.end()));
        EXPECT_LE (after.size(), before.size() + 1);
        EXPECT_EQ (presetsInFile (presetsFile), manager().getNumPresets());

        for (const auto& name : after)
        {
            if (before.count (name) == 0)
            {
                manager().loadPreset (name);
                expectManagerInvariants (manager());
                playBlocks();
                manager().removePreset (name);
            }
        }
    });

    source.getParentDirectory().deleteRecursively();
}
