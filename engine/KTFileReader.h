#pragma once

#include "KTTextBuffer.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

/** How the program reads a file: only a regular file is read.

    Every file the program reads from the disk (presets.xml, scales.xml, their copies
    aside, state.xml, an imported preset) is opened here. The user's files are regular
    files; a path that leads (through links or not) to anything else is refused at once,
    without waiting and without opening it: a named pipe's open waits for a writer that
    may never come (and releases one that waits for a reader), a device such as
    /dev/zero reads without end, and opening some devices does something by itself. Such
    a path is a file that cannot be read, not a damaged one: it is never copied aside and
    never replaced (KTFileWriter refuses to put a file in its place). */
namespace KTFileReader
{
    /** Error numbers of the program's own, beside the system's errno values (which are
        all far smaller), for a path that leads to something other than a regular file or
        a folder. KTFileWriter::describeReason says what they mean. */
    enum SpecialFileError : int
    {
        isNamedPipe = 1 << 20,
        isDevice,
        isSocket,
        isNotARegularFile
    };

    /** True for one of the error numbers above. */
    bool isSpecialFileError (int errorNumber) noexcept;

    /** What stands at the path, links followed, looked at without opening it: 0 for a
        regular file or nothing at all (or where it cannot be looked at: what then stops a
        read or a write says why), EISDIR for a folder, one of the numbers above for
        anything else. */
    int refusalFor (const juce::File& file);

    /** Reads the whole file into text when it is a regular file. Returns 0, or what
        stopped the read: the system's error number (ENOENT for a missing file), EISDIR
        for a folder, one of the numbers above, or EFBIG when it holds more than maxBytes
        bytes. Never waits for anything but the disk. */
    int readWhole (const juce::File& file, std::shared_ptr<KTTextBuffer>& text,
                   size_t maxBytes = std::numeric_limits<size_t>::max());
}
