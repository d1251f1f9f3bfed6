#include "KTSharedXmlFile.h"
#include "KTFileWriter.h"
#include "KTXml.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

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
        snapshot.loaded = before.exists && file.existsAsFile() && file.loadFileAsData (snapshot.data);
        snapshot.stamp = stampOf (file);

        if (before == snapshot.stamp)
            break;
    }

    return snapshot;
}

std::unique_ptr<juce::XmlElement> KTSharedXmlFile::read()
{
    const auto snapshot = takeSnapshot (file);
    auto document = snapshot.loaded ? KTXml::parseOutsideText (static_cast<const char*> (snapshot.data.getData()), snapshot.data.getSize())
                                    : nullptr;
    recordRead (snapshot, document != nullptr);
    return document;
}

void KTSharedXmlFile::recordRead (const Snapshot& snapshot, bool parsed)
{
    seen = snapshot.stamp;
    everRead = true;

    if (! snapshot.stamp.exists)
    {
        state = State::missing;
        return;
    }

    if (parsed)
    {
        state = State::readable;
        copiedAside = true;
        return;
    }

    // Read again only when it changed: each unreadable version is told once.
    state = State::unreadable;
    copiedAside = false;
    const auto kept = keepUnreadableCopy (snapshot.data);

    if (file.isDirectory())
        unreadableNotice = "Could not read " + file.getFileName() + ": a folder has that name in "
                         + pathAsTheUserKnowsIt (file.getParentDirectory());
    else if (kept != juce::File())
        unreadableNotice = "Could not read " + file.getFileName() + ": it is kept as " + pathAsTheUserKnowsIt (kept);
    else
        unreadableNotice = "Could not read " + file.getFileName() + ": it is kept as it is, at "
                         + pathAsTheUserKnowsIt (file);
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

    auto copy = file.getSiblingFile (file.getFileName() + ".bak");

    if (copy.existsAsFile() && copy.getSize() == (juce::int64) data.getSize() && copy.hasIdenticalContentTo (file))
    {
        copiedAside = true;
        return copy;
    }

    if (copy.exists())
        copy = copy.getNonexistentSibling (true);

    if (KTFileWriter::write (copy, data.getData(), data.getSize()).failed())
        return {};

    copiedAside = true;
    return copy;
}

juce::Result KTSharedXmlFile::write (const juce::XmlElement& document)
{
    return write ([&document] (juce::OutputStream& out)
    {
        document.writeTo (out, KTXml::fileFormat());
        return true;
    });
}

juce::Result KTSharedXmlFile::write (const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (juce::MemoryBlock data; state == State::unreadable && ! copiedAside && file.loadFileAsData (data))
        keepUnreadableCopy (data);

    if (state == State::unreadable && ! copiedAside)
        return juce::Result::fail ("Could not save " + file.getFileName() + ": the unreadable "
                                   + file.getFileName() + " could not be copied aside first");

    auto result = KTFileWriter::write (file, writeContent);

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
