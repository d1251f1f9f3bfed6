#pragma once

#include "KTPresetsTree.h"
#include "KTSharedStore.h"

class KTFileLock;

#include <functional>
#include <memory>

/** "presets.xml" as every copy of the program shares it: the presets tree kept in step
    with the file, and every change applied to the file as it is now.

    Several copies use one file (the plug-in instances of every host and the standalone
    program). A change is never the whole list of one copy written over the file: under
    the file's lock (KTFileLock, honoured across processes), the file is read again when
    another copy changed it since this process last read or wrote it, just that change is
    applied, and the file is written whole; so nothing another copy saved is dropped, and
    two copies saving at the same moment keep both. A save that fails leaves the file as
    it was, and the presets go back to what it holds.

    One store per file in a process (forFile): a host's instances share one parsed copy of
    the presets, and a change through one is seen by all at once.

    What other copies saved can also be read in the background (refreshInBackground), so
    that the message thread never waits for a large collection to be read: the presets
    read are handed over whole on the message thread.

    Changes and re-reads come one at a time (a host may make an instance on another
    thread while the message thread saves), and the presets are swapped and changed
    under a lock that read() takes too, so any thread can read them whole. The audio
    thread never touches the store: each manager keeps the values its fast-preset
    commands need ready beside it. */
class KTPresetsStoreClient;

class KTPresetsStore : public KTSharedStore<KTPresetsStoreClient>,
                       public std::enable_shared_from_this<KTPresetsStore>
{
public:
    /** Told about every change of the presets (message thread). */
    using Client = KTPresetsStoreClient;

    /** This process's store for the file; the first to ask makes it, which removes
        temporary files that killed saves left beside the file and reads it (a missing file
        is written at once, with 16 free slots). */
    static std::shared_ptr<KTPresetsStore> forFile (const juce::File& presetsFile);

    ~KTPresetsStore();

    /** Reads the file again when another copy changed it since; every client is told.
        True when it was read. */
    bool refresh();

    /** The same, with the file read on a thread of the store's own (message thread): the
        presets read are handed over, and the clients told, by a later message. Costs a
        look at the file when nothing changed. */
    void refreshInBackground();

    /** Applies one change to the presets as the file holds them now, under the file's
        lock. apply returns true when it changed something: then the file is written and
        every client told. Returns what the user must be told when it could not be saved
        (ok when saved, or when nothing changed). */
    juce::Result change (Client* origin, const std::function<bool (KTPresetsTree&)>& apply);

    /** Runs fn with the presets, whole. */
    template <typename Fn>
    auto read (Fn&& fn) const
    {
        const juce::ScopedLock sl (treeLock);
        return fn (static_cast<const KTPresetsTree&> (*presets));
    }

private:
    explicit KTPresetsStore (const juce::File& presetsFile);

    std::unique_ptr<KTPresetsTree> presets;
    juce::CriticalSection treeLock;

    /** One version of the file as read: its snapshot (without its bytes when they parsed)
        and the presets it holds, nullptr when it did not parse. */
    struct Read
    {
        KTSharedXmlFile::Snapshot snapshot;
        std::unique_ptr<KTPresetsTree> presets;
    };

    /** Reads the file; the presets that earlier presets hold unchanged take their parse. */
    static Read readNow (const juce::File& presetsFile, const KTPresetsTree* earlier = nullptr);

    /** Makes the presets the ones read (changeLock held); the previous ones are handed
        back, to be freed outside the locks. A missing file is written at once, as a new
        user's first start does, when the file's lock is given (and held). */
    std::unique_ptr<KTPresetsTree> adopt (Read&& read, const KTFileLock* lockToWriteMissing);

    class BackgroundReader;
    std::unique_ptr<BackgroundReader> backgroundReader;   // made at its first use

    /** Runs on the message thread when the background reader has read the file. */
    void takeBackgroundRead (Read&& read);

    /** Writes the presets, unless the lock was taken away while it was held. */
    juce::Result writeFile (const KTFileLock& lock);

    JUCE_DECLARE_NON_COPYABLE (KTPresetsStore)
};

/** Told about every change of the presets (message thread). */
class KTPresetsStoreClient
{
public:
    virtual ~KTPresetsStoreClient() = default;

    /** fromElsewhere: not only this client's own change, but one of another instance or
        another copy, or one undone because it could not be saved. */
    virtual void presetsChanged (bool fromElsewhere) = 0;
};
