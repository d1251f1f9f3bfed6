#include "KTXml.h"
#include "KTXmlReader.h"
#include "KTXmlText.h"

#include <cmath>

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
        return KTXmlText::prepare (utf8, numBytes, converted);
    }

    std::unique_ptr<juce::XmlElement> parseOutsideText (const char* utf8, size_t numBytes, int maxNesting)
    {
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
        juce::MemoryBlock data;

        if (! file.existsAsFile() || ! file.loadFileAsData (data))
            return {};

        return parseOutsideText (static_cast<const char*> (data.getData()), data.getSize(), maxNesting);
    }
}
