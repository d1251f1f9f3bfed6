#pragma once

#include <juce_core/juce_core.h>

/** Reading values from XML that came from outside (a host project, a presets or
    scales file, an imported preset), and the program's XML text format (files are
    written by KTFileWriter).

    Every value read is forced into the range the model accepts before it reaches it,
    so nothing read can index past an array or divide by zero. */
namespace KTXml
{
    /** The first child whose tag matches ignoring case, or nullptr. */
    const juce::XmlElement* findChild (const juce::XmlElement* parent, juce::StringRef tag) noexcept;
    juce::XmlElement* findChild (juce::XmlElement* parent, juce::StringRef tag) noexcept;

    /** An integer attribute (0 when not a number, the default when missing), limited to
        lo..hi. */
    int getInt (const juce::XmlElement& element, juce::StringRef name, int defaultValue, int lo, int hi);

    /** True when the attribute holds a whole number in decimal digits, with an optional
        sign and blanks around it ("wide", "", "12px" and "1.5" do not). */
    bool holdsWholeNumber (const juce::XmlElement& element, juce::StringRef name);

    /** A floating-point attribute; not-finite values give the default; limited to lo..hi. */
    double getDouble (const juce::XmlElement& element, juce::StringRef name, double defaultValue, double lo, double hi);

    /** True when the value's first non-blank character is 1, t, T, y or Y. */
    bool getBool (const juce::XmlElement& element, juce::StringRef name, bool defaultValue);

    /** True only when the attribute's integer value is exactly 1. */
    bool getExactlyOne (const juce::XmlElement& element, juce::StringRef name);

    /** Parses XML text that came from outside (a host's chunk, an imported file).

        Returns nullptr, without parsing, for text that is not strictly valid UTF-8
        (overlong forms, surrogates, code points above U+10FFFF, stray or missing
        continuation bytes, a zero byte with text after it), that carries a document type
        declaration (its entities could expand without bound), or whose elements nest
        deeper than maxNesting (the framework's parser descends recursively, so thousands
        of levels could exhaust the stack), or that holds a processing instruction inside
        an element (followed by text, it makes the parser loop for ever). Reads exactly
        numBytes bytes; zero bytes at the end are ignored. A leading UTF-8 byte order mark
        is skipped; text that starts with a UTF-16 byte order mark (either byte order) is
        made UTF-8 first, and refused when it has an odd number of bytes or an unpaired
        surrogate. */
    std::unique_ptr<juce::XmlElement> parseOutsideText (const char* utf8, size_t numBytes, int maxNesting = 64);

    /** Reads a file that came from outside and parses it as parseOutsideText does.
        nullptr when the file is missing, cannot be read or is refused. */
    std::unique_ptr<juce::XmlElement> parseOutsideFile (const juce::File& file, int maxNesting = 64);

    /** The program's text format: XML declaration, lines wrapped at 60 columns, CR LF. */
    juce::XmlElement::TextFormat fileFormat();

    /** The element as text in the program's format. */
    juce::String toText (const juce::XmlElement& element);
}
