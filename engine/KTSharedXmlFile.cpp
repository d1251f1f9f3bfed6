#include "KTSharedXmlFile.h"
#include "KTFileReader.h"
#include "KTFileWriter.h"
#include "KTXml.h"

#include <cerrno>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    /** True for the names a copy aside of the file takes: "<name>.bak", then
        "<name>(2).bak", "<name>(3).bak"... as File::getNonexistentSibling numbers them. */
    bool isNameOfCopyAside (const juce::String& candidate, const juce::File& file)
    {
        const auto name = file.getFileName();

        if (candidate == name + ".bak")
            return true;

        if (! candidate.startsWith (name + "(") || ! candidate.endsWith (").bak"))
            return false;

        const auto number = candidate.substring (name.length() + 1, candidate.length() - 5);
        return number.isNotEmpty() && number.containsOnly ("0123456789");
    }

    /** The copy aside of the file that holds exactly these bytes, or File(). The user's
        own backup, or an earlier damaged version, may hold "<name>.bak": a version kept
        under any of the copies' names is found, so that it is not copied again at every
        start. */
    juce::File copyAsideHolding (const juce::File& file, const KTTextBuffer& text)
    {
        for (const auto& copy : file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                            file.getFileName() + "*.bak"))
        {
            if (! isNameOfCopyAside (copy.getFileName(), file) || copy.getSize() != (juce::int64) text.getSize())
                continue;

            if (std::shared_ptr<KTTextBuffer> kept; KTFileReader::readWhole (copy, kept, text.getSize()) == 0
                                                     && text.hasSameContentAs (kept->getData(), kept->getSize()))
                return copy;
        }

        return {};
    }
}

KTSharedXmlFile::KTSharedXmlFile (const juce::File& f)
    : file (f)
{
}

bool KTSharedXmlFile::Stamp::operator== (const Stamp& other) const noexcept
{
    return exists == other.exists && error == other.error && device == other.device && inode == other.inode
        && size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

KTSharedXmlFile::Stamp KTSharedXmlFile::stampOf (const juce::File& f)
{
    Stamp stamp;

   #if ! JUCE_WINDOWS
    // Every save replaces the file by a rename, so a new save is a new inode even when
    // its size and times match the old one's to the nanosecond.
    struct stat info {};

    if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
    {
        // Only "no such file" says it is missing: a file out of reach (a folder on the
        // way that may not be searched, a disk error) may hold what the user made.
        if (errno != ENOENT && errno != ENOTDIR)
        {
            stamp.exists = true;
            stamp.error = errno;
        }

        return stamp;
    }

    stamp.exists = true;
    stamp.device = (std::uint64_t) info.st_dev;
    stamp.inode = (std::uint64_t) info.st_ino;
    stamp.size = (std::int64_t) info.st_size;
   #if JUCE_MAC
    stamp.modifiedNs = (std::int64_t) info.st_mtimespec.tv_sec * 1000000000 + info.st_mtimespec.tv_nsec;
    stamp.changedNs = (std::int64_t) info.st_ctimespec.tv_sec * 1000000000 + info.st_ctimespec.tv_nsec;
   #else
    stamp.modifiedNs = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = (std::int64_t) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
   #endif
   #else
    if (! f.exists())
        return stamp;

    stamp.exists = true;
    stamp.size = f.getSize();
    stamp.modifiedNs = f.getLastModificationTime().toMilliseconds() * 1000000;
    stamp.changedNs = f.getCreationTime().toMilliseconds() * 1000000;
   #endif

    return stamp;
}

bool KTSharedXmlFile::hasChanged() const
{
    return ! everRead || state == State::readFailed || stampOf (file) != seen;
}

KTSharedXmlFile::Snapshot KTSharedXmlFile::takeSnapshot (const juce::File& file)
{
    // The stamp is taken before and after: a save by another copy in between means the
    // bytes read may be either version, so they are read again.
    Snapshot snapshot;
    Stamp before;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        before = stampOf (file);
        snapshot.data.reset();
        snapshot.error = ! before.exists ? 0 : (before.error != 0 ? before.error : KTFileReader::readWhole (file, snapshot.data));
        snapshot.stamp = stampOf (file);

        if (before == snapshot.stamp)
            break;
    }

    return snapshot;
}

std::unique_ptr<juce::XmlElement> KTSharedXmlFile::read()
{
    const auto snapshot = takeSnapshot (file);
    auto document = snapshot.isLoaded() ? KTXml::parseOutsideText (snapshot.data->getData(), snapshot.data->getSize())
                                        : nullptr;
    recordRead (snapshot, document != nullptr);
    return document;
}

void KTSharedXmlFile::recordRead (const Snapshot& snapshot, bool parsed)
{
    // A file that came into being while it was looked at, every time: not read yet.
    if (snapshot.stamp.exists && snapshot.error == 0 && snapshot.data == nullptr)
        return;

    const auto toldAlready = state == State::readFailed && readError == snapshot.error && seen == snapshot.stamp;
    seen = snapshot.stamp;
    everRead = true;

    if (! snapshot.stamp.exists)
    {
        state = State::missing;
        return;
    }

    if (snapshot.error == EISDIR)
    {
        // A folder in the file's place holds nothing to copy, and is never replaced.
        state = State::damaged;
        copiedAside = true;
        unreadableNotice = "Could not read " + file.getFileName() + ": a folder has that name in "
                         + pathAsTheUserKnowsIt (file.getParentDirectory());
        return;
    }

    if (snapshot.error != 0)
    {
        // Not a damaged file: one this copy may not read (another user's, a disk error)
        // holds the user's presets all the same, and a named pipe or a device in its
        // place is the user's to remove. Tried again at every change, as the user may
        // mend it; each failure is told once.
        state = State::readFailed;
        readError = snapshot.error;

        if (! toldAlready)
            unreadableNotice = describeReadFailure();

        return;
    }

    if (parsed)
    {
        state = State::readable;
        copiedAside = true;
        return;
    }

    // Read again only when it changed: each damaged version is told once.
    state = State::damaged;
    copiedAside = false;

    if (const auto kept = keepUnreadableCopy (*snapshot.data); kept != juce::File())
        unreadableNotice = "Could not read " + file.getFileName() + ": it is kept as " + pathAsTheUserKnowsIt (kept);
    else
        unreadableNotice = "Could not read " + file.getFileName() + ": it is kept as it is, at "
                         + pathAsTheUserKnowsIt (file);
}

juce::String KTSharedXmlFile::describeReadFailure() const
{
    return "Could not read " + file.getFileName() + ": " + KTFileWriter::describeReason (readError);
}

juce::String KTSharedXmlFile::pathAsTheUserKnowsIt (const juce::File& f)
{
    // The home folder as "~", as a file manager and a shell show it: the rest of a path
    // in a notice then fits a line.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (home != juce::File() && f.isAChildOf (home))
        return "~/" + f.getRelativePathFrom (home);

    return f.getFullPathName();
}

juce::File KTSharedXmlFile::keepUnreadableCopy (const KTTextBuffer& text)
{
    if (const auto kept = copyAsideHolding (file, text); kept != juce::File())
    {
        copiedAside = true;
        return kept;
    }

    auto copy = file.getSiblingFile (file.getFileName() + ".bak");

    if (copy.exists())
        copy = copy.getNonexistentSibling (true);

    if (KTFileWriter::write (copy, text.getData(), text.getSize()).failed())
        return {};

    copiedAside = true;
    return copy;
}

juce::Result KTSharedXmlFile::write (const juce::XmlElement& document)
{
    return write ([&document] (juce::OutputStream& out)
    {
        KTXml::writeTo (document, out);
        return true;
    });
}

juce::Result KTSharedXmlFile::write (const std::function<bool (juce::OutputStream&)>& writeContent,
                                     const std::function<juce::Result()>& beforeReplacing)
{
    // Nothing is written, not even a copy aside, until the file can be read.
    if (state == State::readFailed)
        return juce::Result::fail (describeReadFailure());

    if (std::shared_ptr<KTTextBuffer> text; state == State::damaged && ! copiedAside && KTFileReader::readWhole (file, text) == 0)
        keepUnreadableCopy (*text);

    if (state == State::damaged && ! copiedAside)
        return juce::Result::fail ("Could not save " + file.getFileName() + ": the unreadable "
                                   + file.getFileName() + " could not be copied aside first");

    auto result = KTFileWriter::write (file, writeContent, beforeReplacing);

    if (result.wasOk())
    {
        seen = stampOf (file);
        everRead = true;
        state = State::readable;
    }

    return result;
}

juce::String KTSharedXmlFile::takeUnreadableNotice()
{
    return std::exchange (unreadableNotice, {});
}
