/*
 * Reads XML that comes from outside and writes the program's own. Text goes through KTXmlText
 * first and then to KTXmlReader, and a file that cannot be read or text that cannot be prepared
 * gives null. The attribute getters turn missing or odd values into usable ones, the numeric ones
 * within limits the caller sets. Before writing, a tree is searched for characters that XML cannot
 * hold, and only if it has some is a cleaned copy written, so the caller's tree is not changed.
 */
#include "KTXml.h"
#include "KTFileReader.h"
#include "KTXmlReader.h"
#include "KTXmlText.h"

#include <cmath>

namespace
{
    /** True for a character that XML 1.0 cannot hold, not even as a reference: a control
        character other than tab, line feed and carriage return, a lone surrogate, U+FFFE,
        U+FFFF, or no character at all. */
    bool isCharacterXmlCannotHold (juce::juce_wchar c) noexcept
    {
        return ! KTXmlText::isXmlCharacter ((juce::uint32) c);
    }

    bool holdsCharacterXmlCannotHold (const juce::String& text) noexcept
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (isCharacterXmlCannotHold (p.getAndAdvance()))
                return true;

        return false;
    }

    // Walks the tree depth first and stops at the first such character. It calls itself once per
    // level, so its stack use grows with the nesting.
    bool treeHoldsCharacterXmlCannotHold (const juce::XmlElement& element)
    {
        if (element.isTextElement())
            return holdsCharacterXmlCannotHold (element.getText());

        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (holdsCharacterXmlCannotHold (element.getAttributeValue (i)))
                return true;

        for (auto* child : element.getChildIterator())
            if (treeHoldsCharacterXmlCannotHold (*child))
                return true;

        return false;
    }

    void removeCharactersXmlCannotHold (juce::XmlElement& element)
    {
        if (element.isTextElement())
        {
            element.setText (KTXml::withoutCharactersXmlCannotHold (element.getText()));
            return;
        }

        // Setting an attribute under a name it already has replaces the value in place, so the
        // count and the indices hold during the loop.
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (const auto value = element.getAttributeValue (i); holdsCharacterXmlCannotHold (value))
                element.setAttribute (element.getAttributeName (i), KTXml::withoutCharactersXmlCannotHold (value));

        for (auto* child : element.getChildIterator())
            removeCharactersXmlCannotHold (*child);
    }

    /** Writes the element as the framework writes it; the tree it writes is the one given,
        or, when that holds a character XML cannot hold, a copy without them. */
    template <typename Write>
    auto writeWithoutCharactersXmlCannotHold (const juce::XmlElement& element, Write&& write)
    {
        // A tree without such characters costs one walk and no copy. Both returns have the type
        // write gives, so this serves writeTo, which returns nothing, as well as toText, which
        // returns a String.
        if (! treeHoldsCharacterXmlCannotHold (element))
            return write (element);

        juce::XmlElement copy (element);
        removeCharactersXmlCannotHold (copy);
        return write (copy);
    }
}

namespace KTXml
{
    // Looks at direct children only and returns the first match, ignoring case. As a null parent
    // gives null, calls can be nested without a check between them.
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
        // Casting const away is sound here, as the parent came in as non-const.
        return const_cast<juce::XmlElement*> (findChild (static_cast<const juce::XmlElement*> (parent), tag));
    }

    int getInt (const juce::XmlElement& element, juce::StringRef name, int defaultValue, int lo, int hi)
    {
        // The default is limited too: a default of 0 with limits 1 to 10 gives 1.
        if (! element.hasAttribute (name))
            return juce::jlimit (lo, hi, defaultValue);

        // Parsed wide, so that an absurdly long number cannot wrap into range.
        const auto value = element.getStringAttribute (name).getLargeIntValue();
        // With limits 0 to 100, "4294967301" gives 100, where 32 bits would have wrapped it to 5.
        // Text that starts with no number reads as 0, not as the default, and is then limited.
        return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, value);
    }

    // Allows spaces around the number and one sign: " +12 " passes, while "1.5", "+-5", a lone "-"
    // and a missing attribute do not. The length is not checked, so a number that passes may still
    // be too large for an int.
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

        // Must come before the limits: NaN compares false with both and would pass through them.
        // An infinite value also becomes the default, not the nearer limit.
        if (! std::isfinite (value))
            value = defaultValue;

        return juce::jlimit (lo, hi, value);
    }

    bool getBool (const juce::XmlElement& element, juce::StringRef name, bool defaultValue)
    {
        return element.getBoolAttribute (name, defaultValue);
    }

    // Stricter than getBool: "true" and "2" give false, as does a missing attribute. Only the
    // leading number counts, so "01" is true as well.
    bool getExactlyOne (const juce::XmlElement& element, juce::StringRef name)
    {
        return element.hasAttribute (name) && element.getStringAttribute (name).getLargeIntValue() == 1;
    }

    juce::XmlElement::TextFormat fileFormat()
    {
        return {};   // the framework's default: declaration, 60-column wrap, CR LF
    }

    juce::String withoutCharactersXmlCannotHold (const juce::String& text)
    {
        if (! holdsCharacterXmlCannotHold (text))
            return text;

        juce::String kept;
        // The result is never longer than the text, so this one allocation has room for every
        // character added below.
        kept.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); ! isCharacterXmlCannotHold (c))
                kept += juce::String::charToString (c);

        return kept;
    }

    void writeTo (const juce::XmlElement& element, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
    {
        writeWithoutCharactersXmlCannotHold (element, [&] (const juce::XmlElement& e) { e.writeTo (out, format); });
    }

    juce::String toText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
    {
        return writeWithoutCharactersXmlCannotHold (element, [&] (const juce::XmlElement& e) { return e.toString (format); });
    }

    bool prepareOutsideText (const char*& utf8, size_t& numBytes, std::string& converted)
    {
        return KTXmlText::prepare (utf8, numBytes, converted);
    }

    std::unique_ptr<juce::XmlElement> parseOutsideText (const char* utf8, size_t numBytes, int maxNesting)
    {
        // Declared outside the call so that it lives until the document is read. The pointer and
        // the length go in by reference, and the reader takes them as the preparation leaves them.
        std::string converted;

        if (! prepareOutsideText (utf8, numBytes, converted))
            return {};

        return KTXmlReader (utf8, numBytes, maxNesting).readDocument();
    }

    bool readLayout (const char* text, size_t length, DocumentLayout& layout, int maxNesting)
    {
        return KTXmlReader (text, length, maxNesting).readLayout (layout);
    }

    juce::String readAttribute (const char* tag, size_t length, const char* name)
    {
        return KTXmlReader::readAttribute (tag, length, name);
    }

    std::unique_ptr<juce::XmlElement> parseOutsideFile (const juce::File& file, int maxNesting)
    {
        std::shared_ptr<KTTextBuffer> text;

        // 0 means success, and only then is text used. It owns the bytes until the parse returns,
        // as the parser is given just a pointer to them.
        if (KTFileReader::readWhole (file, text) != 0)
            return {};

        return parseOutsideText (text->getData(), text->getSize(), maxNesting);
    }
}
