#include "KTSharedXmlFile.h"
#include "KTFileWriter.h"
#include "KTXml.h"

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
    juce::File copyAsideHolding (const juce::File& file, const juce::MemoryBlock& data)
    {
        for (const auto& copy : file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                            file.getFileName() + "*.bak"))
        {
            if (! isNameOfCopyAside (copy.getFileName(), file) || copy.getSize() != (juce::int64) data.getSize())
                continue;

            if (juce::MemoryBlock kept; copy.loadFileAsData (kept) && kept == data)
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
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

KTSharedXmlFile::Stamp KTSharedXmlFile::stampOf (const juce::File& f)
{
    Stamp stamp;

   #if ! JUCE_WINDOWS
    // Every save replaces the file by a rename, so a new save is a new inode even when
    // its size and times match the old one's to the nanosecond.
    struct stat info {};

    if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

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
    return ! everRead || stampOf (file) != seen;
}

std::unique_ptr<juce::XmlElement> KTSharedXmlFile::read()
{
    // The stamp is taken before and after: a save by another copy in between means the
    // bytes read may be either version, so they are read again.
    Stamp before, after;
    juce::MemoryBlock data;
    auto loaded = false;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        before = stampOf (file);
        data.reset();
        loaded = before.exists && file.existsAsFile() && file.loadFileAsData (data);
        after = stampOf (file);

        if (before == after)
            break;
    }

    seen = after;
    everRead = true;

    if (! after.exists)
    {
        state = State::missing;
        return {};
    }

    auto document = loaded ? KTXml::parseOutsideText (static_cast<const char*> (data.getData()), data.getSize())
                           : nullptr;

    if (document != nullptr)
    {
        state = State::readable;
        copiedAside = true;
        return document;
    }

    // Read again only when it changed: each unreadable version is told once.
    state = State::unreadable;
    copiedAside = false;
    const auto kept = keepUnreadableCopy (data);

    if (file.isDirectory())
        unreadableNotice = "Could not read " + file.getFileName() + ": a folder has that name in "
                         + pathAsTheUserKnowsIt (file.getParentDirectory());
    else if (kept != juce::File())
        unreadableNotice = "Could not read " + file.getFileName() + ": it is kept as " + pathAsTheUserKnowsIt (kept);
    else
        unreadableNotice = "Could not read " + file.getFileName() + ": it is kept as it is, at "
                         + pathAsTheUserKnowsIt (file);

    return {};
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

juce::File KTSharedXmlFile::keepUnreadableCopy (const juce::MemoryBlock& data)
{
    // A folder in the file's place holds nothing to copy, and is never replaced.
    if (! file.existsAsFile())
    {
        copiedAside = true;
        return {};
    }

    if (const auto kept = copyAsideHolding (file, data); kept != juce::File())
    {
        copiedAside = true;
        return kept;
    }

    auto copy = file.getSiblingFile (file.getFileName() + ".bak");

    if (copy.exists())
        copy = copy.getNonexistentSibling (true);

    if (KTFileWriter::write (copy, data.getData(), data.getSize()).failed())
        return {};

    copiedAside = true;
    return copy;
}

juce::Result KTSharedXmlFile::write (const juce::XmlElement& document)
{
    if (juce::MemoryBlock data; state == State::unreadable && ! copiedAside && file.loadFileAsData (data))
        keepUnreadableCopy (data);

    if (state == State::unreadable && ! copiedAside)
        return juce::Result::fail ("Could not save " + file.getFileName() + ": the unreadable "
                                   + file.getFileName() + " could not be copied aside first");

    auto result = KTFileWriter::writeXml (document, file);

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
