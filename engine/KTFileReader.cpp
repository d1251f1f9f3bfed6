#include "KTFileReader.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
   #if ! JUCE_WINDOWS
    int refusalForMode (mode_t mode) noexcept
    {
        if (S_ISREG (mode))
            return 0;

        if (S_ISDIR (mode))
            return EISDIR;

        if (S_ISFIFO (mode))
            return KTFileReader::isNamedPipe;

        if (S_ISCHR (mode) || S_ISBLK (mode))
            return KTFileReader::isDevice;

        if (S_ISSOCK (mode))
            return KTFileReader::isSocket;

        return KTFileReader::isNotARegularFile;
    }

    /** Opens a regular file for reading: 0 with fd set, or what stopped it. */
    int openRegularFile (const juce::File& file, int& fd)
    {
        fd = -1;
        const auto path = file.getFullPathName();
        struct stat info {};

        // Looked at before it is opened: opening a named pipe releases a writer that waits
        // for a reader (and then finds none), and opening a device can start what the
        // device does (a tape rewinds, a watchdog starts counting).
        if (::stat (path.toRawUTF8(), &info) != 0)
            return errno;

        if (const auto refusal = refusalForMode (info.st_mode); refusal != 0)
            return refusal;

        // Without waiting, should a named pipe have taken the file's place since the look:
        // its open would wait for a writer, and the reader would hold whatever lock it
        // holds for as long.
        const auto opened = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (opened < 0)
            return errno;

        auto error = ::fstat (opened, &info) != 0 ? errno : refusalForMode (info.st_mode);

        // A regular file reads the same either way; back to waiting reads, so that a network
        // file system never answers "try again".
        if (error == 0)
        {
            const auto flags = ::fcntl (opened, F_GETFL);

            if (flags == -1 || ::fcntl (opened, F_SETFL, flags & ~O_NONBLOCK) != 0)
                error = errno;
        }

        if (error != 0)
        {
            ::close (opened);
            return error;
        }

        fd = opened;
        return 0;
    }
   #endif
}

namespace KTFileReader
{
    bool isSpecialFileError (int errorNumber) noexcept
    {
        return errorNumber >= isNamedPipe && errorNumber <= isNotARegularFile;
    }

    int refusalFor (const juce::File& file)
    {
       #if ! JUCE_WINDOWS
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? refusalForMode (info.st_mode) : 0;
       #else
        return file.isDirectory() ? EISDIR : 0;
       #endif
    }

    int readWhole (const juce::File& file, std::shared_ptr<KTTextBuffer>& text, size_t maxBytes)
    {
        text.reset();

       #if ! JUCE_WINDOWS
        int fd = -1;

        if (const auto error = openRegularFile (file, fd); error != 0)
            return error;

        struct stat info {};
        auto error = ::fstat (fd, &info) != 0 ? errno : ((std::uint64_t) info.st_size > maxBytes ? EFBIG : 0);
        std::shared_ptr<KTTextBuffer> buffer;
        size_t length = 0;

        // Room for the size the file had, and a byte to find its end without growing.
        if (error == 0)
            buffer = std::make_shared<KTTextBuffer> ((size_t) info.st_size + 1);

        while (error == 0)
        {
            if (length == buffer->getCapacity())
            {
                // It grew while it was read.
                if (length > maxBytes)
                {
                    error = EFBIG;
                    break;
                }

                auto larger = std::make_shared<KTTextBuffer> (2 * length + (1 << 16));

                if (larger->getCapacity() == 0)
                {
                    error = ENOMEM;
                    break;
                }

                std::memcpy (larger->getData(), buffer->getData(), length);
                buffer = std::move (larger);
            }

            const auto got = ::read (fd, buffer->getData() + length, buffer->getCapacity() - length);

            if (got == 0)
                break;

            if (got > 0)
                length += (size_t) got;
            else if (errno != EINTR)
                error = errno;
        }

        ::close (fd);

        if (error == 0 && length > maxBytes)
            error = EFBIG;

        if (error == 0)
        {
            buffer->setSize (length);
            text = std::move (buffer);
        }

        return error;
       #else
        if (file.isDirectory())
            return EISDIR;

        if (! file.existsAsFile())
            return ENOENT;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return EACCES;

        if ((std::uint64_t) in.getTotalLength() > maxBytes)
            return EFBIG;

        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data);

        if (! in.getStatus().wasOk())
            return EIO;

        if (data.getSize() > maxBytes)
            return EFBIG;

        text = KTTextBuffer::copyOf (data.getData(), data.getSize());
        return 0;
       #endif
    }
}
