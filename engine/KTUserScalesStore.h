#pragma once

#include "KTScale.h"
#include "KTSharedStore.h"

#include <memory>

/** "scales.xml" as every copy of the program shares it, and the process-wide user-scale
    list (KTUserScales) kept in step with it.

    As with the presets (KTPresetsStore), a change is applied to the file as it is now,
    under the file's lock: the file is read again when another copy changed it since, the
    one scale is added or removed, and the file is written whole. A save that fails leaves
    the file and the list as they were.

    A preset or a host project names a user scale by its id alone, so an id names one
    scale for good: the file remembers the highest id it has held ("highest-id" on its
    root, which earlier versions ignore), and a new scale takes the next one, never the id
    of another copy's scale nor that of a removed one; once the last id has been held, no
    scale can be added. A removal names the scale the user saw, and takes it only while
    the file still holds that very scale.

    One store per file in a process (forFile). Changes and re-reads come one at a time;
    the list itself has a lock of its own for the audio thread's "Scale Type" command. */
class KTUserScalesStoreClient;

class KTUserScalesStore : public KTSharedStore<KTUserScalesStoreClient>
{
public:
    using Client = KTUserScalesStoreClient;

    /** This process's store for the file; the first to ask makes it, which removes
        temporary files that killed saves left beside the file. The list is not read yet:
        see refresh. */
    static std::shared_ptr<KTUserScalesStore> forFile (const juce::File& scalesFile);

    /** Makes the list what the file holds when the file changed since this process last
        read or wrote it (or was never read); a missing or unreadable file leaves the list
        as it is. Every client is told when the list was replaced. */
    bool refresh();

    /** Adds a scale with these pitch classes under an id never held before, which newId
        receives; fails, adding nothing, when every id has been held (newId is then 0). */
    juce::Result addScale (const juce::String& name, const KTPitchClassSet& notes, uint16_t& newId);

    /** Removes the scale the user saw, found by its id, and writes the file. When the
        file holds another scale under that id (another copy removed it and added one),
        or none, nothing is removed and the failure says so; the list then shows the
        file as it is. */
    juce::Result removeScale (const KTScaleType& seen);

    /** Writes the list as the file holds it now (another copy's changes taken in first). */
    juce::Result write();

    /** The most scales a file can hold: ids are 16 bits, from 58 up. */
    static constexpr int maxScales = KTGlobal::lastScaleId - KTGlobal::firstUserScaleId + 1;

private:
    explicit KTUserScalesStore (const juce::File& scalesFile);

    // The highest id the file has held, or that this process gave since (a copy of an
    // earlier version writes the file without it): 0 before any.
    int highestIdHeld = 0;

    /** Reads the file into the list; false when it was missing or unreadable. */
    bool readFile();

    /** Whether the clients hear of the list when a change is refused and the list was not
        read again: when the user acted on a menu that may show what is gone. */
    enum class WhenRefused { tellList, tellNothing };

    /** Applies a change to the list as the file holds it now and writes the file, unless
        the change fails. */
    juce::Result change (const std::function<juce::Result()>& apply, WhenRefused whenRefused);
    void tellListChanged();

    /** The id for a new scale: the next after every id held, or 0 once that would pass
        the last id. */
    uint16_t nextId() const;
    int highestIdKnown() const;

    static std::vector<KTScaleType> scalesFrom (const juce::XmlElement& document);
    static void giveFreshIds (std::vector<KTScaleType>& scales, int highestHeld);
    static int highestIdFrom (const juce::XmlElement& document);
    std::unique_ptr<juce::XmlElement> createDocument() const;

    JUCE_DECLARE_NON_COPYABLE (KTUserScalesStore)
};

/** Told when the user-scale list changed (message thread). */
class KTUserScalesStoreClient
{
public:
    virtual ~KTUserScalesStoreClient() = default;
    virtual void userScalesChanged() = 0;
};
