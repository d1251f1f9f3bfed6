#pragma once

#include "KTXml.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** Reads XML text that came from outside the program (a host's chunk, the user's files,
    an imported preset) as XML 1.0 reads it, and builds the framework's elements from it.

    The framework's own parser is never given such text: it decides which letters a name
    may hold by the C library's locale, ignores the declared encoding and whatever follows
    the root element, reads references it should refuse, and loops for ever on some hand
    edits. This reader reads the text in one pass, which either builds nothing (the layout
    of a large presets file is read in the time it takes to pass over it once) or builds
    the elements, which it lets go of when the text turns out not to be a document.

    A document is one root element, with nothing but white space, comments and processing
    instructions before it (after an optional XML declaration) and after it. Every other
    well-formedness rule of XML 1.0 holds too: names of any script, quoted attribute
    values, each attribute once, end tags that close their element, sound references,
    comments without "--", no "]]>" in text, and only the characters XML allows. Values
    and text are read as XML 1.0 gives them (line ends as line feeds; in an attribute, a
    literal tab or line end as a space).

    Refused on purpose, though XML 1.0 allows them:
    - a document type declaration: its entities could grow without bound;
    - a processing instruction inside an element: earlier versions of the program, which
      share the user's files, loop for ever on one followed by text;
    - elements nested deeper than the limit: the framework copies, writes and frees its
      elements recursively, so that thousands of levels could exhaust the stack;
    - more than maxAttributes attributes on one element: the framework's element takes
      time that grows with their square.

    Read, though XML 1.0 refuses them, because earlier versions of the program read them
    or wrote them: named references in other letter case ("&AMP;") and hexadecimal ones
    with a capital X ("&#X41;"), read as their characters; and references to characters
    XML cannot hold (control characters, U+FFFE, U+FFFF), which earlier versions wrote for
    such characters pasted into a name, read as nothing. Refusing them would set aside a
    user's whole collection, or a host project, for one character of one name. */
class KTXmlReader
{
public:
    /** A reader of the text, made ready by KTXmlText::prepare. */
    KTXmlReader (const char* text, size_t length, int maxNesting);

    /** The document's layout, checking that it is one (see KTXml::readLayout); the
        children whose text holds a form that earlier versions wrote are marked for
        rewriting. */
    bool readLayout (KTXml::DocumentLayout& layout);

    /** The document's root element with everything inside it, or nullptr when the text is
        not a document. */
    std::unique_ptr<juce::XmlElement> readDocument();

    /** The value of an attribute in a start tag that readLayout let through; empty when it
        has none. */
    static juce::String readAttribute (const char* tag, size_t length, const char* name);

    /** The most attributes one element may have: Zotune writes at most a few dozen. */
    static constexpr int maxAttributes = 256;

    /** Where an attribute stands in the text: its name, and its value inside the quotes. */
    struct Attribute
    {
        size_t nameStart, nameEnd, valueStart, valueEnd;
    };

private:
    const char* const text;
    const size_t length;
    const int maxNesting;

    std::vector<std::pair<size_t, size_t>> open;    // the names of the open elements, root first
    std::vector<Attribute> attributes;              // of the last start tag read
    int earlierForms = 0;                           // references read so far in forms only earlier versions wrote

    template <typename Handler>
    bool read (Handler& handler);

    bool readStartTag (size_t& position, size_t& nameStart, size_t& nameEnd, bool& selfClosing);
    bool readEndTag (size_t& i);
    bool skipCharacterData (size_t& i);
    /** The length of the reference at i, which it counts; 0 when it is refused. */
    size_t lengthOfReference (size_t i);
    bool holdsAttributeNamed (size_t nameStart, size_t size) const noexcept;
    bool skipComment (size_t& i) const;
    bool skipInstruction (size_t& i) const;

    JUCE_DECLARE_NON_COPYABLE (KTXmlReader)
};
