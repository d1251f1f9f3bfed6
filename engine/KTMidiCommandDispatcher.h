#pragma once

#include <cstdint>

class KTManager;

/** What each MIDI-learnable command does when its controller arrives: runs on the
    audio thread inside block processing, through the same setters and operations the
    editor uses, and never opens an undo step. */
namespace KTMidiCommandDispatcher
{
    void run (KTManager& manager, uint8_t commandId, uint8_t value);
}
