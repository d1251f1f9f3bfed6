#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Reading values from XML that came from outside (a host project, a presets or
    scales file, an imported preset), and the program's XML text: its format, and the one
    place that makes it (files are written by KTFileWriter).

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

    /** Parses XML text that came from outside (a host's chunk, an imported file) as XML 1.0
        reads it (see KTXmlReader): nullptr for text that is not one well-formed document,
        in an encoding the reader knows, and for the few well-formed ones it refuses on
        purpose (a document type declaration, a processing instruction inside an element,
        elements nested deeper than maxNesting). Reads exactly numBytes bytes; zero bytes
        at the end are ignored. */
    std::unique_ptr<juce::XmlElement> parseOutsideText (const char* utf8, size_t numBytes, int maxNesting = 64);

    /** The first step of parseOutsideText, for a reader of its own: true when the text is
        text at all, in an encoding that its byte order mark or its declaration names and
        that the reader knows, holding only characters XML allows; utf8 and numBytes then
        name it as UTF-8 (made into converted when it was not), without a byte order mark
        or closing zeros. */
    bool prepareOutsideText (const char*& utf8, size_t& numBytes, std::string& converted);

    /** Where a document's root and the root's children stand in its text. */
    struct DocumentLayout
    {
        size_t rootStart = 0, rootTagEnd = 0;     // the root's start tag, from its '<' to just past its '>'

        struct Child
        {
            size_t start, tagEnd, end;            // from its '<', past its start tag, past its end

            // Its text holds a form of reference that XML 1.0 refuses and that only earlier
            // versions of the program wrote (see KTXmlReader): it must be written anew, not
            // as it stands.
            bool needsRewriting;
        };

        std::vector<Child> children;              // the root's child elements, in order
    };

    /** Reads the layout of text that prepareOutsideText let through, checking on the way
        that it is a document, as parseOutsideText would parse it. False when it is not.
        Builds no elements, so a large document is read in the time it takes to pass over
        its text once. */
    bool readLayout (const char* text, size_t length, DocumentLayout& layout, int maxNesting = 64);

    /** The value of an attribute in a start tag that readLayout let through, read as
        parseOutsideText reads it; empty when it has none. */
    juce::String readAttribute (const char* tag, size_t length, const char* name);

    /** Reads a file that came from outside (only a regular file: KTFileReader) and
        parses it as parseOutsideText does. nullptr when the file is missing, cannot be
        read or is refused. */
    std::unique_ptr<juce::XmlElement> parseOutsideFile (const juce::File& file, int maxNesting = 64);

    /** The program's text format: XML declaration, lines wrapped at 60 columns, CR LF. */
    juce::XmlElement::TextFormat fileFormat();

    /** The text without the characters XML 1.0 cannot hold, not even as a reference (control
        characters other than tab, line feed and carriage return, lone surrogates, U+FFFE,
        U+FFFF): for a name the user gives, so that what is saved is what the user sees. */
    juce::String withoutCharactersXmlCannotHold (const juce::String& text);

    /** Writes the element as XML text: the one place where the program makes XML text, so
        that every XML tool reads whatever it writes. It is what the framework writes for
        the element, without the characters XML 1.0 cannot hold (which the framework would
        write as references that XML forbids). */
    void writeTo (const juce::XmlElement& element, juce::OutputStream& out,
                  const juce::XmlElement::TextFormat& format = fileFormat());

    /** The element as text, as writeTo writes it. */
    juce::String toText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format = fileFormat());
}
