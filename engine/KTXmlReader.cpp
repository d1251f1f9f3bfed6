#include "KTXmlReader.h"
#include "KTXmlText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>

using namespace KTXmlText;

namespace
{
    /** For each byte: bit 0 set when it is an ASCII character that may start a name, bit 1
        when it is one that may follow in a name. */
    constexpr auto asciiNameClasses = []
    {
        std::array<juce::uint8, 256> classes {};

        for (juce::uint32 c = 0; c < 128; ++c)
            classes[c] = (juce::uint8) ((isNameStartCharacter (c) ? 1 : 0) | (isNameCharacter (c) ? 2 : 0));

        return classes;
    }();

    /** A table of the bytes that end a run of plain text or of an attribute's value. */
    template <char... stops>
    constexpr std::array<bool, 256> bytesThatStop()
    {
        std::array<bool, 256> table {};
        ((table[(juce::uint8) stops] = true), ...);
        return table;
    }

    constexpr auto characterDataStops = bytesThatStop<'<', '&', ']'>();
    constexpr auto attributeValueStops = bytesThatStop<'<', '&', '"', '\''>();

    /** endOfName for a name that holds a character beyond ASCII. */
    size_t endOfNameBeyondAscii (const char* text, size_t length, size_t i) noexcept
    {
        for (auto first = true; i < length; first = false)
        {
            auto next = i;
            const auto c = nextCharacter (text, next);

            if (! (first ? isNameStartCharacter (c) : isNameCharacter (c)))
                break;

            i = next;
        }

        return i;
    }

    /** Past the name that starts at i; i itself when none does. */
    inline size_t endOfName (const char* text, size_t length, size_t i) noexcept
    {
        // Nearly every name is ASCII, and a presets file holds millions of them.
        if (i < length && (asciiNameClasses[(juce::uint8) text[i]] & 1) != 0)
        {
            auto j = i + 1;

            while (j < length && (asciiNameClasses[(juce::uint8) text[j]] & 2) != 0)
                ++j;

            if (j >= length || (juce::uint8) text[j] < 0x80)
                return j;
        }

        return endOfNameBeyondAscii (text, length, i);
    }

    /** True when the text is word (given in lower case) in any letter case. */
    bool equalsIgnoringCase (const char* text, size_t length, const char* word) noexcept
    {
        if (std::strlen (word) != length)
            return false;

        for (size_t k = 0; k < length; ++k)
            if (toAsciiLowerCase (text[k]) != word[k])
                return false;

        return true;
    }

    /** Where terminator first stands at or after i; the length when nowhere. */
    size_t find (const char* text, size_t length, size_t i, const char* terminator) noexcept
    {
        while (i < length)
        {
            const auto* at = static_cast<const char*> (std::memchr (text + i, terminator[0], length - i));

            if (at == nullptr)
                break;

            i = (size_t) (at - text);

            if (startsWith (text, length, i, terminator))
                return i;

            ++i;
        }

        return length;
    }

    //==============================================================================
    // References.

    struct Reference
    {
        enum class Kind { refused, character, nothing };

        Kind kind = Kind::refused;
        size_t length = 0;
        juce::uint32 character = 0;
        bool earlierForm = false;       // a form XML 1.0 refuses, which earlier versions wrote or read
    };

    /** The reference at text[i] ('&'). A numeric one may have any number of leading zeros;
        one to zero, to a surrogate or past U+10FFFF is refused, as it always was. */
    Reference referenceAt (const char* text, size_t length, size_t i) noexcept
    {
        Reference r;

        if (! startsWith (text, length, i, "&#"))
        {
            static constexpr std::pair<const char*, char> named[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' },
                                                                      { "quot", '"' }, { "apos", '\'' } };
            // The longest, "&quot;", ends five characters after its '&'.
            const auto limit = std::min (length, i + 6);
            const auto end = find (text, limit, i + 1, ";");

            if (end >= limit)
                return r;

            for (const auto& [name, character] : named)
            {
                if (equalsIgnoringCase (text + i + 1, end - i - 1, name))
                {
                    r.kind = Reference::Kind::character;
                    r.length = end + 1 - i;
                    r.character = (juce::uint32) character;
                    r.earlierForm = std::memcmp (text + i + 1, name, end - i - 1) != 0;
                    return r;
                }
            }

            return r;
        }

        auto j = i + 2;
        const auto hex = j < length && (text[j] == 'x' || text[j] == 'X');
        r.earlierForm = hex && text[j] == 'X';
        j += hex ? 1 : 0;
        const auto digitsStart = j;
        juce::uint32 code = 0;

        for (; j < length && text[j] != ';'; ++j)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) text[j])
                                   : (isDigit ((juce::uint8) text[j]) ? text[j] - '0' : -1);

            if (digit < 0)
                return r;

            // Past the last code point it no longer counts; leading zeros never stop it.
            code = std::min (code * (hex ? 16u : 10u) + (juce::uint32) digit, 0x110000u);
        }

        if (j >= length || j == digitsStart || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return r;

        r.length = j + 1 - i;
        r.character = code;
        r.kind = isXmlCharacter (code) ? Reference::Kind::character : Reference::Kind::nothing;
        r.earlierForm = r.earlierForm || r.kind == Reference::Kind::nothing;
        return r;
    }

    /** Appends checked text with its references replaced and its line ends made line
        feeds, as XML 1.0 gives it; in an attribute value, each literal tab and line end
        becomes a space. */
    void appendDecoded (std::string& out, const char* text, size_t start, size_t end, bool isAttributeValue)
    {
        for (auto i = start; i < end;)
        {
            const auto c = text[i];

            if (c == '&')
            {
                const auto r = referenceAt (text, end, i);

                if (r.kind == Reference::Kind::character)
                    appendUtf8 (out, r.character);

                i += std::max (r.length, (size_t) 1);
                continue;
            }

            if (c == '\r')
            {
                out += isAttributeValue ? ' ' : '\n';
                i += (i + 1 < end && text[i + 1] == '\n') ? 2 : 1;
                continue;
            }

            out += (isAttributeValue && (c == '\n' || c == '\t')) ? ' ' : c;
            ++i;
        }
    }

    juce::String attributeValue (const char* text, size_t start, size_t end)
    {
        const auto* value = text + start;
        const auto size = end - start;

        // Nearly every value is a plain number or name.
        if (std::none_of (value, value + size, [] (char c) { return c == '&' || c == '\r' || c == '\n' || c == '\t'; }))
            return juce::String::fromUTF8 (value, (int) size);

        std::string decoded;
        decoded.reserve (size);
        appendDecoded (decoded, text, start, end, true);
        return juce::String::fromUTF8 (decoded.data(), (int) decoded.size());
    }

    //==============================================================================
    // What the pass over a document does with what it finds.

    /** Finds the root and the root's children, and marks the children whose text holds a
        form that only earlier versions wrote. */
    struct LayoutFinder
    {
        KTXml::DocumentLayout& layout;
        const int& earlierForms;
        KTXml::DocumentLayout::Child child {};
        int earlierFormsBeforeChild = 0;       // counted when the root's start tag or the last child ended

        void startElement (size_t depth, size_t tagStart, size_t, size_t, const std::vector<KTXmlReader::Attribute>&, size_t tagEnd)
        {
            if (depth == 0)
            {
                layout.rootStart = tagStart;
                layout.rootTagEnd = tagEnd;
                earlierFormsBeforeChild = earlierForms;
            }
            else if (depth == 1)
            {
                child = { tagStart, tagEnd, 0, false };
            }
        }

        void endElement (size_t depth, size_t end)
        {
            if (depth != 1)
                return;

            child.end = end;
            child.needsRewriting = earlierForms != earlierFormsBeforeChild;
            earlierFormsBeforeChild = earlierForms;
            layout.children.push_back (child);
        }

        void characterData (size_t, size_t)  {}
        void cdata (size_t, size_t)          {}
    };

    /** Builds the framework's elements, in the shape its own parser gives them: text
        made only of white space is left out, text around a comment is one text element,
        and each CDATA section is a text element of its own. */
    struct TreeBuilder
    {
        const char* text;

        struct Level
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        std::vector<Level> levels;        // the open elements, root first
        std::unique_ptr<juce::XmlElement> root;
        std::string pendingText;

        // A document repeats a few names thousands of times: each is looked up in the
        // framework's pool of names (under its lock) once.
        std::unordered_map<std::string_view, juce::Identifier> names;

        const juce::Identifier& nameAt (size_t start, size_t end)
        {
            const std::string_view name (text + start, end - start);

            if (const auto found = names.find (name); found != names.end())
                return found->second;

            // Taken from the checked text as it stands, without a string of its own.
            static_assert (std::is_same_v<juce::String::CharPointerType, juce::CharPointer_UTF8>);
            return names.emplace (name, juce::Identifier (juce::CharPointer_UTF8 (text + start), juce::CharPointer_UTF8 (text + end))).first->second;
        }

        void startElement (size_t, size_t, size_t nameStart, size_t nameEnd,
                           const std::vector<KTXmlReader::Attribute>& attributes, size_t)
        {
            addPendingText();
            auto element = std::make_unique<juce::XmlElement> (nameAt (nameStart, nameEnd));

            for (const auto& a : attributes)
                element->setAttribute (nameAt (a.nameStart, a.nameEnd), attributeValue (text, a.valueStart, a.valueEnd));

            levels.push_back ({ std::move (element), {} });
        }

        void endElement (size_t, size_t)
        {
            addPendingText();
            auto level = std::move (levels.back());
            levels.pop_back();

            // Each added at the front, from the last: adding at the end walks the whole
            // list every time.
            for (auto c = level.children.rbegin(); c != level.children.rend(); ++c)
                level.element->insertChildElement (c->release(), 0);

            if (levels.empty())
                root = std::move (level.element);
            else
                levels.back().children.push_back (std::move (level.element));
        }

        void characterData (size_t start, size_t end)
        {
            appendDecoded (pendingText, text, start, end, false);
        }

        void cdata (size_t start, size_t end)
        {
            addPendingText();
            std::string content;
            appendDecoded (content, text, start, end, false);
            addText (content);
        }

        void addPendingText()
        {
            if (std::any_of (pendingText.begin(), pendingText.end(), [] (char c) { return ! isSpace (c); }))
                addText (pendingText);

            pendingText.clear();
        }

        void addText (const std::string& content)
        {
            levels.back().children.emplace_back (juce::XmlElement::createTextElement (juce::String::fromUTF8 (content.data(), (int) content.size())));
        }
    };
}

//==============================================================================
KTXmlReader::KTXmlReader (const char* textToRead, size_t lengthToRead, int maxNestingToAllow)
    : text (textToRead), length (lengthToRead), maxNesting (maxNestingToAllow)
{
}

//==============================================================================
template <typename Handler>
bool KTXmlReader::read (Handler& handler)
{
    open.clear();
    earlierForms = 0;
    size_t i = 0;
    auto rootEnded = false;

    if (hasDeclaration (text, length))
    {
        std::string encoding;

        if (! readDeclaration (text, length, i, encoding))
            return false;
    }

    while (i < length)
    {
        if (text[i] != '<')
        {
            // Outside the root only white space stands.
            if (open.empty())
            {
                if (! isSpace (text[i]))
                    return false;

                ++i;
                continue;
            }

            const auto start = i;

            if (! skipCharacterData (i))
                return false;

            handler.characterData (start, i);
            continue;
        }

        const auto next = i + 1 < length ? text[i + 1] : '\0';

        if (next == '/')
        {
            if (open.empty() || ! readEndTag (i))
                return false;

            open.pop_back();
            handler.endElement (open.size(), i);
            rootEnded = open.empty();
            continue;
        }

        if (next == '?')
        {
            // Refused among an element's children: see the class's comment.
            if (! open.empty() || ! skipInstruction (i))
                return false;

            continue;
        }

        if (next == '!')
        {
            if (startsWith (text, length, i, "<!--"))
            {
                if (! skipComment (i))
                    return false;

                continue;
            }

            // Besides a comment, only a CDATA section inside an element: a document type
            // declaration, or markup XML does not know, is refused.
            if (open.empty() || ! startsWith (text, length, i, "<![CDATA["))
                return false;

            const auto end = find (text, length, i + 9, "]]>");

            if (end >= length)
                return false;

            handler.cdata (i + 9, end);
            i = end + 3;
            continue;
        }

        // An element without children counts as deep as one with them.
        if (rootEnded || (int) open.size() >= maxNesting)
            return false;

        const auto tagStart = i;
        size_t nameStart = 0, nameEnd = 0;
        auto selfClosing = false;

        if (! readStartTag (i, nameStart, nameEnd, selfClosing))
            return false;

        handler.startElement (open.size(), tagStart, nameStart, nameEnd, attributes, i);

        if (selfClosing)
        {
            handler.endElement (open.size(), i);
            rootEnded = open.empty();
        }
        else
        {
            open.emplace_back (nameStart, nameEnd);
        }
    }

    return rootEnded;
}

bool KTXmlReader::readStartTag (size_t& position, size_t& nameStart, size_t& nameEnd, bool& selfClosing)
{
    // Kept in locals: a presets file holds millions of attributes, and through the
    // references and members every step would be stored and loaded again.
    const auto* const t = text;
    const auto n = length;
    auto i = position;

    nameStart = i + 1;
    nameEnd = endOfName (t, n, nameStart);

    if (nameEnd == nameStart)
        return false;

    attributes.clear();
    juce::uint64 nameBits = 0;
    i = nameEnd;

    for (;;)
    {
        const auto gapStart = i;
        i = skipSpaces (t, n, i);

        if (i >= n)
            return false;

        if (t[i] == '>' || startsWith (t, n, i, "/>"))
        {
            selfClosing = t[i] == '/';
            position = i + (selfClosing ? 2 : 1);
            return true;
        }

        // Attributes stand apart.
        if (i == gapStart)
            return false;

        const auto attributeStart = i;
        const auto attributeEnd = endOfName (t, n, i);
        i = skipSpaces (t, n, attributeEnd);

        if (attributeEnd == attributeStart || i >= n || t[i] != '=')
            return false;

        i = skipSpaces (t, n, i + 1);

        if (i >= n || (t[i] != '"' && t[i] != '\''))
            return false;

        const auto quote = t[i];
        const auto valueStart = ++i;

        for (;;)
        {
            while (i < n && ! attributeValueStops[(juce::uint8) t[i]])
                ++i;

            if (i >= n || t[i] == quote || t[i] == '<')
                break;

            // A reference, or the other quote.
            const auto skipped = t[i] == '&' ? lengthOfReference (i) : 1;

            if (skipped == 0)
                return false;

            i += skipped;
        }

        if (i >= n || t[i] != quote || (int) attributes.size() >= maxAttributes)
            return false;

        // Each attribute once. A bit for each name's length and last two letters (the
        // names of each of Zotune's elements all take bits of their own): only a name whose
        // bit is set already is compared with the others.
        const auto size = attributeEnd - attributeStart;
        const auto bit = juce::uint64 (1) << ((size + (juce::uint8) t[attributeEnd - 1] * 5u
                                                    + (juce::uint8) t[size > 1 ? attributeEnd - 2 : attributeStart] * 18u) & 63);

        if ((nameBits & bit) != 0 && holdsAttributeNamed (attributeStart, size))
            return false;

        nameBits |= bit;

        // Set field by field: a copy of a whole Attribute built on the stack waits for
        // the stores it reads back (this line alone took a third of a presets file's read).
        auto& added = attributes.emplace_back();
        added.nameStart = attributeStart;
        added.nameEnd = attributeEnd;
        added.valueStart = valueStart;
        added.valueEnd = i++;
    }
}

bool KTXmlReader::holdsAttributeNamed (size_t nameStart, size_t size) const noexcept
{
    return std::any_of (attributes.begin(), attributes.end(), [&] (const Attribute& other)
    {
        return other.nameEnd - other.nameStart == size
            && std::memcmp (text + other.nameStart, text + nameStart, size) == 0;
    });
}

bool KTXmlReader::skipComment (size_t& i) const
{
    // "--" ends a comment, and only as "-->".
    const auto end = find (text, length, i + 4, "--");

    if (! startsWith (text, length, end, "-->"))
        return false;

    i = end + 3;
    return true;
}

bool KTXmlReader::skipInstruction (size_t& i) const
{
    // A target named "xml" in any letter case is the declaration, which only starts the text.
    const auto targetEnd = endOfName (text, length, i + 2);

    if (targetEnd == i + 2 || equalsIgnoringCase (text + i + 2, targetEnd - i - 2, "xml")
         || (! startsWith (text, length, targetEnd, "?>") && (targetEnd >= length || ! isSpace (text[targetEnd]))))
        return false;

    const auto end = find (text, length, targetEnd, "?>");

    if (end >= length)
        return false;

    i = end + 2;
    return true;
}

bool KTXmlReader::readEndTag (size_t& i)
{
    const auto nameStart = i + 2;
    const auto nameEnd = endOfName (text, length, nameStart);
    const auto [openStart, openEnd] = open.back();

    // It closes the element that is open, by its name.
    if (nameEnd - nameStart != openEnd - openStart || std::memcmp (text + nameStart, text + openStart, openEnd - openStart) != 0)
        return false;

    i = skipSpaces (text, length, nameEnd);

    if (i >= length || text[i] != '>')
        return false;

    ++i;
    return true;
}

bool KTXmlReader::skipCharacterData (size_t& position)
{
    const auto* const t = text;
    const auto n = length;
    auto i = position;

    for (;;)
    {
        while (i < n && ! characterDataStops[(juce::uint8) t[i]])
            ++i;

        if (i >= n || t[i] == '<')
        {
            position = i;
            return true;
        }

        // A reference, a ']' that does not end "]]>".
        const auto skipped = t[i] == '&' ? lengthOfReference (i) : (startsWith (t, n, i, "]]>") ? 0 : 1);

        if (skipped == 0)
            return false;

        i += skipped;
    }
}

size_t KTXmlReader::lengthOfReference (size_t i)
{
    const auto r = referenceAt (text, length, i);

    if (r.kind == Reference::Kind::refused)
        return 0;

    earlierForms += r.earlierForm ? 1 : 0;
    return r.length;
}

//==============================================================================
bool KTXmlReader::readLayout (KTXml::DocumentLayout& layout)
{
    layout = {};
    LayoutFinder finder { layout, earlierForms };
    return read (finder);
}

std::unique_ptr<juce::XmlElement> KTXmlReader::readDocument()
{
    TreeBuilder builder { text, {}, {}, {}, {} };
    builder.levels.reserve ((size_t) maxNesting);

    if (! read (builder))
        return {};

    return std::move (builder.root);
}

juce::String KTXmlReader::readAttribute (const char* tag, size_t length, const char* name)
{
    KTXmlReader reader (tag, length, 1);
    size_t i = 0, nameStart = 0, nameEnd = 0;
    auto selfClosing = false;

    if (length == 0 || tag[0] != '<' || ! reader.readStartTag (i, nameStart, nameEnd, selfClosing))
        return {};

    const auto nameLength = std::strlen (name);

    for (const auto& a : reader.attributes)
        if (a.nameEnd - a.nameStart == nameLength && std::memcmp (tag + a.nameStart, name, nameLength) == 0)
            return attributeValue (tag, a.valueStart, a.valueEnd);

    return {};
}
