#include "KTFileWriter.h"
#include "KTFileReader.h"
#include "KTSystemText.h"
#include "KTXml.h"

#include <cerrno>
#include <cstring>
#include <memory>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    constexpr const char* temporaryMark = "_temp";
    constexpr int maxLinksFollowed = 40;   // as many as the system itself follows

    juce::String reasonFor (int errorNumber)
    {
        switch (errorNumber)
        {
            case ENOSPC:        return "no space left on the disk";
           #ifdef EDQUOT
            case EDQUOT:        return "the disk quota is used up";
           #endif
            case EFBIG:         return "the file is larger than the system allows";
            case EACCES:
            case EPERM:         return "permission denied";
            case EROFS:         return "the disk is read-only";
            case EIO:           return "the disk reported an error";
            case ENOENT:        return "its folder does not exist";
            case EISDIR:        return "a folder has that name";
            case ENOTDIR:       return "a file stands where a folder should be";
            case ELOOP:         return "its links go round in a circle";
            case ENAMETOOLONG:  return "its name is too long";
            case EMFILE:
            case ENFILE:        return "too many files are open";
            case KTFileReader::isNamedPipe:         return "it is a named pipe, not a file";
            case KTFileReader::isDevice:            return "it is a device, not a file";
            case KTFileReader::isSocket:            return "it is a socket, not a file";
            case KTFileReader::isNotARegularFile:   return "it is not a regular file";
            default:            break;
        }

        // In the user's language where the host set one, and then in UTF-8.
        const auto text = KTSystemText::toString (std::strerror (errorNumber));
        return text.substring (0, 1).toLowerCase() + text.substring (1);
    }

    juce::File temporaryFileFor (const juce::File& destination)
    {
        const auto hex = juce::String::toHexString (juce::Random().nextInt64());
        return destination.getSiblingFile (destination.getFileNameWithoutExtension() + temporaryMark + hex
                                           + destination.getFileExtension());
    }

   #if ! JUCE_WINDOWS
    /** Makes the folder and any missing folders above it; 0 or the error number. */
    int makeFolders (const juce::File& folder)
    {
        if (folder.isDirectory())
            return 0;

        const auto parent = folder.getParentDirectory();

        if (parent != folder)
            if (const auto error = makeFolders (parent); error != 0)
                return error;

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || errno == EEXIST)
            return folder.isDirectory() ? 0 : ENOTDIR;

        return errno;
    }

    /** Writes everything, however the system splits it; 0 or the error number. */
    int writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return errno;
            }

            // A regular file that takes nothing more is as full as the disk.
            if (written == 0)
                return ENOSPC;

            data += written;
            numBytes -= (size_t) written;
        }

        return 0;
    }

    /** A stream into an open file that remembers the first write the system did not
        take whole, and takes nothing after it. */
    class DescriptorStream : public juce::OutputStream
    {
    public:
        explicit DescriptorStream (int fileDescriptor) : fd (fileDescriptor) {}

        bool write (const void* data, size_t numBytes) override
        {
            if (error != 0)
                return false;

            if (numBytes == 0)
                return true;

            if (buffered + numBytes > sizeof (buffer))
            {
                flushBuffer();

                if (numBytes >= sizeof (buffer))
                {
                    if (error == 0)
                        error = writeAll (fd, static_cast<const char*> (data), numBytes);

                    position += (juce::int64) numBytes;
                    return error == 0;
                }
            }

            std::memcpy (buffer + buffered, data, numBytes);
            buffered += numBytes;
            position += (juce::int64) numBytes;
            return true;
        }

        void flush() override                           { flushBuffer(); }
        juce::int64 getPosition() override              { return position; }
        bool setPosition (juce::int64) override         { return false; }

        /** 0 when every byte went to the file so far, or the first error number. */
        int getError()
        {
            flushBuffer();
            return error;
        }

    private:
        int fd;
        int error = 0;
        char buffer[1 << 16];
        size_t buffered = 0;
        juce::int64 position = 0;

        void flushBuffer()
        {
            if (error == 0 && buffered > 0)
                error = writeAll (fd, buffer, buffered);

            buffered = 0;
        }
    };

    /** The error number writeThroughTemporaryFile returns when beforeReplacing refused. */
    constexpr int refusedBeforeReplacing = -1;

    /** Creates the temporary file, fills it, and puts it in place of destination; 0 or
        the error number, with no temporary file left behind. */
    int writeThroughTemporaryFile (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writeContent,
                                   const std::function<bool()>& beforeReplacing)
    {
        // A file the user made private stays private; a new one gets the usual rights.
        struct stat existing {};
        const auto keepsMode = ::stat (destination.getFullPathName().toRawUTF8(), &existing) == 0;

        juce::File temporary;
        int fd = -1;

        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
        {
            temporary = temporaryFileFor (destination);
            fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd < 0 && errno != EEXIST)
                return errno;
        }

        if (fd < 0)
            return EEXIST;

        auto error = 0;

        {
            auto stream = std::make_unique<DescriptorStream> (fd);
            const auto made = writeContent (*stream);
            error = stream->getError();

            if (error == 0 && ! made)
                error = EINVAL;
        }

        if (error == 0 && keepsMode && ::fchmod (fd, existing.st_mode & 07777) != 0)
            error = errno;

        // Only a sync says the bytes are on the disk: a full disk can refuse them here.
        if (error == 0 && ::fsync (fd) != 0)
            error = errno;

        if (::close (fd) != 0 && error == 0)
            error = errno;

        if (error == 0 && beforeReplacing != nullptr && ! beforeReplacing())
            error = refusedBeforeReplacing;

        // Looked at once more: something else may have taken the file's place while the
        // new content was written.
        if (error == 0)
            error = KTFileReader::refusalFor (destination);

        if (error == 0 && ::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
            error = errno;

        if (error != 0)
        {
            ::unlink (temporary.getFullPathName().toRawUTF8());
            return error;
        }

        // The rename itself lasts a power cut only once the folder is synced as well.
        const auto folder = ::open (destination.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (folder >= 0)
        {
            ::fsync (folder);
            ::close (folder);
        }

        return 0;
    }
   #else
    int makeFolders (const juce::File& folder)
    {
        return folder.createDirectory().wasOk() ? 0 : EACCES;
    }

    constexpr int refusedBeforeReplacing = -1;

    int writeThroughTemporaryFile (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writeContent,
                                   const std::function<bool()>& beforeReplacing)
    {
        juce::TemporaryFile temporary (destination);
        juce::int64 expectedSize = 0;

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! writeContent (out))
                return ENOSPC;

            out.flush();
            expectedSize = out.getPosition();

            if (out.getStatus().failed())
                return ENOSPC;
        }

        // The stream does not see every short write: the size on the disk tells.
        if (temporary.getFile().getSize() != expectedSize)
            return ENOSPC;

        if (beforeReplacing != nullptr && ! beforeReplacing())
            return refusedBeforeReplacing;

        return temporary.overwriteTargetFileWithTemporary() ? 0 : EACCES;
    }
   #endif
}

namespace KTFileWriter
{
    juce::String describeFailure (const juce::File& target, int errorNumber)
    {
        return "Could not save " + target.getFileName() + ": " + describeReason (errorNumber);
    }

    juce::String describeReason (int errorNumber)
    {
        return reasonFor (errorNumber);
    }

    juce::File resolveLinks (const juce::File& target)
    {
        auto file = target;

        for (int i = 0; i < maxLinksFollowed && file.isSymbolicLink(); ++i)
            file = file.getLinkedTarget();

        return file;
    }

    juce::Result write (const juce::File& target, const void* data, size_t numBytes)
    {
        return write (target, [data, numBytes] (juce::OutputStream& out) { return out.write (data, numBytes); });
    }

    juce::Result write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                        const std::function<juce::Result()>& beforeReplacing)
    {
        if (target == juce::File())
            return juce::Result::fail ("Could not save: no file was given");

        const auto destination = resolveLinks (target);

        if (destination.isSymbolicLink())
            return juce::Result::fail (describeFailure (target, ELOOP));

        // Only a regular file is replaced: a rename would put a file in the place of a
        // folder, a named pipe or a device node just as well. A file the user chose in an
        // export dialog is no exception: a pipe or a device there is almost always a slip
        // in a list of files, and what is written into one is no file made whole or not at
        // all (a pipe's reader may get half of it, and without a reader the write waits,
        // on the message thread). The user is told, and nothing is lost.
        if (const auto refusal = KTFileReader::refusalFor (destination); refusal != 0)
            return juce::Result::fail (describeFailure (target, refusal));

        if (const auto error = makeFolders (destination.getParentDirectory()); error != 0)
            return juce::Result::fail (describeFailure (target, error));

        auto refusal = juce::Result::ok();
        const auto mayReplace = [&beforeReplacing, &refusal]
        {
            refusal = beforeReplacing();
            return refusal.wasOk();
        };

        const auto error = writeThroughTemporaryFile (destination, writeContent,
                                                      beforeReplacing != nullptr ? std::function<bool()> (mayReplace) : nullptr);

        if (error == refusedBeforeReplacing)
            return refusal;

        if (error != 0)
            return juce::Result::fail (describeFailure (target, error));

        return juce::Result::ok();
    }

    juce::Result writeXml (const juce::XmlElement& element, const juce::File& target)
    {
        return write (target, [&element] (juce::OutputStream& out)
        {
            KTXml::writeTo (element, out);
            return true;
        });
    }

    bool isTemporaryFileOf (const juce::File& candidate, const juce::File& target)
    {
        if (candidate.getParentDirectory() != target.getParentDirectory()
             || candidate.getFileExtension() != target.getFileExtension())
            return false;

        const auto prefix = target.getFileNameWithoutExtension() + temporaryMark;
        const auto stem = candidate.getFileNameWithoutExtension();

        if (! stem.startsWith (prefix) || stem.length() == prefix.length())
            return false;

        return stem.substring (prefix.length()).containsOnly ("0123456789abcdefABCDEF");
    }

    int removeLeftoverTemporaryFiles (const juce::File& target, juce::RelativeTime minAge)
    {
        const auto cutoff = juce::Time::getCurrentTime() - minAge;
        auto removed = 0;

        juce::Array<juce::File> targets { target };
        const auto linked = resolveLinks (target);

        if (linked != target)
            targets.add (linked);

        for (const auto& file : targets)
        {
            const auto pattern = file.getFileNameWithoutExtension() + temporaryMark + "*" + file.getFileExtension();

            for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, pattern,
                                                                    juce::File::findFiles))
            {
                if (isTemporaryFileOf (entry.getFile(), file) && entry.getModificationTime() <= cutoff
                     && ! entry.getFile().isSymbolicLink() && entry.getFile().deleteFile())
                    ++removed;
            }
        }

        return removed;
    }
}
