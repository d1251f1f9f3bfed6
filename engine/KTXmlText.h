#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

/** XML 1.0 at the level of its characters, for text that came from outside the program:
    which characters a document and its names may hold, and the encodings such text comes
    in, all made strict UTF-8 before the text is read (see KTXmlReader). Nothing here
    depends on the C library's locale. */
namespace KTXmlText
{
    constexpr bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    /** True for the characters XML 1.0 allows in a document; a zero is never one. */
    constexpr bool isXmlCharacter (juce::uint32 c) noexcept
    {
        return c >= 0x20 ? (c < 0xd800 || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff))
                         : (c == '\t' || c == '\n' || c == '\r');
    }

    constexpr bool isAsciiLetter (juce::uint32 c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    constexpr bool isDigit (juce::uint32 c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    /** XML 1.0's NameStartChar. */
    constexpr bool isNameStartCharacter (juce::uint32 c) noexcept
    {
        return isAsciiLetter (c) || c == ':' || c == '_'
            || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
            || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
            || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
            || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
    }

    /** XML 1.0's NameChar. */
    constexpr bool isNameCharacter (juce::uint32 c) noexcept
    {
        return isNameStartCharacter (c) || isDigit (c) || c == '-' || c == '.' || c == 0xb7
            || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
    }

    /** The character of the checked UTF-8 text at i (see prepare), moving i past it. */
    inline juce::uint32 nextCharacter (const char* text, size_t& i) noexcept
    {
        const auto* b = reinterpret_cast<const juce::uint8*> (text) + i;

        if (b[0] < 0x80)  { i += 1; return b[0]; }
        if (b[0] < 0xe0)  { i += 2; return ((b[0] & 0x1fu) << 6) | (b[1] & 0x3fu); }
        if (b[0] < 0xf0)  { i += 3; return ((b[0] & 0x0fu) << 12) | ((b[1] & 0x3fu) << 6) | (b[2] & 0x3fu); }

        i += 4;
        return ((b[0] & 0x07u) << 18) | ((b[1] & 0x3fu) << 12) | ((b[2] & 0x3fu) << 6) | (b[3] & 0x3fu);
    }

    /** ASCII's lower case, whatever the C library's locale (in a Turkish one, the wide
        lower case of 'I' is a dotless i). */
    constexpr char toAsciiLowerCase (char c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
    }

    inline bool startsWith (const char* text, size_t length, size_t i, const char* prefix) noexcept
    {
        const auto prefixLength = std::strlen (prefix);
        return i <= length && length - i >= prefixLength && std::memcmp (text + i, prefix, prefixLength) == 0;
    }

    inline size_t skipSpaces (const char* text, size_t length, size_t i) noexcept
    {
        while (i < length && isSpace (text[i]))
            ++i;

        return i;
    }

    /** Appends the code point as UTF-8. */
    void appendUtf8 (std::string& out, juce::uint32 codePoint);

    /** Makes outside text ready to read (see KTXml::prepareOutsideText). The encoding is
        told by a byte order mark (UTF-8, or UTF-16 in either byte order) or else by the
        XML declaration: UTF-8 (also when none is declared), US-ASCII, ISO-8859-1 and
        windows-1252 are read, as tools that re-encode a file write them; any other is
        refused, as the text could not be read as the user wrote it. */
    bool prepare (const char*& text, size_t& length, std::string& converted);

    /** True when the text starts with an XML declaration ("<?xml" and a blank). */
    bool hasDeclaration (const char* text, size_t length) noexcept;

    /** Reads the XML declaration at the start of the text, leaving end past it and the
        declared encoding's name in encoding (empty when none is declared); false when it
        is not a declaration as XML 1.0 writes it. */
    bool readDeclaration (const char* text, size_t length, size_t& end, std::string& encoding);
}
