#include "KTPresetsStore.h"
#include "KTFileLock.h"
#include "KTSharedPerFile.h"
#include "KTThreadNames.h"

//==============================================================================
/** Reads the file on a thread of its own when asked, and hands each read to the store on
    the message thread. One read at a time: asks that come during a read make one more
    read after it. */
class KTPresetsStore::BackgroundReader : private juce::Thread
{
public:
    BackgroundReader (std::weak_ptr<KTPresetsStore> s, const juce::File& f)
        : juce::Thread (KTThreadNames::presetsReader), store (std::move (s)), file (f)
    {
        startThread (juce::Thread::Priority::low);
    }

    ~BackgroundReader() override
    {
        // A read in progress is let finish (a tenth of a second for a large collection):
        // a thread is never killed, and none is left running in code that may be unloaded.
        signalThreadShouldExit();
        notify();
        stopThread (-1);
    }

    void ask()
    {
        asked = true;
        notify();
    }

private:
    std::weak_ptr<KTPresetsStore> store;
    const juce::File file;
    std::atomic<bool> asked { false };

    void run() override
    {
        while (! threadShouldExit())
        {
            if (! asked.exchange (false))
            {
                wait (-1);
                continue;
            }

            auto read = std::make_shared<Read> (readNow (file));

            juce::MessageManager::callAsync ([weakStore = store, read]
            {
                if (auto s = weakStore.lock())
                    s->takeBackgroundRead (std::move (*read));
            });
        }
    }
};

//==============================================================================
std::shared_ptr<KTPresetsStore> KTPresetsStore::forFile (const juce::File& presetsFile)
{
    return sharedPerFile<KTPresetsStore> (presetsFile, [&presetsFile] { return new KTPresetsStore (presetsFile); });
}

KTPresetsStore::KTPresetsStore (const juce::File& presetsFile)
    : KTSharedStore (presetsFile),
      presets (std::make_unique<KTPresetsTree>())
{
    const juce::ScopedLock sl (changeLock);
    const KTFileLock lock (presetsFile);
    adopt (readNow (presetsFile), &lock);
}

KTPresetsStore::~KTPresetsStore()
{
    backgroundReader.reset();
}

KTPresetsStore::Read KTPresetsStore::readNow (const juce::File& presetsFile, const KTPresetsTree* earlier)
{
    Read read;
    read.snapshot = KTSharedXmlFile::takeSnapshot (presetsFile);

    // The presets keep the bytes read (those of a damaged file are copied aside).
    if (read.snapshot.isLoaded())
        read.presets = KTPresetsTree::fromText (read.snapshot.data);

    if (read.presets != nullptr)
        read.presets->keepSlotPresetsParsed (earlier);

    return read;
}

std::unique_ptr<KTPresetsTree> KTPresetsStore::adopt (Read&& read, const KTFileLock* lockToWriteMissing)
{
    file.recordRead (read.snapshot, read.presets != nullptr);
    const auto missing = file.getState() == KTSharedXmlFile::State::missing;

    if (read.presets == nullptr)
        read.presets = std::make_unique<KTPresetsTree>();

    {
        const juce::ScopedLock sl (treeLock);
        std::swap (presets, read.presets);
    }

    // A damaged file is left as it is until the user next changes a preset (and one that
    // could not be read, until it can be). Every swap or change of the tree holds
    // changeLock, as this does: it needs no treeLock to be read here.
    if (missing && lockToWriteMissing != nullptr && lockToWriteMissing->isHeld())
        writeFile (*lockToWriteMissing);

    return std::move (read.presets);
}

juce::Result KTPresetsStore::writeFile (const KTFileLock& lock)
{
    return file.write ([this] (juce::OutputStream& out)
    {
        presets->writeTo (out);
        return true;
    },
    [&lock] { return lock.checkStillHeld(); });
}

bool KTPresetsStore::refresh()
{
    std::unique_ptr<KTPresetsTree> previous;   // freed outside the lock

    {
        const juce::ScopedLock sl (changeLock);

        if (! file.hasChanged())
            return false;

        {
            // Read under the lock only so that a missing file is written by one copy.
            const KTFileLock lock (file.getFile());
            previous = adopt (readNow (file.getFile(), presets.get()), &lock);
        }

        tellClients ([] (Client& client) { client.presetsChanged (true); });
    }

    return true;
}

void KTPresetsStore::refreshInBackground()
{
    const juce::ScopedLock sl (changeLock);

    if (! file.hasChanged())
        return;

    if (backgroundReader == nullptr)
        backgroundReader = std::make_unique<BackgroundReader> (weak_from_this(), file.getFile());

    backgroundReader->ask();
}

void KTPresetsStore::takeBackgroundRead (Read&& read)
{
    std::unique_ptr<KTPresetsTree> previous;   // freed outside the lock

    const juce::ScopedLock sl (changeLock);

    // This copy may have read or written the file since, or the file changed again.
    if (file.hasSeen (read.snapshot))
        return;

    if (! file.isCurrent (read.snapshot))
    {
        refreshInBackground();
        return;
    }

    previous = adopt (std::move (read), nullptr);
    tellClients ([] (Client& client) { client.presetsChanged (true); });
}

juce::Result KTPresetsStore::change (Client* origin, const std::function<bool (KTPresetsTree&)>& apply)
{
    std::unique_ptr<KTPresetsTree> previous;   // freed outside the lock
    const juce::ScopedLock sl (changeLock);
    auto result = juce::Result::ok();
    auto reread = false, changed = false;

    {
        const KTFileLock lock (file.getFile());

        if (! lock.isHeld())
            return lock.getResult();

        if (file.hasChanged())
        {
            previous = adopt (readNow (file.getFile(), presets.get()), nullptr);
            reread = true;
        }

        {
            const juce::ScopedLock treeGuard (treeLock);
            changed = apply (*presets);
        }

        if (changed)
        {
            result = writeFile (lock);

            // Back to what the file holds: a preset that was not saved is not listed.
            if (result.failed())
                previous = adopt (readNow (file.getFile(), presets.get()), nullptr);
        }
    }

    if (changed || reread)
    {
        const auto notOnlyOwn = reread || result.failed();
        tellClients ([origin, notOnlyOwn] (Client& client) { client.presetsChanged (notOnlyOwn || &client != origin); });
    }

    return result;
}
