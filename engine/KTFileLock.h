#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An advisory lock on one of the user's files that every copy of the program honours:
    the instances in one host, other hosts, and the standalone program alike.

    It is held on "<name>.lock" beside the file it guards (beside the name the copies
    use, so a file kept as a link is guarded where every copy looks for it). The lock
    belongs to the open file, not to the process, so it also keeps two instances in one
    process apart, and the system lets go of it when a copy dies holding it.

    Taken only around a read of the file and the write of one change to it, which
    take well under a second; a copy that holds it for longer is hung, and waiting for
    it is given up after timeoutMs. Never taken on the audio thread. */
class KTFileLock
{
public:
    /** A copy hung in the middle of a save is given this long before a save gives up. */
    static constexpr int defaultTimeoutMs = 10000;

    explicit KTFileLock (const juce::File& guarded, int timeoutMs = defaultTimeoutMs);
    ~KTFileLock();

    /** False when another copy kept the file locked for longer than the time allowed.
        Where no lock file can be made at all (a folder the user cannot write to), the
        lock counts as held: a save there fails on its own, with its own reason. */
    bool isHeld() const noexcept        { return held; }

    static juce::File lockFileFor (const juce::File& guarded);

private:
    int fd = -1;
    std::unique_ptr<juce::InterProcessLock> processLock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (KTFileLock)
};
