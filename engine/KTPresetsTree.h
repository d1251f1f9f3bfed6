#pragma once

#include "KTGlobal.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The presets tree: every preset of "presets.xml" in memory, with the 16 fast-preset
    names mirrored from its root. Also reads imported preset files and builds exported
    ones.

    It knows nothing of files or threads: KTPresetsStore keeps it in step with the file
    and guards it.

    Neither the number of presets nor the length of a name is limited: a user's collection
    is theirs to grow, and only an imported source is capped (a preset file is small). */
class KTPresetsTree
{
public:
    KTPresetsTree();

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

    /** Adds imported presets (see readImports), each renamed until its name is free
        among the tree's presets and the ones added before it, and sorts the tree again. */
    void addImports (std::vector<std::unique_ptr<juce::XmlElement>>& presets);

    /** Takes the preset of this name out of the tree; the caller frees it once the lock
        is released. Slots naming it are left to the caller. */
    std::unique_ptr<juce::XmlElement> removePreset (const juce::String& name);

    /** Names slot 0..15 (empty: free); other slots are ignored. */
    void setFastSlotName (int slot, const juce::String& name);

    //==============================================================================
    // Import and export (message thread, no lock needed: only reads the tree).

    /** Reads the presets of the exported preset files among urls, in order (a preset
        without a name takes its file's). Unreadable, foreign or older-version sources are
        skipped. */
    static std::vector<std::unique_ptr<juce::XmlElement>> readImports (const juce::Array<juce::URL>& urls);

    /** The exported form of one preset (root "KobaltoneZotune_Preset"), or nullptr. */
    std::unique_ptr<juce::XmlElement> createExportedPreset (const juce::String& name) const;

    //==============================================================================
    // The whole tree.

    /** Takes a document read from "presets.xml" (any root tag), or an empty tree with 16
        free slots for nullptr. The previous tree is handed back, to be freed outside any
        lock. */
    std::unique_ptr<juce::XmlElement> replaceTree (std::unique_ptr<juce::XmlElement> document);

private:
    std::unique_ptr<juce::XmlElement> tree;
    juce::StringArray fastSlotNames;

    void ensureTree();

    JUCE_DECLARE_NON_COPYABLE (KTPresetsTree)
};
