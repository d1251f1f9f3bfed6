#include "KTFileLock.h"
#include "KTFileWriter.h"

#include <atomic>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdint>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
 #include <linux/magic.h>
 #include <sys/vfs.h>
#elif JUCE_MAC || JUCE_BSD
 #include <sys/param.h>
 #include <sys/mount.h>
#endif

namespace
{
    juce::Result keptBusy (const juce::File& guarded)
    {
        return juce::Result::fail ("Could not save " + guarded.getFileName() + ": another copy of Zotune keeps it busy");
    }

    juce::Result cannotLock (const juce::File& guarded, int errorNumber)
    {
        return juce::Result::fail ("Could not save " + guarded.getFileName()
                                   + ": it cannot be locked against other copies of Zotune: "
                                   + KTFileWriter::describeReason (errorNumber));
    }

    std::atomic<int> processTimeoutMs { KTFileLock::defaultTimeoutMs };

    std::atomic<const KTFileLock::System*> standIn { nullptr };

   #if ! JUCE_WINDOWS
    struct SystemCalls final : KTFileLock::System
    {
        int lockAtOnce (int fd) const override                              { return ::flock (fd, LOCK_EX | LOCK_NB); }
        int describeFileSystem (int fd, struct statfs& info) const override { return ::fstatfs (fd, &info); }
    };

    const KTFileLock::System& lockSystem()
    {
        static const SystemCalls systemCalls;

        if (const auto* system = standIn.load())
            return *system;

        return systemCalls;
    }

    /** True on a file system shared over a network, whose folders are locked on this
        computer alone while a lock on a file reaches every computer that shares it: there
        the lock file keeps the copies apart, and the folder would let a second computer
        that shares the home folder save at the same time.
        - NFS: its folder operations (fs/nfs/dir.c) have no lock operation, so the kernel
          locks a folder for this client only; a file's flock goes to the server as a
          byte-range lock over the whole file (which needs the file open for writing).
        - SMB (fs/smb/client, cifs and smb2/3 alike): the folder operations (cifs_dir_ops)
          have no lock operation either; a file's flock (cifs_flock) is sent to the
          server as a byte-range lock, unless mounted with nobrl, where nothing reaches it.
        - FUSE (sshfs, network file systems in a process of their own): its folder
          operations have no lock; a file's flock goes to the file system's process.
        - 9p and AFS: their folder operations have no flock either; a file's goes to the
          server.
        - Ceph: the kernel client's folders do take a flock through the metadata servers
          (ceph_dir_fops), but its files' flock goes there as well: the lock file serves
          as surely without resting on every client and version doing so for folders.
        Elsewhere (macOS, the BSDs) the system says itself whether a file system is local. */
    bool isOnNetworkFileSystem (int fd)
    {
        struct statfs info {};

        if (lockSystem().describeFileSystem (fd, info) != 0)
            return false;

       #if JUCE_LINUX
        // f_type is the magic number of linux/magic.h; read as 32 bits, as some systems
        // give it sign-extended.
        switch ((std::uint32_t) info.f_type)
        {
            case NFS_SUPER_MAGIC:
            case SMB_SUPER_MAGIC:
            case CIFS_SUPER_MAGIC:
            case SMB2_SUPER_MAGIC:
            case FUSE_SUPER_MAGIC:
            case V9FS_MAGIC:
            case AFS_SUPER_MAGIC:
            case AFS_FS_MAGIC:
            case CEPH_SUPER_MAGIC:
                return true;
            default:
                return false;
        }
       #elif JUCE_MAC || JUCE_BSD
        return (info.f_flags & MNT_LOCAL) == 0;
       #else
        return false;
       #endif
    }

    /** The folder whose lock guards the file: the one that holds the file the links lead to. */
    juce::File lockFolderFor (const juce::File& guarded)
    {
        return KTFileWriter::resolveLinks (guarded).getParentDirectory();
    }

    /** True when the path still names what the descriptor has open: a lock taken on a
        lock file that was removed or replaced meanwhile (or on a folder that was moved)
        keeps out no copy that comes after. */
    bool stillNamedBy (int fd, const juce::File& path)
    {
        struct stat opened {}, named {};

        return ::fstat (fd, &opened) == 0 && ::stat (path.getFullPathName().toRawUTF8(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    /** An answer that says the file system keeps no locks at all (some network shares; a
        Lustre mount without its flock option answers that flock is not implemented). */
    bool keepsNoLocks (int errorNumber)
    {
       #if ENOTSUP != EOPNOTSUPP
        if (errorNumber == ENOTSUP)
            return true;
       #endif

        return errorNumber == ENOLCK || errorNumber == EOPNOTSUPP || errorNumber == ENOSYS;
    }

    /** Opens what the lock is taken on: the folder, opened read-only, a lock that
        nothing can remove by accident; or, where it cannot be opened (a folder that
        cannot be listed), on a network file system, or where onLockFile is set, a lock
        file beside the file. The descriptor, or -1 with errno set. */
    int openLockTarget (const juce::File& guarded, bool& onLockFile)
    {
        if (! onLockFile)
        {
            const auto folder = lockFolderFor (guarded);
            folder.createDirectory();

            if (const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
            {
                if (! isOnNetworkFileSystem (fd))
                    return fd;

                ::close (fd);
            }

            onLockFile = true;
        }

        // Never waits on what stands at the lock file's path (a pipe someone put there),
        // nor makes a terminal the process's own.
        return ::open (KTFileLock::lockFileFor (guarded).getFullPathName().toRawUTF8(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    }

    /** Locks the open folder or lock file: 0 once locked, EWOULDBLOCK when another copy
        kept it past giveUpAt, or what stopped it being locked. Polled rather than waited
        for, so that a hung copy costs a bounded wait. */
    int lockBefore (int fd, double giveUpAt)
    {
        for (;;)
        {
            if (lockSystem().lockAtOnce (fd) == 0)
                return 0;

            if (errno == EINTR)
                continue;

            if (errno != EWOULDBLOCK)
                return errno;

            if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
                return EWOULDBLOCK;

            juce::Thread::sleep (2);
        }
    }
   #endif
}

void KTFileLock::useSystem (const System* system) noexcept
{
    standIn = system;
}

void KTFileLock::setProcessTimeout (int timeoutMs) noexcept
{
    processTimeoutMs = timeoutMs;
}

KTFileLock::KTFileLock (const juce::File& guardedFile, int timeoutMs)
    : guarded (guardedFile), result (juce::Result::ok())
{
    if (timeoutMs < 0)
        timeoutMs = processTimeoutMs.load();

   #if ! JUCE_WINDOWS
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        const auto candidate = openLockTarget (guarded, onLockFile);

        if (candidate < 0)
        {
            result = cannotLock (guarded, errno);
            return;
        }

        const auto error = lockBefore (candidate, giveUpAt);

        // Named again from the start: a link may lead elsewhere by now.
        if (error == 0 && stillNamedBy (candidate, onLockFile ? lockFileFor (guarded) : lockFolderFor (guarded)))
        {
            fd = candidate;
            return;
        }

        ::close (candidate);

        if (error == 0)
        {
            // What was locked is no longer what the copies look for: locked again as it is now.
            if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            {
                result = keptBusy (guarded);
                return;
            }

            continue;
        }

        // A folder that cannot be locked for any reason but another copy holding it (a
        // file system whose locks need a file open for writing, or that locks files
        // only) leaves it to the lock file: the copies are kept apart all the same.
        if (error != EWOULDBLOCK && ! onLockFile)
        {
            onLockFile = true;
            continue;
        }

        // Where the file system keeps no locks, not even on a file, copies cannot be kept
        // apart: the save goes ahead as it would without the lock.
        if (error == EWOULDBLOCK)
            result = keptBusy (guarded);
        else if (! keepsNoLocks (error))
            result = cannotLock (guarded, error);

        return;
    }
   #else
    // A named lock of the system's, one per file the links lead to; the copies in one
    // process are kept apart by the store they share.
    const auto resolved = KTFileWriter::resolveLinks (guarded).getFullPathName().toLowerCase();
    processLock = std::make_unique<juce::InterProcessLock> ("Zotune-" + juce::String::toHexString (resolved.hashCode64()));

    if (! processLock->enter (timeoutMs))
        result = keptBusy (guarded);
   #endif
}

KTFileLock::~KTFileLock()
{
   #if ! JUCE_WINDOWS
    // Closing lets go of the lock. A lock file stays: removing it could let a copy lock
    // a file that another copy has just opened by its old name.
    if (fd >= 0)
        ::close (fd);
   #endif
}

juce::Result KTFileLock::checkStillHeld() const
{
   #if ! JUCE_WINDOWS
    if (fd >= 0 && ! stillNamedBy (fd, onLockFile ? lockFileFor (guarded) : lockFolderFor (guarded)))
        return juce::Result::fail ("Could not save " + guarded.getFileName()
                                   + ": its lock was taken away while it was held, so another copy of Zotune may be changing it");
   #endif

    return result;
}

juce::File KTFileLock::lockFileFor (const juce::File& guarded)
{
    const auto resolved = KTFileWriter::resolveLinks (guarded);
    return resolved.getSiblingFile (resolved.getFileName() + ".lock");
}
