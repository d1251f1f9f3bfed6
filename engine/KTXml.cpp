#include "KTXml.h"

#include <cmath>
#include <cstring>
#include <limits>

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

    bool startsWith (const char* text, size_t length, size_t i, const char* prefix) noexcept
    {
        const auto prefixLength = std::strlen (prefix);
        return i + prefixLength <= length && std::memcmp (text + i, prefix, prefixLength) == 0;
    }

    /** Follows the element structure the way JUCE's parser reads it (comments,
        processing instructions, character data, quoted attribute values) and answers
        whether the text is fit to parse: no document type declaration, and no element
        nesting deeper than the limit. */
    bool isFitToParse (const char* text, size_t length, int nestingLimit) noexcept
    {
        int depth = 0;
        size_t i = 0;

        while (i < length)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWith (text, length, i, "<!--"))        { i = skipPast (text, length, i + 4, "-->"); continue; }
            if (startsWith (text, length, i, "<?"))          { i = skipPast (text, length, i + 2, "?>");  continue; }
            if (startsWith (text, length, i, "<![CDATA["))   { i = skipPast (text, length, i + 9, "]]>"); continue; }
            if (startsWith (text, length, i, "<!"))          return false;

            if (startsWith (text, length, i, "</"))
            {
                --depth;
                i = skipPast (text, length, i + 2, ">");
                continue;
            }

            if (++depth > nestingLimit)
                return false;

            // Inside the tag: attribute values may hold '>' and "/>", and the parser skips
            // comments and processing instructions between attributes.
            for (++i; i < length; ++i)
            {
                const auto c = text[i];

                if (startsWith (text, length, i, "<!--"))
                {
                    i = skipPast (text, length, i + 4, "-->") - 1;
                }
                else if (startsWith (text, length, i, "<?"))
                {
                    i = skipPast (text, length, i + 2, "?>") - 1;
                }
                else if (c == '"' || c == '\'')
                {
                    const char quote[2] = { c, 0 };
                    i = skipPast (text, length, i + 1, quote) - 1;
                }
                else if (c == '/' && i + 1 < length && text[i + 1] == '>')
                {
                    --depth;
                    i += 2;
                    break;
                }
                else if (c == '>')
                {
                    ++i;
                    break;
                }
            }
        }

        return true;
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

    bool writeToFile (const juce::XmlElement& element, const juce::File& file)
    {
        if (! file.getParentDirectory().createDirectory())
            return false;

        return element.writeTo (file, fileFormat());
    }

    std::unique_ptr<juce::XmlElement> parseOutsideText (const char* utf8, size_t numBytes, int maxNesting)
    {
        if (utf8 == nullptr || numBytes > (size_t) std::numeric_limits<int>::max() - 8)
            return {};

        // Text edited by hand (a presets or scales file, an imported preset) may start with
        // a byte order mark, which the parser of a text in memory does not skip.
        if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (utf8))
        {
            utf8 += 3;
            numBytes -= 3;
        }

        if (numBytes == 0)
            return {};

        // A private copy with closing zeros: outside text need not end in one, and the
        // UTF-8 reader must never look past the data it was given.
        juce::HeapBlock<char> copy (numBytes + 4, true);
        std::memcpy (copy.get(), utf8, numBytes);

        if (! juce::CharPointer_UTF8::isValidString (copy.get(), (int) numBytes))
            return {};

        if (! isFitToParse (copy.get(), numBytes, maxNesting))
            return {};

        return juce::parseXML (juce::String (juce::CharPointer_UTF8 (copy.get())));
    }

    std::unique_ptr<juce::XmlElement> parseOutsideFile (const juce::File& file, int maxNesting)
    {
        juce::MemoryBlock data;

        if (! file.existsAsFile() || ! file.loadFileAsData (data))
            return {};

        return parseOutsideText (static_cast<const char*> (data.getData()), data.getSize(), maxNesting);
    }
}
