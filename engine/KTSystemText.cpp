/*
 * Converts C strings to JUCE strings, testing for UTF-8 before choosing how to read them.
 */
#include "KTSystemText.h"

#include <cstring>

namespace KTSystemText
{
    bool isUtf8 (const char* text) noexcept
    {
        return text != nullptr && juce::CharPointer_UTF8::isValidString (text, (int) std::strlen (text));
    }

    juce::String toString (const char* text)
    {
        if (text == nullptr)
            return {};

        if (isUtf8 (text))
            return juce::String::fromUTF8 (text);

        // Bytes that are not valid UTF-8 are read one character per byte.
        return juce::String (juce::CharPointer_ASCII (text));
    }
}
