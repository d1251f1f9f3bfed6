#include "KTXml.h"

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
}
