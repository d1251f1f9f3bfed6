#pragma once

#include <cstddef>

/** The names of the threads the program starts itself, as ps, top, perf and debuggers
    show them. Every such thread takes its name from here.

    Linux keeps at most 15 bytes of a thread's name and refuses a longer one outright:
    the thread then keeps the name of the thread that started it (mostly the program's),
    and nobody can tell the silent clock from the message thread. So each name is
    checked against that limit here, as the program is compiled.

    The framework's own threads (its timer, the ALSA audio device's "JUCE ALSA", the
    ALSA MIDI input's "JUCE MIDI Input") carry names of the framework's, which fit. */
struct KTThreadNames
{
    static constexpr std::size_t maxLength = 15;

    /** Drives the standalone program where no sound card does (KTSilentClock). */
    static constexpr const char* silentClock = "Zotune clock";

    /** An external MIDI output's sending thread (KTMidiOutputSender). */
    static constexpr const char* midiOutput = "Zotune MIDI out";

    /** Reads presets.xml when another copy may have saved it (KTPresetsStore). */
    static constexpr const char* presetsReader = "Zotune presets";

    static constexpr bool fits (const char* name) noexcept
    {
        std::size_t length = 0;

        while (name[length] != '\0')
            ++length;

        return length > 0 && length <= maxLength;
    }
};

static_assert (KTThreadNames::fits (KTThreadNames::silentClock)
                && KTThreadNames::fits (KTThreadNames::midiOutput)
                && KTThreadNames::fits (KTThreadNames::presetsReader),
               "Linux keeps no thread name longer than 15 bytes");
