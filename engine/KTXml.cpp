#include "KTXml.h"
#include "KTFileReader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
    /** Skips past the first occurrence of terminator at or after i; the length when none. */
    size_t skipPast (const char* text, size_t length, size_t i, const char* terminator) noexcept
    {
        const auto termLength = std::strlen (terminator);

        for (; i + termLength <= length; ++i)
            if (std::memcmp (text + i, terminator, termLength) == 0)
                return i + termLength;

        return length;
    }

    bool isContinuation (juce::uint8 byte) noexcept
    {
        return (byte & 0xc0) == 0x80;
    }

    /** Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF, no zero
        byte. The framework's own check lets overlong forms through, and its string
        constructor then sizes a buffer by decoding while it copies the raw bytes. */
    bool isStrictUtf8 (const char* text, size_t length) noexcept
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (text);
        size_t i = 0;

        while (i < length)
        {
            // Eight bytes of ASCII without a zero at a time: a presets file is nearly all
            // ASCII, and may be tens of megabytes.
            if (length - i >= 8)
            {
                juce::uint64 word;
                std::memcpy (&word, bytes + i, 8);
                constexpr juce::uint64 lows = 0x0101010101010101ull, highs = 0x8080808080808080ull;

                if ((word & highs) == 0 && ((word - lows) & ~word & highs) == 0)
                {
                    i += 8;
                    continue;
                }
            }

            const auto lead = bytes[i];

            if (lead == 0)
                return false;

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // The lead byte fixes the number of continuation bytes and the range of the
            // first of them; the narrower ranges exclude overlong forms (E0, F0),
            // surrogates (ED) and code points above U+10FFFF (F4).
            size_t trailing = 0;
            juce::uint8 firstLow = 0x80, firstHigh = 0xbf;

            if      (lead >= 0xc2 && lead <= 0xdf)  { trailing = 1; }
            else if (lead == 0xe0)                  { trailing = 2; firstLow = 0xa0; }
            else if (lead == 0xed)                  { trailing = 2; firstHigh = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)  { trailing = 2; }
            else if (lead == 0xf0)                  { trailing = 3; firstLow = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3)  { trailing = 3; }
            else if (lead == 0xf4)                  { trailing = 3; firstHigh = 0x8f; }
            else                                    return false;   // 80..C1, F5..FF

            if (length - i - 1 < trailing)
                return false;

            const auto first = bytes[i + 1];

            if (first < firstLow || first > firstHigh)
                return false;

            for (size_t k = 2; k <= trailing; ++k)
                if (! isContinuation (bytes[i + k]))
                    return false;

            i += trailing + 1;
        }

        return true;
    }

    void appendUtf8 (std::string& out, juce::uint32 codePoint)
    {
        if (codePoint < 0x80)
        {
            out += (char) codePoint;
        }
        else if (codePoint < 0x800)
        {
            out += (char) (0xc0 | (codePoint >> 6));
            out += (char) (0x80 | (codePoint & 0x3f));
        }
        else if (codePoint < 0x10000)
        {
            out += (char) (0xe0 | (codePoint >> 12));
            out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
            out += (char) (0x80 | (codePoint & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (codePoint >> 18));
            out += (char) (0x80 | ((codePoint >> 12) & 0x3f));
            out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
            out += (char) (0x80 | (codePoint & 0x3f));
        }
    }

    enum class Utf16 { none, littleEndian, bigEndian };

    /** UTF-16 is recognised, as the framework's file reader does it, only by its byte
        order mark. */
    Utf16 utf16ByteOrder (const char* text, size_t length) noexcept
    {
        if (length < 2)
            return Utf16::none;

        const auto first = (juce::uint8) text[0], second = (juce::uint8) text[1];

        if (first == 0xff && second == 0xfe)  return Utf16::littleEndian;
        if (first == 0xfe && second == 0xff)  return Utf16::bigEndian;
        return Utf16::none;
    }

    /** The UTF-16 text after its byte order mark as UTF-8; false for an odd number of
        bytes or a surrogate without its partner. */
    bool convertUtf16ToUtf8 (const char* text, size_t length, Utf16 order, std::string& out)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (text) + 2;
        length -= 2;

        if (length % 2 != 0)
            return false;

        const auto unitAt = [bytes, order] (size_t i) -> juce::uint32
        {
            return order == Utf16::littleEndian ? (juce::uint32) (bytes[i] | (bytes[i + 1] << 8))
                                                : (juce::uint32) ((bytes[i] << 8) | bytes[i + 1]);
        };

        out.clear();
        out.reserve (length + length / 2);

        for (size_t i = 0; i < length; i += 2)
        {
            auto unit = unitAt (i);

            if (unit >= 0xdc00 && unit <= 0xdfff)
                return false;

            if (unit >= 0xd800 && unit <= 0xdbff)
            {
                i += 2;

                if (i >= length)
                    return false;

                const auto low = unitAt (i);

                if (low < 0xdc00 || low > 0xdfff)
                    return false;

                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            }

            appendUtf8 (out, unit);
        }

        return true;
    }

    bool startsWith (const char* text, size_t length, size_t i, const char* prefix) noexcept
    {
        const auto prefixLength = std::strlen (prefix);
        return i + prefixLength <= length && std::memcmp (text + i, prefix, prefixLength) == 0;
    }

    //==============================================================================
    // The guard follows the text the way the framework's parser reads it, so that the
    // depth it counts is the depth the parser will descend to. Where the parser would
    // read a construct in a way that is hard to follow (or would read past the end of
    // the text), the text is refused: Zotune never writes such text.

    bool isAsciiSpace (char c) noexcept
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    /** The parser's name characters (tags and attributes), ASCII only. */
    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWithIgnoringCase (const char* text, size_t length, size_t i, const char* prefix) noexcept
    {
        for (; *prefix != 0; ++prefix, ++i)
            if (i >= length || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (juce::uint8) text[i]) != (juce::juce_wchar) *prefix)
                return false;

        return true;
    }

    /** The length of the character reference at text[i] ('&'), or 0 when it is not one the
        parser reads as written: an unknown name makes it skip to the next ';' (past quotes
        and tags), a malformed number makes it skip one character whatever it is (a quote,
        or the end of the text), and a number outside the characters a string may hold
        would put a zero, a surrogate or more than U+10FFFF into the value, which could
        not be written out again as valid UTF-8. */
    size_t referenceLength (const char* text, size_t length, size_t i) noexcept
    {
        for (auto* name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (startsWithIgnoringCase (text, length, i, name))
                return std::strlen (name);

        if (! startsWith (text, length, i, "&#"))
            return 0;

        auto j = i + 2;
        const auto hex = j < length && (text[j] == 'x' || text[j] == 'X');
        j += hex ? 1 : 0;
        const auto digitsStart = j;
        juce::int64 code = 0;

        for (; j < length && text[j] != ';'; ++j)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) text[j])
                                   : (text[j] >= '0' && text[j] <= '9' ? text[j] - '0' : -1);

            if (digit < 0 || j - digitsStart >= (hex ? 8u : 12u))
                return 0;

            code = code * (hex ? 16 : 10) + digit;
        }

        const auto valid = j < length && j > digitsStart
                            && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
        return valid ? j + 1 - i : 0;
    }

    /** Skips white space, comments and processing instructions, as the parser does
        between the parts of a tag. */
    size_t skipGap (const char* text, size_t length, size_t i) noexcept
    {
        for (;;)
        {
            while (i < length && isAsciiSpace (text[i]))
                ++i;

            if (startsWith (text, length, i, "<!--"))    { i = skipPast (text, length, i + 4, "-->"); continue; }
            if (startsWith (text, length, i, "<?"))      { i = skipPast (text, length, i + 2, "?>");  continue; }

            return i;
        }
    }

    enum class StartTag { opens, ends, refused };

    /** Reads a start tag from just after its '<', as the parser does, leaving i after it.
        opens: children follow; ends: "/>", or an attribute value without quotes, where
        the parser ends the element without children and reads on from that character
        as text; refused: the parser would fail, or bytes outside ASCII stand between the
        tag's parts (the parser may take some of them for white space). */
    StartTag readStartTag (const char* text, size_t length, size_t& i) noexcept
    {
        i = skipGap (text, length, i);

        if (i >= length || ! isNameChar (text[i]))
            return StartTag::refused;

        for (;;)
        {
            while (i < length && isNameChar (text[i]))
                ++i;

            i = skipGap (text, length, i);

            if (i >= length)                        return StartTag::ends;
            if (startsWith (text, length, i, "/>")) { i += 2; return StartTag::ends; }
            if (text[i] == '>')                     { ++i;    return StartTag::opens; }
            if (! isNameChar (text[i]))             return StartTag::refused;

            while (i < length && isNameChar (text[i]))
                ++i;

            i = skipGap (text, length, i);

            if (i >= length || text[i] != '=')
                return StartTag::refused;

            i = skipGap (text, length, i + 1);

            if (i < length && (text[i] == '"' || text[i] == '\''))
            {
                const auto quote = text[i];

                for (++i; i < length && text[i] != quote; ++i)
                {
                    if (text[i] == '&')
                    {
                        const auto n = referenceLength (text, length, i);

                        if (n == 0)
                            return StartTag::refused;

                        i += n - 1;
                    }
                }

                ++i;
                continue;
            }

            return (i < length && (juce::uint8) text[i] >= 0x80) ? StartTag::refused : StartTag::ends;
        }
    }

    /** Answers whether the text is fit to parse: no document type declaration, no
        element nesting deeper than the limit, and nothing the guard cannot follow. */
    bool isFitToParse (const char* text, size_t length, int nestingLimit) noexcept
    {
        int depth = 0;
        size_t i = 0;

        while (i < length)
        {
            if (text[i] == '&')
            {
                const auto n = referenceLength (text, length, i);

                if (n == 0)
                    return false;

                i += n;
                continue;
            }

            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWith (text, length, i, "<!--"))        { i = skipPast (text, length, i + 4, "-->"); continue; }
            if (startsWith (text, length, i, "<![CDATA["))   { i = skipPast (text, length, i + 9, "]]>"); continue; }

            if (startsWith (text, length, i, "<?"))
            {
                // Among an element's children the parser skips a processing instruction
                // to find what comes next; when that is text, it goes back to read the
                // text from where the instruction starts, stops at once at its '<', and
                // skips it again: for ever.
                if (depth > 0)
                    return false;

                i = skipPast (text, length, i + 2, "?>");
                continue;
            }

            if (startsWith (text, length, i, "<!"))          return false;

            if (startsWith (text, length, i, "</"))
            {
                --depth;
                i = skipPast (text, length, i + 2, ">");
                continue;
            }

            if (++depth > nestingLimit)
                return false;

            ++i;

            switch (readStartTag (text, length, i))
            {
                case StartTag::opens:    break;
                case StartTag::ends:     --depth; break;
                case StartTag::refused:  return false;
            }
        }

        return true;
    }

    //==============================================================================
    // The layout reader is strict where the guard follows the framework's parser: it
    // checks a document that the framework never parses whole.

    size_t skipSpaces (const char* text, size_t length, size_t i) noexcept
    {
        while (i < length && isAsciiSpace (text[i]))
            ++i;

        return i;
    }

    size_t skipName (const char* text, size_t length, size_t i) noexcept
    {
        while (i < length && isNameChar (text[i]))
            ++i;

        return i;
    }

    enum class Tag { open, selfClosing, bad };

    /** Reads a tag from just after its '<' (and its '/' for an end tag), strictly: a
        name, then for a start tag quoted attributes whose references are sound. Leaves
        i just past its '>'; bad when it is not such a tag. */
    Tag readStrictTag (const char* text, size_t length, size_t& i, bool isEndTag, size_t& nameEnd) noexcept
    {
        const auto nameStart = i;
        i = nameEnd = skipName (text, length, i);

        if (i == nameStart)
            return Tag::bad;

        for (;;)
        {
            const auto gapStart = i;
            i = skipSpaces (text, length, i);

            if (i >= length)                                        return Tag::bad;
            if (text[i] == '>')                                     { ++i; return Tag::open; }
            if (! isEndTag && startsWith (text, length, i, "/>"))   { i += 2; return Tag::selfClosing; }
            if (isEndTag || i == gapStart)                          return Tag::bad;

            const auto attributeStart = i;
            i = skipSpaces (text, length, skipName (text, length, i));

            if (i == attributeStart || i >= length || text[i] != '=')
                return Tag::bad;

            i = skipSpaces (text, length, i + 1);

            if (i >= length || (text[i] != '"' && text[i] != '\''))
                return Tag::bad;

            const auto quote = text[i];

            for (++i; i < length && text[i] != quote; ++i)
            {
                if (text[i] == '<')
                    return Tag::bad;

                if (text[i] == '&')
                {
                    const auto n = referenceLength (text, length, i);

                    if (n == 0)
                        return Tag::bad;

                    i += n - 1;
                }
            }

            if (i >= length)
                return Tag::bad;

            ++i;
        }
    }

    /** The text with its references replaced by the characters they stand for, as the
        framework's parser reads them (the named ones in any letter case). */
    juce::String decodeReferences (const char* text, size_t length)
    {
        std::string decoded;
        decoded.reserve (length);

        for (size_t i = 0; i < length; ++i)
        {
            const auto n = text[i] == '&' ? referenceLength (text, length, i) : 0;

            if (n == 0)
            {
                decoded += text[i];
                continue;
            }

            static constexpr std::pair<const char*, char> named[] = { { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' },
                                                                      { "&lt;", '<' }, { "&gt;", '>' } };
            auto found = false;

            for (const auto& [reference, character] : named)
            {
                if (startsWithIgnoringCase (text, length, i, reference))
                {
                    decoded += character;
                    found = true;
                    break;
                }
            }

            if (! found)
            {
                const auto hex = text[i + 2] == 'x' || text[i + 2] == 'X';
                const auto digits = juce::String (text + i + (hex ? 3 : 2), n - (hex ? 4 : 3));
                const auto code = (juce::juce_wchar) (hex ? digits.getHexValue32() : digits.getIntValue());
                const auto character = juce::String::charToString (code);
                decoded.append (character.toRawUTF8(), character.getNumBytesAsUTF8());
            }

            i += n - 1;
        }

        return juce::String::fromUTF8 (decoded.data(), (int) decoded.size());
    }
}

namespace KTXml
{
    const juce::XmlElement* findChild (const juce::XmlElement* parent, juce::StringRef tag) noexcept
    {
        if (parent == nullptr)
            return nullptr;

        for (auto* child : parent->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    juce::XmlElement* findChild (juce::XmlElement* parent, juce::StringRef tag) noexcept
    {
        return const_cast<juce::XmlElement*> (findChild (static_cast<const juce::XmlElement*> (parent), tag));
    }

    int getInt (const juce::XmlElement& element, juce::StringRef name, int defaultValue, int lo, int hi)
    {
        if (! element.hasAttribute (name))
            return juce::jlimit (lo, hi, defaultValue);

        // Parsed wide, so that an absurdly long number cannot wrap into range.
        const auto value = element.getStringAttribute (name).getLargeIntValue();
        return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, value);
    }

    bool holdsWholeNumber (const juce::XmlElement& element, juce::StringRef name)
    {
        auto text = element.getStringAttribute (name).trim();

        if (text.startsWithChar ('-') || text.startsWithChar ('+'))
            text = text.substring (1);

        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    double getDouble (const juce::XmlElement& element, juce::StringRef name, double defaultValue, double lo, double hi)
    {
        auto value = element.getDoubleAttribute (name, defaultValue);

        if (! std::isfinite (value))
            value = defaultValue;

        return juce::jlimit (lo, hi, value);
    }

    bool getBool (const juce::XmlElement& element, juce::StringRef name, bool defaultValue)
    {
        return element.getBoolAttribute (name, defaultValue);
    }

    bool getExactlyOne (const juce::XmlElement& element, juce::StringRef name)
    {
        return element.hasAttribute (name) && element.getStringAttribute (name).getLargeIntValue() == 1;
    }

    juce::XmlElement::TextFormat fileFormat()
    {
        return {};   // the framework's default: declaration, 60-column wrap, CR LF
    }

    juce::String toText (const juce::XmlElement& element)
    {
        return element.toString (fileFormat());
    }

    bool prepareOutsideText (const char*& utf8, size_t& numBytes, std::string& converted)
    {
        if (utf8 == nullptr || numBytes > (size_t) std::numeric_limits<int>::max() - 8)
            return false;

        // A file saved as UTF-16 by an editor on another system: the framework's own file
        // reader accepts it, so it is read here too, after it has been made UTF-8.
        if (const auto order = utf16ByteOrder (utf8, numBytes); order != Utf16::none)
        {
            if (! convertUtf16ToUtf8 (utf8, numBytes, order, converted))
                return false;

            utf8 = converted.data();
            numBytes = converted.size();
        }

        // Text edited by hand (a presets or scales file, an imported preset) may start with
        // a byte order mark, which the parser of a text in memory does not skip.
        if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (utf8))
        {
            utf8 += 3;
            numBytes -= 3;
        }

        // Closing zeros end the text (a host chunk carries one); a zero byte with text
        // after it is refused by the check below.
        while (numBytes > 0 && utf8[numBytes - 1] == 0)
            --numBytes;

        return numBytes > 0 && isStrictUtf8 (utf8, numBytes);
    }

    std::unique_ptr<juce::XmlElement> parseOutsideText (const char* utf8, size_t numBytes, int maxNesting)
    {
        std::string converted;

        if (! prepareOutsideText (utf8, numBytes, converted) || ! isFitToParse (utf8, numBytes, maxNesting))
            return {};

        // Built from the byte count, never by searching for a closing zero.
        return juce::parseXML (juce::String::fromUTF8 (utf8, (int) numBytes));
    }

    bool readLayout (const char* text, size_t length, DocumentLayout& layout, int maxNesting)
    {
        layout = {};

        // The names of the open elements, as (start, length): the root first.
        std::vector<std::pair<size_t, size_t>> open;
        size_t childStart = 0, childTagEnd = 0;
        auto rootSeen = false;
        size_t i = 0;

        while (i < length)
        {
            if (text[i] == '&')
            {
                const auto n = referenceLength (text, length, i);

                if (n == 0 || open.empty())
                    return false;

                i += n;
                continue;
            }

            if (text[i] != '<')
            {
                // Outside the root only white space stands.
                if (open.empty() && ! isAsciiSpace (text[i]))
                    return false;

                ++i;
                continue;
            }

            if (startsWith (text, length, i, "<!--"))   { i = skipPast (text, length, i + 4, "-->"); continue; }

            if (startsWith (text, length, i, "<?"))
            {
                // The framework's parser loops for ever on one among an element's
                // children (see isFitToParse), and a preset is parsed by it later.
                if (! open.empty())
                    return false;

                i = skipPast (text, length, i + 2, "?>");
                continue;
            }

            if (startsWith (text, length, i, "<![CDATA["))
            {
                if (open.empty())
                    return false;

                i = skipPast (text, length, i + 9, "]]>");
                continue;
            }

            if (startsWith (text, length, i, "<!"))
                return false;

            const auto tagStart = i;
            const auto isEndTag = startsWith (text, length, i, "</");
            i += isEndTag ? 2 : 1;
            size_t nameEnd = 0;
            const auto nameStart = i;
            const auto tag = readStrictTag (text, length, i, isEndTag, nameEnd);

            if (tag == Tag::bad)
                return false;

            // An element without children counts as deep as one with them, as the
            // framework's parser descends into both.
            if (! isEndTag && (int) open.size() >= maxNesting)
                return false;

            if (isEndTag)
            {
                // Every end tag closes the element that is open, by its name.
                if (open.empty() || nameEnd - nameStart != open.back().second
                     || std::memcmp (text + nameStart, text + open.back().first, open.back().second) != 0)
                    return false;

                open.pop_back();

                if (open.empty())
                    return true;      // what follows the root is not read, as the framework's parser does

                if (open.size() == 1)
                    layout.children.push_back ({ childStart, childTagEnd, i });

                continue;
            }

            if (open.empty())
            {
                if (rootSeen)
                    return false;

                rootSeen = true;
                layout.rootStart = tagStart;
                layout.rootTagEnd = i;

                if (tag == Tag::selfClosing)
                    return true;
            }
            else if (open.size() == 1)
            {
                childStart = tagStart;
                childTagEnd = i;

                if (tag == Tag::selfClosing)
                    layout.children.push_back ({ childStart, childTagEnd, i });
            }

            if (tag == Tag::open)
                open.push_back ({ nameStart, nameEnd - nameStart });
        }

        return false;
    }

    juce::String readAttribute (const char* tag, size_t length, const char* name)
    {
        const auto nameLength = std::strlen (name);
        auto i = skipName (tag, length, tag[0] == '<' ? 1 : 0);

        for (;;)
        {
            i = skipSpaces (tag, length, i);
            const auto attributeStart = i;
            const auto attributeEnd = i = skipName (tag, length, i);

            if (attributeStart == attributeEnd)
                return {};

            i = skipSpaces (tag, length, i);

            if (i >= length || tag[i] != '=')
                return {};

            i = skipSpaces (tag, length, i + 1);

            if (i >= length || (tag[i] != '"' && tag[i] != '\''))
                return {};

            const auto quote = tag[i];
            const auto valueStart = ++i;

            while (i < length && tag[i] != quote)
                ++i;

            if (i >= length)
                return {};

            if (attributeEnd - attributeStart == nameLength && std::memcmp (tag + attributeStart, name, nameLength) == 0)
                return decodeReferences (tag + valueStart, i - valueStart);

            ++i;
        }
    }

    std::unique_ptr<juce::XmlElement> parseOutsideFile (const juce::File& file, int maxNesting)
    {
        std::shared_ptr<KTTextBuffer> text;

        if (KTFileReader::readWhole (file, text) != 0)
            return {};

        return parseOutsideText (text->getData(), text->getSize(), maxNesting);
    }
}
