#pragma once

#include "KTFileWriter.h"
#include "KTSharedXmlFile.h"

#include <juce_core/juce_core.h>

/** What the stores of the user's shared files have in common (KTPresetsStore,
    KTUserScalesStore): the file with its record of what this process last read or
    wrote, the clients told of changes, and the lock that lets one change or re-read
    through at a time. */
template <typename Client>
class KTSharedStore
{
public:
    void addClient (Client* client)
    {
        const juce::ScopedLock sl (changeLock);
        clients.addIfNotAlreadyThere (client);
    }

    void removeClient (Client* client)
    {
        const juce::ScopedLock sl (changeLock);
        clients.removeFirstMatchingValue (client);
    }

    /** When the file was found unreadable: what to tell the user, once in this process. */
    juce::String takeUnreadableNotice()
    {
        const juce::ScopedLock sl (changeLock);
        return file.takeUnreadableNotice();
    }

    const juce::File& getFile() const noexcept      { return file.getFile(); }

protected:
    /** Removes what killed saves of the file left beside it: a copy opens its folder. */
    explicit KTSharedStore (const juce::File& sharedFile)
        : file (sharedFile)
    {
        KTFileWriter::removeLeftoverTemporaryFiles (sharedFile);
    }

    ~KTSharedStore() = default;

    /** Calls fn for every client; a client may leave while it is told. */
    template <typename Fn>
    void tellClients (Fn&& fn)
    {
        for (int i = clients.size(); --i >= 0;)
            if (auto* client = clients[i])
                fn (*client);
    }

    juce::CriticalSection changeLock;     // one change or re-read at a time; guards the file's record and the clients
    KTSharedXmlFile file;

private:
    juce::Array<Client*> clients;

    JUCE_DECLARE_NON_COPYABLE (KTSharedStore)
};
