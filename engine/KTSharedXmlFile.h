#pragma once

#include "KTTextBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

/** One of the user's XML files that every copy of the program shares ("presets.xml",
    "scales.xml"): what this copy last read or wrote of it, and the rules for reading
    and replacing it.

    Another copy may replace the file at any time. Its stamp (the file's identity, size
    and times) tells whether it is still as this copy last saw it, so the file is read
    again only when it changed: a collection of a thousand presets takes a second to
    parse.

    A file that does not parse may still hold what the user made (a hand edit gone
    wrong, a file from a newer program): it is copied aside as "<name>.bak" (or
    "<name>(2).bak"... when that name is taken) as soon as it is found, once for each
    version, and never replaced before that copy exists.

    A file that cannot be read at all (another user's, one this user may not read, a
    disk error, a named pipe or a device in its place: see KTFileReader) is not a
    damaged one: it holds the user's presets all the same. Nothing is copied aside from
    it and it is never replaced; every change reads it again (the user may have mended
    it) and, while it still cannot be read, fails and says why.

    Not thread-safe: its owner (a store) keeps it on the message thread, and holds the
    file's lock (KTFileLock) around a read that leads to a change and that change's
    write. */
class KTSharedXmlFile
{
public:
    explicit KTSharedXmlFile (const juce::File& file);

    const juce::File& getFile() const noexcept      { return file; }

    /** True when the file is not as this copy last read or wrote it: another copy saved
        it, or someone edited, replaced or removed it. True before the first read, and
        while the last read failed. */
    bool hasChanged() const;

    /** What the last read found: no file, a document, a file that does not parse (or a
        folder in its place), or a file that could not be read. */
    enum class State { missing, readable, damaged, readFailed };

    /** Reads and parses the file through the guard for outside text, and remembers what
        it read. nullptr unless it was readable (getState says why). */
    std::unique_ptr<juce::XmlElement> read();

    State getState() const noexcept                 { return state; }

    /** What identifies one version of the file. */
    struct Stamp
    {
        bool exists = false;
        int error = 0;                  // what stopped a look at a file that may be there
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modifiedNs = 0, changedNs = 0;

        bool operator== (const Stamp& other) const noexcept;
        bool operator!= (const Stamp& other) const noexcept   { return ! operator== (other); }
    };

    /** One version of the file, read whole: its stamp, and its bytes or what stopped the
        read. */
    struct Snapshot
    {
        Stamp stamp;
        std::shared_ptr<KTTextBuffer> data;     // the bytes, when they were read
        int error = 0;                          // 0, or the error number of what stopped the read

        bool isLoaded() const noexcept  { return stamp.exists && error == 0 && data != nullptr; }
    };

    /** Reads the file's bytes as one version of it: read again when another copy replaced
        it in the middle. Touches nothing of this object, so it can run on any thread. */
    static Snapshot takeSnapshot (const juce::File& file);

    /** Remembers what a snapshot of the file found (parsed: whether its bytes parsed), as
        read() does after it parsed: a damaged file is copied aside and told, and one that
        could not be read is told. */
    void recordRead (const Snapshot& snapshot, bool parsed);

    /** True when this copy last read or wrote the version the snapshot holds. */
    bool hasSeen (const Snapshot& snapshot) const noexcept  { return everRead && seen == snapshot.stamp; }

    /** True when the file is still the version the snapshot holds. */
    bool isCurrent (const Snapshot& snapshot) const         { return stampOf (file) == snapshot.stamp; }

    /** Replaces the file with the document, whole or not at all. A damaged file that
        could not yet be copied aside is copied first; without the copy nothing is
        written. Nothing is written over a file whose last read failed: the failure is
        returned ("Could not read presets.xml: permission denied"). */
    juce::Result write (const juce::XmlElement& document);

    /** The same with the content that writeContent writes, and a last word before the
        file is replaced (see KTFileWriter::write). */
    juce::Result write (const std::function<bool (juce::OutputStream&)>& writeContent,
                        const std::function<juce::Result()>& beforeReplacing = nullptr);

    /** Set when a read found the file damaged or could not read it: what the user is
        told, once, with where a damaged file is kept or why the read failed. Empty
        otherwise. */
    juce::String takeUnreadableNotice();

    /** The same, without taking it. */
    const juce::String& getUnreadableNotice() const noexcept { return unreadableNotice; }

private:
    static Stamp stampOf (const juce::File& file);

    juce::File file;
    bool everRead = false;
    Stamp seen;
    State state = State::missing;
    int readError = 0;               // why the last read failed
    bool copiedAside = true;         // a damaged file has its copy
    juce::String unreadableNotice;

    /** The path with the home folder as "~". */
    static juce::String pathAsTheUserKnowsIt (const juce::File& f);

    /** Copies a damaged file (its bytes as read) aside, unless a copy aside holds them
        already; the copy, or File() when it could not be made. */
    juce::File keepUnreadableCopy (const KTTextBuffer& text);

    /** "Could not read <name>: <reason>" for the last read's failure. */
    juce::String describeReadFailure() const;
};
