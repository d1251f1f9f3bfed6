#include "KTFileLock.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

KTFileLock::KTFileLock (const juce::File& guarded, int timeoutMs)
{
   #if ! JUCE_WINDOWS
    const auto lockFile = lockFileFor (guarded);
    lockFile.getParentDirectory().createDirectory();
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);

    if (fd < 0)
    {
        held = true;
        return;
    }

    // Polled rather than waited for, so that a hung copy costs a bounded wait.
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            // A file system without locks (some network shares) cannot keep copies
            // apart; the save goes ahead as it would without the lock.
            held = true;
            return;
        }

        if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            return;

        juce::Thread::sleep (2);
    }
   #else
    // A named lock of the system's, one per file; the copies in one process are kept
    // apart by the store they share.
    processLock = std::make_unique<juce::InterProcessLock> ("Zotune-" + juce::String::toHexString (guarded.getFullPathName().hashCode64()));
    held = processLock->enter (timeoutMs);
   #endif
}

KTFileLock::~KTFileLock()
{
   #if ! JUCE_WINDOWS
    // Closing lets go of the lock. The lock file stays: removing it could let a copy
    // lock a file that another copy has just opened by its old name.
    if (fd >= 0)
        ::close (fd);
   #endif
}

juce::File KTFileLock::lockFileFor (const juce::File& guarded)
{
    return guarded.getSiblingFile (guarded.getFileName() + ".lock");
}
