#include "KTPresetsStore.h"
#include "KTFileLock.h"
#include "KTSharedPerFile.h"

std::shared_ptr<KTPresetsStore> KTPresetsStore::forFile (const juce::File& presetsFile)
{
    return sharedPerFile<KTPresetsStore> (presetsFile, [&presetsFile] { return new KTPresetsStore (presetsFile); });
}

KTPresetsStore::KTPresetsStore (const juce::File& presetsFile)
    : KTSharedStore (presetsFile)
{
    const juce::ScopedLock sl (changeLock);
    const KTFileLock lock (presetsFile);
    readFile (lock.isHeld());
}

KTPresetsStore::~KTPresetsStore() = default;

void KTPresetsStore::readFile (bool writeMissing)
{
    auto document = file.read();
    const auto missing = file.getState() == KTSharedXmlFile::State::missing;

    std::unique_ptr<juce::XmlElement> previous;   // freed outside the lock

    {
        const juce::ScopedLock sl (treeLock);
        previous = presets.replaceTree (std::move (document));
    }

    // A damaged file is left as it is until the user next changes a preset (and one that
    // could not be read, until it can be). Every
    // swap or change of the tree holds changeLock, as this does: it needs no treeLock
    // to be read here.
    if (missing && writeMissing)
        file.write (*presets.getTree());
}

bool KTPresetsStore::refresh()
{
    const juce::ScopedLock sl (changeLock);

    if (! file.hasChanged())
        return false;

    {
        // Read under the lock only so that a missing file is written by one copy.
        const KTFileLock lock (file.getFile());
        readFile (lock.isHeld());
    }

    tellClients ([] (Client& client) { client.presetsChanged (true); });
    return true;
}

juce::Result KTPresetsStore::change (Client* origin, const std::function<bool (KTPresetsTree&)>& apply)
{
    const juce::ScopedLock sl (changeLock);
    auto result = juce::Result::ok();
    auto reread = false, changed = false;

    {
        const KTFileLock lock (file.getFile());

        if (! lock.isHeld())
            return lock.getResult();

        if (file.hasChanged())
        {
            readFile (false);
            reread = true;
        }

        {
            const juce::ScopedLock treeGuard (treeLock);
            changed = apply (presets);
        }

        if (changed)
        {
            result = file.write (*presets.getTree());

            // Back to what the file holds: a preset that was not saved is not listed.
            if (result.failed())
                readFile (false);
        }
    }

    if (changed || reread)
    {
        const auto notOnlyOwn = reread || result.failed();
        tellClients ([origin, notOnlyOwn] (Client& client) { client.presetsChanged (notOnlyOwn || &client != origin); });
    }

    return result;
}
