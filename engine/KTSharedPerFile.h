#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

/** The one object of type Store that this process keeps for a file: made by make() for
    the first caller that asks for that file, shared by every caller while any of them
    holds it, and gone with the last. A host makes all its plug-in instances in one
    process, so they share what they read of the user's files instead of each keeping
    its own copy. */
template <typename Store, typename Make>
std::shared_ptr<Store> sharedPerFile (const juce::File& file, Make&& make)
{
    static std::mutex mutex;
    static std::map<juce::String, std::weak_ptr<Store>> stores;

    const std::lock_guard<std::mutex> lock (mutex);
    auto& entry = stores[file.getFullPathName()];

    if (auto existing = entry.lock())
        return existing;

    std::shared_ptr<Store> made (make());
    entry = made;

    // Entries of files no longer held are dropped as others are made.
    for (auto it = stores.begin(); it != stores.end();)
        it = it->second.expired() ? stores.erase (it) : std::next (it);

    return made;
}
