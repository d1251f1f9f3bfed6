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

    // An unreadable file is left as it is until the user next changes a preset. Only
    // changes on this thread swap the tree, so it is read here without its lock.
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
            return keptBusy();

        if (file.hasChanged())
        {
            readFile (false);
            reread = true;
        }

        {
            const juce::ScopedLock sl (treeLock);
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
        const auto undone = reread || result.failed();
        tellClients ([origin, undone] (Client& client) { client.presetsChanged (undone || &client != origin); });
    }

    return result;
}
