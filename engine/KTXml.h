#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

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

    /** The first check of parseOutsideText, for a reader of its own: true when the text is
        text at all (strictly valid UTF-8, or UTF-16 with its byte order mark, which is
        made UTF-8 into converted), with utf8 and numBytes then naming the UTF-8 text
        without a byte order mark or closing zeros. */
    bool prepareOutsideText (const char*& utf8, size_t& numBytes, std::string& converted);

    /** Where a document's root and the root's children stand in its text. */
    struct DocumentLayout
    {
        size_t rootStart = 0, rootTagEnd = 0;     // the root's start tag, from its '<' to just past its '>'

        struct Child
        {
            size_t start, tagEnd, end;            // from its '<', past its start tag, past its end
        };

        std::vector<Child> children;              // the root's child elements, in order
    };

    /** Reads the layout of text that prepareOutsideText let through, checking on the way
        that it is one well-formed element: every end tag closes the element that is open,
        by its name, every attribute is quoted, every reference is sound, no element nests
        deeper than maxNesting, no element holds a processing instruction (the framework's
        parser, which may parse an element later, would loop for ever on one), and nothing
        but white space, comments and processing instructions stands before the root. What follows the root's end is not read, as
        the framework's parser does not read it. False when the text is not such an
        element. Builds no elements, so a large document is read in the time it takes to
        pass over its text once. */
    bool readLayout (const char* text, size_t length, DocumentLayout& layout, int maxNesting = 64);

    /** The value of an attribute in a start tag that readLayout let through, its
        references read as the framework's parser reads them; empty when it has none. */
    juce::String readAttribute (const char* tag, size_t length, const char* name);

    /** Reads a file that came from outside (only a regular file: KTFileReader) and
        parses it as parseOutsideText does. nullptr when the file is missing, cannot be
        read or is refused. */
    std::unique_ptr<juce::XmlElement> parseOutsideFile (const juce::File& file, int maxNesting = 64);

    /** The program's text format: XML declaration, lines wrapped at 60 columns, CR LF. */
    juce::XmlElement::TextFormat fileFormat();

    /** The element as text in the program's format. */
    juce::String toText (const juce::XmlElement& element);
}
