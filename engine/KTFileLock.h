#pragma once

#include <juce_core/juce_core.h>

#include <memory>

struct statfs;

/** An advisory lock on one of the user's files that every copy of the program honours:
    the instances in one host, other hosts, and the standalone program alike.

    It guards the file itself, wherever the links to it lead: copies that reach it by
    another name (a link from another configuration folder, or from a folder where no
    file can be made) take the same lock. It is held on the folder that holds the file,
    which needs no file of its own that a user or a sync tool could remove or replace
    while it is held; the files in one folder (presets.xml and scales.xml) share it.
    Where that folder cannot be locked for any reason but another copy holding it (a
    folder that cannot be listed, a file system that locks files only), and on network
    file systems, whose folders are locked on one computer alone, a lock file beside the
    file takes its place; a copy that locked such a file after it was removed or replaced
    does not take that for the lock, and tries again.

    The lock belongs to the open file, not to the process, so it also keeps two instances
    in one process apart, and the system lets go of it when a copy dies holding it. For
    the same reason one thread never takes it twice: it would wait for itself.

    Taken only around a read of the file and the write of one change to it, which take
    well under a second; a copy that holds it for longer is hung, and waiting for it is
    given up after timeoutMs. Never taken on the audio thread. */
class KTFileLock
{
public:
    /** A copy hung in the middle of a save is given this long before a save gives up. */
    static constexpr int defaultTimeoutMs = 10000;

    /** timeoutMs: how long a copy that holds the lock is waited for; by default the
        process's time (see setProcessTimeout). */
    explicit KTFileLock (const juce::File& guarded, int timeoutMs = -1);

    /** The time every lock of this process waits by default: defaultTimeoutMs, or less
        for a test of hung copies, which would otherwise wait ten seconds at each save. */
    static void setProcessTimeout (int timeoutMs) noexcept;
    ~KTFileLock();

    /** True when this copy may change the file: it holds the lock, or the file system
        keeps no locks at all (some network shares), where copies cannot be kept apart. */
    bool isHeld() const noexcept                    { return result.wasOk(); }

    /** Ok when held; otherwise what a save that needed the lock tells the user: another
        copy kept the file locked for longer than the time allowed, or no lock could be
        had, and why. */
    const juce::Result& getResult() const noexcept  { return result; }

    /** Whether the lock still keeps other copies out, asked just before a change replaces
        the file: a lock file removed or replaced while it was held (a user clearing what
        looks like clutter, a sync tool) lets the next copy lock another file of its name,
        so the change must not be written. Ok where the file system keeps no locks. */
    juce::Result checkStillHeld() const;

    /** The lock file used where the folder cannot be locked, or is on a network file
        system: beside the file that the links lead to. */
    static juce::File lockFileFor (const juce::File& guarded);

    /** What the lock asks of the system. A test stands in for a file system that answers
        otherwise than the one it runs on (a network share, one that locks no folders). */
    struct System
    {
        virtual ~System() = default;

        /** flock (fd, LOCK_EX | LOCK_NB): 0 once locked, or -1 with errno set. */
        virtual int lockAtOnce (int fd) const = 0;

        /** fstatfs (fd, &info): 0, or -1 with errno set. */
        virtual int describeFileSystem (int fd, struct statfs& info) const = 0;
    };

    /** Every lock of this process taken from now on asks this system; nullptr gives them
        the system's own calls back. It outlives every lock that asked it. */
    static void useSystem (const System* system) noexcept;

private:
    juce::File guarded;
    bool onLockFile = false;
    int fd = -1;
    std::unique_ptr<juce::InterProcessLock> processLock;
    juce::Result result;

    JUCE_DECLARE_NON_COPYABLE (KTFileLock)
};
