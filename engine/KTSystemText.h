#pragma once

#include <juce_core/juce_core.h>

/** Text that the system hands over: the environment, the command line, its messages.

    Linux and macOS hand text over as UTF-8, but a juce::String (and so a juce::File)
    made from a plain const char* reads it as Latin-1: a folder named "my config ü"
    would become "my config Ã¼", another folder. Every such text becomes a String
    here. */
namespace KTSystemText
{
    /** The text as the String it spells (empty for nullptr). Bytes that are not UTF-8
        are read as Latin-1, as nothing better can be made of them. */
    juce::String toString (const char* text);

    /** True when the text is UTF-8 (nullptr is not). */
    bool isUtf8 (const char* text) noexcept;
}
