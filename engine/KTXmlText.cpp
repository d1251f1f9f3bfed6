#include "KTXmlText.h"

#include <algorithm>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define ZOTUNE_XML_SSE2 1
#endif

using namespace KTXmlText;

namespace
{
    constexpr juce::uint64 highs = 0x8080808080808080ull, ones = 0x0101010101010101ull;

    /** The high bit of each byte of an ASCII word that equals c. With the high bit set
        first, no subtraction borrows from the next byte. */
    constexpr juce::uint64 bytesEqualTo (juce::uint64 word, juce::uint8 c) noexcept
    {
        return ~(((word ^ (ones * c)) | highs) - ones) & highs;
    }

    /** True when an ASCII word holds a byte below 0x20 (a line end, mostly). */
    constexpr bool anyBelow20 (juce::uint64 word) noexcept
    {
        return ((word - ones * 0x20) & ~word & highs) != 0;
    }

    /** The high bit of each byte of an ASCII word that XML does not allow: below 0x20, and
        neither a tab, a line feed nor a carriage return. */
    constexpr juce::uint64 controlCharactersIn (juce::uint64 word) noexcept
    {
        const auto below20 = ~((word | highs) - ones * 0x20) & highs;
        return below20 & ~(bytesEqualTo (word, '\t') | bytesEqualTo (word, '\n') | bytesEqualTo (word, '\r'));
    }

    static_assert (controlCharactersIn (0x0a0d202020090a0dull) == 0 && controlCharactersIn (0x7e7f414243445a61ull) == 0);
    static_assert (controlCharactersIn (0x2020200020202020ull) == 0x0000008000000000ull);
    static_assert (controlCharactersIn (0x1f0b0c0108090a0dull) == 0x8080808080000000ull);

    /** Strict UTF-8 of characters XML allows: shortest forms only, no surrogates, nothing
        above U+10FFFF, and no control character but tab, line feed and carriage return,
        nor U+FFFE or U+FFFF. The framework's own check lets overlong forms through, and its
        string constructor then sizes a buffer by decoding while it copies the raw bytes. */
    bool holdsOnlyXmlCharacters (const char* text, size_t length) noexcept
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (text);
        const auto isAllowedAscii = [] (juce::uint8 b) { return b >= 0x20 || b == '\t' || b == '\n' || b == '\r'; };
        size_t i = 0;

        while (i < length)
        {
            // Sixteen, or eight, bytes of ASCII at a time: a presets file is nearly all ASCII,
            // and may be tens of megabytes.
           #if ZOTUNE_XML_SSE2
            if (length - i >= 16)
            {
                const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i));

                if (_mm_movemask_epi8 (v) == 0)
                {
                    const auto below20 = _mm_cmplt_epi8 (v, _mm_set1_epi8 (0x20));
                    const auto allowed = _mm_or_si128 (_mm_or_si128 (_mm_cmpeq_epi8 (v, _mm_set1_epi8 ('\t')),
                                                                     _mm_cmpeq_epi8 (v, _mm_set1_epi8 ('\n'))),
                                                       _mm_cmpeq_epi8 (v, _mm_set1_epi8 ('\r')));

                    if (_mm_movemask_epi8 (_mm_andnot_si128 (allowed, below20)) != 0)
                        return false;

                    i += 16;
                    continue;
                }
            }
           #endif

            if (length - i >= 8)
            {
                juce::uint64 word;
                std::memcpy (&word, bytes + i, 8);

                if ((word & highs) == 0)
                {
                    if (anyBelow20 (word) && controlCharactersIn (word) != 0)
                        return false;

                    i += 8;
                    continue;
                }
            }

            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                if (! isAllowedAscii (lead))
                    return false;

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
                if ((bytes[i + k] & 0xc0) != 0x80)
                    return false;

            // U+FFFE and U+FFFF.
            if (lead == 0xef && first == 0xbf && bytes[i + 2] >= 0xbe)
                return false;

            i += trailing + 1;
        }

        return true;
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

    //==============================================================================
    // The XML declaration.

    /** Reads one pseudo-attribute of the declaration at i (after the blank before it):
        name, '=', and a quoted value, whose bounds it gives. */
    bool readPseudoAttribute (const char* text, size_t length, size_t& i, const char* name, size_t& valueStart, size_t& valueEnd)
    {
        if (! startsWith (text, length, i, name))
            return false;

        i = skipSpaces (text, length, i + std::strlen (name));

        if (i >= length || text[i] != '=')
            return false;

        i = skipSpaces (text, length, i + 1);

        if (i >= length || (text[i] != '"' && text[i] != '\''))
            return false;

        const auto quote = text[i];
        valueStart = ++i;

        while (i < length && text[i] != quote && text[i] != '<' && text[i] != '>')
            ++i;

        if (i >= length || text[i] != quote)
            return false;

        valueEnd = i++;
        return true;
    }

    enum class Encoding { utf8, ascii, latin1, windows1252, unknown };

    /** The encoding a text without a byte order mark declares. Besides UTF-8, the ones
        that tools re-encoding a file of Western text write (xmllint --encode, Python's
        ElementTree, Windows programs); any other would need tables of its own, and a
        file in one is refused, and so kept aside and told, never read wrongly. */
    Encoding declaredEncoding (const char* text, size_t length)
    {
        if (! hasDeclaration (text, length))
            return Encoding::utf8;

        size_t end = 0;
        std::string name;

        if (! readDeclaration (text, length, end, name))
            return Encoding::unknown;

        std::transform (name.begin(), name.end(), name.begin(), toAsciiLowerCase);

        const auto isOneOf = [&name] (std::initializer_list<const char*> names)
        {
            return std::any_of (names.begin(), names.end(), [&name] (const char* n) { return name == n; });
        };

        // A file written as UTF-8 by an editor that kept an earlier declaration of UTF-16
        // is read as UTF-8, as before: UTF-16 is known by its byte order mark.
        if (name.empty() || isOneOf ({ "utf-8", "utf8", "utf-16", "utf16" }))
            return Encoding::utf8;

        if (isOneOf ({ "us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us", "csascii" }))
            return Encoding::ascii;

        if (isOneOf ({ "iso-8859-1", "iso_8859-1", "iso8859-1", "latin1", "latin-1", "l1", "iso-ir-100", "cp819", "ibm819", "csisolatin1" }))
            return Encoding::latin1;

        if (isOneOf ({ "windows-1252", "cp1252" }))
            return Encoding::windows1252;

        return Encoding::unknown;
    }

    /** The characters of windows-1252's bytes 80..9F (0: no character). */
    constexpr juce::uint16 windows1252High[32] = {
        0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
        0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178
    };

    /** The single-byte text as UTF-8; false for a byte the encoding gives no character. */
    bool convertSingleByteToUtf8 (const char* text, size_t length, Encoding encoding, std::string& out)
    {
        out.clear();
        out.reserve (length + length / 8);

        for (size_t i = 0; i < length; ++i)
        {
            juce::uint32 c = (juce::uint8) text[i];

            if (c >= 0x80 && c < 0xa0 && encoding == Encoding::windows1252)
                c = windows1252High[c - 0x80];

            if (c == 0)
                return false;

            appendUtf8 (out, c);
        }

        return true;
    }
}

namespace KTXmlText
{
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

    bool hasDeclaration (const char* text, size_t length) noexcept
    {
        return startsWith (text, length, 0, "<?xml") && length > 5 && isSpace (text[5]);
    }

    bool readDeclaration (const char* text, size_t length, size_t& end, std::string& encoding)
    {
        encoding.clear();
        size_t valueStart = 0, valueEnd = 0;
        auto i = skipSpaces (text, length, 5);

        // version="1.x"
        if (! readPseudoAttribute (text, length, i, "version", valueStart, valueEnd)
             || valueEnd - valueStart < 3 || ! startsWith (text, valueEnd, valueStart, "1.")
             || ! std::all_of (text + valueStart + 2, text + valueEnd, [] (char c) { return isDigit ((juce::uint8) c); }))
            return false;

        auto gap = skipSpaces (text, length, i);

        if (gap > i && startsWith (text, length, gap, "encoding"))
        {
            i = gap;

            if (! readPseudoAttribute (text, length, i, "encoding", valueStart, valueEnd) || valueEnd == valueStart
                 || ! isAsciiLetter ((juce::uint8) text[valueStart])
                 || ! std::all_of (text + valueStart, text + valueEnd, [] (char c)
                                   { return isAsciiLetter ((juce::uint8) c) || isDigit ((juce::uint8) c) || c == '.' || c == '_' || c == '-'; }))
                return false;

            encoding.assign (text + valueStart, valueEnd - valueStart);
            gap = skipSpaces (text, length, i);
        }

        if (gap > i && startsWith (text, length, gap, "standalone"))
        {
            i = gap;

            if (! readPseudoAttribute (text, length, i, "standalone", valueStart, valueEnd))
                return false;

            const std::string value (text + valueStart, valueEnd - valueStart);

            if (value != "yes" && value != "no")
                return false;
        }

        i = skipSpaces (text, length, i);

        if (! startsWith (text, length, i, "?>"))
            return false;

        end = i + 2;
        return true;
    }

    bool prepare (const char*& utf8, size_t& numBytes, std::string& converted)
    {
        if (utf8 == nullptr || numBytes > (size_t) std::numeric_limits<int>::max() - 8)
            return false;

        auto encodingKnown = false;

        // A file saved as UTF-16 by an editor on another system: the framework's own file
        // reader accepts it, so it is read here too, after it has been made UTF-8.
        if (const auto order = utf16ByteOrder (utf8, numBytes); order != Utf16::none)
        {
            if (! convertUtf16ToUtf8 (utf8, numBytes, order, converted))
                return false;

            utf8 = converted.data();
            numBytes = converted.size();
            encodingKnown = true;
        }

        // Text edited by hand (a presets or scales file, an imported preset) may start with
        // a byte order mark.
        if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (utf8))
        {
            utf8 += 3;
            numBytes -= 3;
            encodingKnown = true;
        }

        // Closing zeros end the text (a host chunk carries one); a zero byte with text
        // after it is refused by the check below.
        while (numBytes > 0 && utf8[numBytes - 1] == 0)
            --numBytes;

        if (! encodingKnown)
        {
            switch (const auto encoding = declaredEncoding (utf8, numBytes))
            {
                case Encoding::utf8:
                    break;

                case Encoding::ascii:
                    if (std::any_of (utf8, utf8 + numBytes, [] (char c) { return (juce::uint8) c >= 0x80; }))
                        return false;

                    break;

                case Encoding::latin1:
                case Encoding::windows1252:
                    if (! convertSingleByteToUtf8 (utf8, numBytes, encoding, converted))
                        return false;

                    utf8 = converted.data();
                    numBytes = converted.size();
                    break;

                case Encoding::unknown:
                    return false;
            }
        }

        return numBytes > 0 && holdsOnlyXmlCharacters (utf8, numBytes);
    }
}
