#include "FakeLockSystem.h"
#include "KTFileLock.h"
#include "KTFileWriter.h"
#include "OtherCopy.h"
#include "ScopedFileModesHonoured.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zotune::test;

// While one copy of the program holds the lock on presets.xml or scales.xml, no other
// copy changes the file: whatever name or link it reaches the file by, whatever happens
// to the files beside it. Where no lock can be had, a save fails and says so rather than
// going ahead unguarded, unless the file system keeps no locks at all.

namespace
{
    /** A copy that holds the lock throughout is waited for this long, then given up on. */
    constexpr int shortWaitMs = 50;

    const juce::String keptBusy = "Could not save presets.xml: another copy of Zotune keeps it busy";

    bool setMode (const juce::File& file, mode_t mode)
    {
        return ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0;
    }

    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
    };

    Identity identityOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return { info.st_dev, info.st_ino };
    }

    /** How many descriptors of this process are open on the file. Looked up by their
        names in /proc, not through the descriptors, which another thread of the test
        opens and closes meanwhile. */
    int descriptorsOpenOn (Identity file)
    {
        auto count = 0;

        for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
            if (struct stat info {}; ::stat (entry.getFullPathName().toRawUTF8(), &info) == 0
                                      && info.st_dev == file.device && info.st_ino == file.inode)
                ++count;

        return count;
    }

    class FileLock : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (sharedFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (sharedFile().replaceWithText ("<KobaltoneZotune_Presets/>"));
        }

        void TearDown() override
        {
            // Folders this test took rights from are given them back, to be removed.
            for (const auto& folder : folders().findChildFiles (juce::File::findDirectories, false))
                setMode (folder, 0755);

            folders().deleteRecursively();
        }

        /** Where this test keeps its folders (the test's own configuration folder). */
        static juce::File folders()         { return storageFolder().getParentDirectory().getChildFile ("lock-test"); }
        static juce::File sharedFile()      { return folders().getChildFile ("shared").getChildFile ("presets.xml"); }

        /** presets.xml in a folder of its own, a link to the shared file. */
        static juce::File linkIn (const juce::String& folderName)
        {
            const auto link = folders().getChildFile (folderName).getChildFile ("presets.xml");
            link.getParentDirectory().createDirectory();
            sharedFile().createSymbolicLink (link, true);
            return link;
        }
    };
}

/** The lock guards the file itself: a copy that reaches it through a link (from another
    configuration folder, another user's or another machine's settings), or through a
    link in a folder where no file can be made, is kept out while another copy holds it,
    and gets in once it is free. */
TEST_F (FileLock, KeepsOutACopyThatReachesTheFileByAnyName)
{
    const auto first = linkIn ("config-a");
    const auto second = linkIn ("config-b");
    const auto readOnly = linkIn ("read-only-config");
    ASSERT_TRUE (setMode (readOnly.getParentDirectory(), 0555));

    struct Case
    {
        const char* what;
        juce::File holder, contender;
    };

    const Case cases[] = {
        { "the same name", sharedFile(), sharedFile() },
        { "links from two configuration folders", first, second },
        { "a link from a read-only folder, while the file is held", sharedFile(), readOnly },
        { "the file, while it is held through a link from a read-only folder", readOnly, sharedFile() },
    };

    // Root writes into a folder of mode 0555: this thread, where the locks are taken, may not.
    const ScopedFileModesHonoured asAnyUser;
    ASSERT_TRUE (asAnyUser.isInForce());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        {
            const KTFileLock holder (c.holder);
            ASSERT_TRUE (holder.isHeld());

            const KTFileLock contender (c.contender, shortWaitMs);
            EXPECT_FALSE (contender.isHeld());
            EXPECT_EQ (contender.getResult().getErrorMessage(), keptBusy);
        }

        const KTFileLock afterwards (c.contender, shortWaitMs);
        EXPECT_TRUE (afterwards.isHeld());
    }
}

/** A user clearing what looks like clutter, or a sync tool, removes or replaces whatever
    files sit beside presets.xml while a copy holds the lock: the next copy is kept out
    all the same. */
TEST_F (FileLock, NothingRemovedOrReplacedBesideTheFileLetsAnotherCopyIn)
{
    const std::function<void (const juce::File&)> clearings[] = {
        [] (const juce::File& f) { f.deleteFile(); },
        [] (const juce::File& f) { f.replaceWithText ("tidied"); },
    };

    for (const auto& clear : clearings)
    {
        const KTFileLock holder (sharedFile());
        ASSERT_TRUE (holder.isHeld());

        for (const auto& f : sharedFile().getParentDirectory().findChildFiles (juce::File::findFiles, false))
            if (f != sharedFile())
                clear (f);

        const KTFileLock contender (sharedFile(), shortWaitMs);
        EXPECT_FALSE (contender.isHeld());
    }
}

/** Where the file's folder cannot be opened to be locked (a folder the user may write
    to but not list, or a network share whose locks need a file open for writing), a lock
    file beside the file keeps the copies apart; a copy that waited on a lock file that
    was replaced meanwhile does not take the old one for the lock, but waits for the new
    one's holder. */
TEST_F (FileLock, ALockFileKeepsCopiesApartWhereTheFolderCannotBeLocked)
{
    const auto unlisted = folders().getChildFile ("unlisted").getChildFile ("presets.xml");
    ASSERT_TRUE (unlisted.getParentDirectory().createDirectory());
    ASSERT_TRUE (unlisted.replaceWithText ("<KobaltoneZotune_Presets/>"));
    ASSERT_TRUE (setMode (unlisted.getParentDirectory(), 0333));

    const auto lockFile = KTFileLock::lockFileFor (unlisted);
    const ScopedFileModesHonoured asAnyUser;        // the thread below has this thread's rights
    ASSERT_TRUE (asAnyUser.isInForce());

    auto holder = std::make_unique<KTFileLock> (unlisted);
    ASSERT_TRUE (holder->isHeld());
    ASSERT_TRUE (lockFile.existsAsFile());

    {
        const KTFileLock contender (unlisted, shortWaitMs);
        EXPECT_FALSE (contender.isHeld());
    }

    // Another copy opens the lock file and waits for it.
    const auto oldLock = identityOf (lockFile);
    std::atomic<bool> waiting { true }, newHolderGone { false }, enteredOnlyWhenFree { false }, held { false };

    std::thread waiter ([&]
    {
        const KTFileLock lock (unlisted, 60'000);
        enteredOnlyWhenFree = newHolderGone.load();
        held = lock.isHeld();
        waiting = false;
    });

    EXPECT_TRUE (waitFor ([&] { return descriptorsOpenOn (oldLock) == 2; }));

    // The lock file is replaced, and a third copy takes the new one; then the first lets go.
    const auto replacement = lockFile.getSiblingFile ("replacement");
    ASSERT_TRUE (replacement.create());
    ASSERT_TRUE (replacement.moveFileTo (lockFile));
    const auto newLock = identityOf (lockFile);
    const auto newHolder = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (newHolder, 0);
    ASSERT_EQ (::flock (newHolder, LOCK_EX | LOCK_NB), 0);
    holder.reset();

    // The waiting copy finds the old lock file gone and waits on the new one.
    EXPECT_TRUE (waitFor ([&] { return ! waiting || descriptorsOpenOn (newLock) == 2; }));
    newHolderGone = true;
    ::close (newHolder);
    waiter.join();

    EXPECT_TRUE (held);
    EXPECT_TRUE (enteredOnlyWhenFree);
}

/** Where a lock file keeps the copies apart, one removed while a copy holds it lets the
    next copy lock a new file of its name: the holder's change is then not written, and
    says why, so that the two never both replace the file. */
TEST_F (FileLock, AChangeIsNotWrittenOnceItsLockFileWasRemovedWhileHeld)
{
    const auto unlisted = folders().getChildFile ("unlisted").getChildFile ("presets.xml");
    ASSERT_TRUE (unlisted.getParentDirectory().createDirectory());
    ASSERT_TRUE (unlisted.replaceWithText ("<KobaltoneZotune_Presets/>"));
    ASSERT_TRUE (setMode (unlisted.getParentDirectory(), 0333));

    const auto change = [&unlisted] (const KTFileLock& lock)
    {
        return KTFileWriter::write (unlisted, [] (juce::OutputStream& out) { return out.writeText ("<Changed/>", false, false, nullptr); },
                                    [&lock] { return lock.checkStillHeld(); });
    };

    {
        const ScopedFileModesHonoured asAnyUser;
        ASSERT_TRUE (asAnyUser.isInForce());

        const KTFileLock holder (unlisted);
        ASSERT_TRUE (holder.isHeld());
        ASSERT_TRUE (KTFileLock::lockFileFor (unlisted).deleteFile());     // a sync tool tidies up

        const KTFileLock newcomer (unlisted, shortWaitMs);
        ASSERT_TRUE (newcomer.isHeld());

        const auto refused = change (holder);
        EXPECT_TRUE (refused.failed());
        EXPECT_EQ (refused.getErrorMessage(), "Could not save presets.xml: its lock was taken away while it was held, "
                                              "so another copy of Zotune may be changing it");
        EXPECT_EQ (unlisted.loadFileAsString(), "<KobaltoneZotune_Presets/>");

        EXPECT_TRUE (newcomer.checkStillHeld().wasOk());
        EXPECT_TRUE (change (newcomer).wasOk());
    }

    EXPECT_EQ (unlisted.loadFileAsString(), "<Changed/>");
    ASSERT_TRUE (setMode (unlisted.getParentDirectory(), 0755));
    EXPECT_EQ (unlisted.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);    // the file and its lock file
}

/** Where no lock can be had at all (a folder that can neither be opened nor hold a lock
    file, or no folder), a save does not go ahead unguarded: it fails and says why. */
TEST_F (FileLock, WhereNoLockCanBeHadItIsNotTakenAndSaysWhy)
{
    const auto closed = folders().getChildFile ("closed").getChildFile ("presets.xml");
    ASSERT_TRUE (closed.getParentDirectory().createDirectory());
    ASSERT_TRUE (setMode (closed.getParentDirectory(), 0111));

    const auto underAFile = folders().getChildFile ("a-file").getChildFile ("presets.xml");
    ASSERT_TRUE (underAFile.getParentDirectory().create());

    struct Case
    {
        juce::File file;
        const char* reason;
    };

    const Case cases[] = {
        { closed, "permission denied" },
        { underAFile, "a file stands where a folder should be" },
    };

    const ScopedFileModesHonoured asAnyUser;
    ASSERT_TRUE (asAnyUser.isInForce());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        const KTFileLock lock (c.file, shortWaitMs);
        EXPECT_FALSE (lock.isHeld());
        EXPECT_EQ (lock.getResult().getErrorMessage(),
                   juce::String ("Could not save presets.xml: it cannot be locked against other copies of Zotune: ") + c.reason);
    }
}

//==============================================================================
namespace
{
    const juce::String cannotBeLocked = "Could not save presets.xml: it cannot be locked against other copies of Zotune: ";

    /** How a file system answers a flock on a folder where it takes none. */
    struct FolderAnswer
    {
        const char* what;
        int error;
    };

    const FolderAnswer foldersThatTakeNoLock[] = {
        { "no locks for folders (ENOLCK)", ENOLCK },
        { "an invalid argument (EINVAL)", EINVAL },
        { "locks need a file open for writing (EBADF)", EBADF },
        { "not supported for folders (EOPNOTSUPP)", EOPNOTSUPP },
    };
}

/** A file system that locks files but answers a lock on a folder with an error, whatever
    the error: the lock file keeps the copies apart, and another copy is kept out. */
TEST_F (FileLock, AFolderThatTakesNoLockLeavesItToTheLockFile)
{
    for (const auto& folder : foldersThatTakeNoLock)
    {
        SCOPED_TRACE (folder.what);
        const ScopedFakeLockSystem fileSystem ({ folder.error, FakeLockSystem::asTheSystemDoes, 0 });

        {
            const KTFileLock holder (sharedFile());
            ASSERT_TRUE (holder.isHeld()) << holder.getResult().getErrorMessage();
            EXPECT_TRUE (KTFileLock::lockFileFor (sharedFile()).existsAsFile());
            EXPECT_TRUE (holder.checkStillHeld().wasOk());

            const KTFileLock contender (sharedFile(), shortWaitMs);
            EXPECT_FALSE (contender.isHeld());
            EXPECT_EQ (contender.getResult().getErrorMessage(), keptBusy);
        }

        const KTFileLock afterwards (sharedFile(), shortWaitMs);
        EXPECT_TRUE (afterwards.isHeld());
    }
}

/** Where the lock file cannot be locked either: for want of locks, the file system keeps
    none and a save goes ahead as it would without them; for any other reason, no save goes
    ahead unguarded, and the user is told why. */
TEST_F (FileLock, WhereTheLockFileCannotBeLockedEitherOnlyAWantOfLocksLetsASaveGoAhead)
{
    struct LockFileAnswer
    {
        const char* what;
        int error;
        const char* reason;     // what the user is told; nullptr where the save goes ahead
    };

    const LockFileAnswer lockFileAnswers[] = {
        { "no locks (ENOLCK)", ENOLCK, nullptr },
        { "locks not supported (EOPNOTSUPP)", EOPNOTSUPP, nullptr },
        { "locks not implemented (ENOSYS)", ENOSYS, nullptr },
        { "an invalid argument (EINVAL)", EINVAL, "invalid argument" },
        { "a disk error (EIO)", EIO, "the disk reported an error" },
    };

    for (const auto& folder : foldersThatTakeNoLock)
    {
        for (const auto& lockFile : lockFileAnswers)
        {
            SCOPED_TRACE (juce::String ("the folder: ") + folder.what + "; the lock file: " + lockFile.what);
            const ScopedFakeLockSystem fileSystem ({ folder.error, lockFile.error, 0 });

            const KTFileLock lock (sharedFile(), shortWaitMs);

            if (lockFile.reason == nullptr)
            {
                EXPECT_TRUE (lock.isHeld()) << lock.getResult().getErrorMessage();
                EXPECT_TRUE (lock.checkStillHeld().wasOk());
            }
            else
            {
                EXPECT_FALSE (lock.isHeld());
                EXPECT_EQ (lock.getResult().getErrorMessage(), cannotBeLocked + lockFile.reason);
                EXPECT_TRUE (lock.checkStillHeld().failed());
            }
        }
    }
}

/** On a network file system a lock on a folder is taken on one computer alone (the
    kernel's clients of NFS, SMB, 9p and AFS, and FUSE, give folders no lock of their own):
    the lock file, whose lock reaches the server, keeps out a copy on another computer,
    which the contender here stands for. Local file systems keep the folder's lock, which
    leaves no lock file behind. */
TEST_F (FileLock, OnANetworkFileSystemTheLockFileKeepsOtherComputersOut)
{
    struct Type
    {
        const char* what;
        long fileSystemType;
        bool network;
    };

    const Type types[] = {
        { "NFS", NFS_SUPER_MAGIC, true },
        { "SMB (smbfs)", SMB_SUPER_MAGIC, true },
        { "SMB (cifs)", (long) CIFS_SUPER_MAGIC, true },
        { "SMB 2 and 3", (long) SMB2_SUPER_MAGIC, true },
        { "FUSE", FUSE_SUPER_MAGIC, true },
        { "9p", V9FS_MAGIC, true },
        { "AFS", AFS_SUPER_MAGIC, true },
        { "kAFS", AFS_FS_MAGIC, true },
        { "Ceph", CEPH_SUPER_MAGIC, true },
        { "ext4", EXT4_SUPER_MAGIC, false },
        { "tmpfs", TMPFS_MAGIC, false },
        { "overlayfs", OVERLAYFS_SUPER_MAGIC, false },
    };

    for (const auto& type : types)
    {
        SCOPED_TRACE (type.what);
        const auto lockFile = KTFileLock::lockFileFor (sharedFile());
        lockFile.deleteFile();

        // On a local file system the folder is locked as the system locks it.
        const ScopedFakeLockSystem fileSystem ({ type.network ? FakeLockSystem::onThisComputerAlone : FakeLockSystem::asTheSystemDoes,
                                                 FakeLockSystem::asTheSystemDoes, type.fileSystemType });

        {
            const KTFileLock holder (sharedFile());
            ASSERT_TRUE (holder.isHeld()) << holder.getResult().getErrorMessage();
            EXPECT_EQ (lockFile.existsAsFile(), type.network);

            const KTFileLock contender (sharedFile(), shortWaitMs);
            EXPECT_FALSE (contender.isHeld());
            EXPECT_EQ (contender.getResult().getErrorMessage(), keptBusy);
        }

        const KTFileLock afterwards (sharedFile(), shortWaitMs);
        EXPECT_TRUE (afterwards.isHeld());
    }
}

/** Two copies of the program, each in a process of its own, save presets at the same
    moment on a file system whose folders take no lock, or take it on one computer alone:
    every save is kept. (The other answers of a folder lead to the same lock file,
    above.) */
TEST_F (FileLock, TwoCopiesSavingAtOnceWhereFoldersTakeNoLockKeepEverySave)
{
    struct Case
    {
        const char* what;
        FakeLockSystem::Answers answers;
    };

    const Case cases[] = {
        { "folders answer ENOLCK", { ENOLCK, FakeLockSystem::asTheSystemDoes, 0 } },
        { "NFS, whose folders lock on one computer alone", { FakeLockSystem::onThisComputerAlone, FakeLockSystem::asTheSystemDoes, NFS_SUPER_MAGIC } },
    };

    // Unguarded, two copies lose a quarter to a half of 80 saves. Each save reads and
    // writes the whole file, so longer runs cost minutes under the sanitizers.
    constexpr int savesPerCopy = 40;

    const auto presetsFile = storageFolder().getChildFile ("presets.xml");
    const auto go = storageFolder().getSiblingFile ("go");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        storageFolder().deleteRecursively();
        go.deleteFile();

        const auto copyDoing = [&] (const juce::String& prefix)
        {
            auto commands = FakeLockSystem (c.answers).optionForACopy();
            commands.addArray ({ "wait-for", go.getFullPathName(), "save-presets", prefix, juce::String (savesPerCopy) });
            return commands;
        };

        OtherCopy first (copyDoing ("First "));
        OtherCopy second (copyDoing ("Second "));
        ASSERT_TRUE (go.create());

        // Each copy ends well only when every one of its saves was reported done.
        EXPECT_EQ (first.finish(), "");
        EXPECT_EQ (second.finish(), "");

        const auto saved = juce::parseXML (presetsFile);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getNumChildElements(), 2 * savesPerCopy);
    }
}
