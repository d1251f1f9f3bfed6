#pragma once

#include "KTGlobal.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The presets tree: every preset of "presets.xml" in memory, the 16 fast-preset names
    mirrored from its root, and the file they are written to. Also reads imported preset
    files and builds exported ones.

    It knows nothing of threads. Its owner (the manager) changes it only on the message
    thread and under the processor's callback lock, because fast-preset MIDI commands read
    the slot names on the audio thread; the message thread reads it without the lock, and
    writes the file after releasing the lock, so a slow disk never holds up audio.

    Neither the number of presets nor the length of a name is limited: a user's collection
    is theirs to grow, and only an imported source is capped (a preset file is small). */
class KTPresetsTree
{
public:
    explicit KTPresetsTree (const juce::File& presetsFile);

    /** Orders presets by their "name" attribute, code point by code point. */
    struct PresetComparator
    {
        static int compareElements (const juce::XmlElement* first, const juce::XmlElement* second);
    };

    /** An import source larger than this is not a preset and is not read. */
    static constexpr juce::int64 maxImportBytes = 16 * 1024 * 1024;

    //==============================================================================
    // Lookups.

    /** The first preset whose "name" equals name exactly, or nullptr. */
    juce::XmlElement* findPreset (const juce::String& name) const noexcept;
    int findPresetIndex (const juce::String& name) const noexcept;
    juce::String getPresetName (int index) const;
    int getNumPresets() const;

    /** The slot holding name, or -1. */
    int findFastSlot (const juce::String& name) const noexcept;

    /** The name in fast slot 0..15; empty for a free slot or any other index. */
    juce::String getFastSlotName (int slot) const;

    const juce::XmlElement* getTree() const noexcept     { return tree.get(); }
    const juce::File& getFile() const noexcept           { return file; }

    //==============================================================================
    // Changes (the owner holds its lock).

    /** A new, empty preset element of this name, to be filled before storePreset. */
    static std::unique_ptr<juce::XmlElement> createPreset (const juce::String& name);

    /** Puts a preset into the tree, which stays sorted. A preset of the same name is
        replaced in place (its attributes, and so its place in a slot, stay): the given
        element's children and attributes move over, and the emptied element stays with
        the caller, to be freed once the lock is released. Otherwise the tree takes the
        element over. */
    void storePreset (std::unique_ptr<juce::XmlElement>& preset);

    /** Adds presets (already named apart, see readImports) and sorts the tree again. */
    void addPresets (std::vector<std::unique_ptr<juce::XmlElement>>& presets);

    /** Takes the preset of this name out of the tree; the caller frees it once the lock
        is released. Slots naming it are left to the caller. */
    std::unique_ptr<juce::XmlElement> removePreset (const juce::String& name);

    /** Names slot 0..15 (empty: free); other slots are ignored. */
    void setFastSlotName (int slot, const juce::String& name);

    //==============================================================================
    // Import and export (message thread, no lock needed: only reads the tree).

    /** Reads the exported preset files among urls, in order, each named apart from the
        tree's presets and from the ones before it. Unreadable, foreign or newer-version
        sources are skipped. */
    std::vector<std::unique_ptr<juce::XmlElement>> readImports (const juce::Array<juce::URL>& urls) const;

    /** The exported form of one preset (root "KobaltoneZotune_Preset"), or nullptr. */
    std::unique_ptr<juce::XmlElement> createExportedPreset (const juce::String& name) const;

    //==============================================================================
    // The file.

    /** Reads the file outside any lock and swaps the tree and slot names in under
        swapLock; the old ones are freed after it is released. A file that does not parse
        (or a folder in its place) is left as it is, and the tree starts empty; a missing
        file is written at once. */
    void loadFromFile (const juce::CriticalSection& swapLock);

    /** Writes the tree (message thread, without the lock). A file that did not parse
        when read is copied aside first; without that copy nothing is written. */
    void saveToFile();

private:
    juce::File file;
    std::unique_ptr<juce::XmlElement> tree;
    juce::StringArray fastSlotNames;
    bool fileNeedsBackup = false;   // the file did not parse: copy it before replacing it

    void ensureTree();
    bool backUpUnreadableFile();

    JUCE_DECLARE_NON_COPYABLE (KTPresetsTree)
};
