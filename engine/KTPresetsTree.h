#pragma once

#include "KTGlobal.h"
#include "KTTextBuffer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The presets tree: every preset of "presets.xml" in memory, with the 16 fast-preset
    names mirrored from its root. Also reads imported preset files and builds exported
    ones.

    Each preset is kept as the text the file holds for it, and parsed only when its
    content is needed: a collection of a thousand presets (about 50 MB) then reads in a
    tenth of a second, where building every preset's elements took more than a second, and
    a save writes the other presets' text as it was read. The presets that the fast slots
    name are kept parsed, so that making the slots ready costs no parse.

    It knows nothing of files or threads: KTPresetsStore keeps it in step with the file
    and guards it.

    Neither the number of presets nor the length of a name is limited: a user's collection
    is theirs to grow, and only an imported source is capped (a preset file is small). */
class KTPresetsTree
{
public:
    /** An empty tree with 16 free slots. */
    KTPresetsTree();
    ~KTPresetsTree();

    /** Orders presets by their "name" attribute, code point by code point. */
    struct PresetComparator
    {
        static int compareElements (const juce::XmlElement* first, const juce::XmlElement* second);
        static int compareNames (const juce::String& first, const juce::String& second);
    };

    /** An import source larger than this is not a preset and is not read. */
    static constexpr juce::int64 maxImportBytes = 16 * 1024 * 1024;

    //==============================================================================
    // The file's text.

    /** Reads the text of "presets.xml" (outside input, any root tag), which the presets
        then keep: nullptr when it does not parse. */
    static std::unique_ptr<KTPresetsTree> fromText (const std::shared_ptr<const KTTextBuffer>& fileText);

    /** Writes the tree in the program's XML text format: what KTXml::writeTo writes for
        the same tree, byte for byte, for every preset this program wrote. */
    void writeTo (juce::OutputStream& out) const;

    //==============================================================================
    // Lookups.

    /** True when a preset (the first child, whatever its tag) has this "name". */
    bool hasPreset (const juce::String& name) const noexcept;

    /** The preset of this name, parsed; nullptr when there is none. Whoever holds it may
        keep it past any change of the tree. */
    std::shared_ptr<const juce::XmlElement> getPreset (const juce::String& name) const;

    int findPresetIndex (const juce::String& name) const noexcept;
    juce::String getPresetName (int index) const;
    int getNumPresets() const noexcept;

    /** The slot holding name, or -1. */
    int findFastSlot (const juce::String& name) const noexcept;

    /** The name in fast slot 0..15; empty for a free slot or any other index. */
    juce::String getFastSlotName (int slot) const;

    //==============================================================================
    // Changes (the owner holds its lock).

    /** A new, empty preset element of this name, to be filled before storePreset. */
    static std::unique_ptr<juce::XmlElement> createPreset (const juce::String& name);

    /** Puts a preset into the tree, which stays sorted. A preset of the same name is
        replaced in place: its attributes stay, and the given element's children and
        attributes take over. */
    void storePreset (std::unique_ptr<juce::XmlElement> preset);

    /** Adds imported presets (see readImports), each renamed until its name is free
        among the tree's presets and the ones added before it, and sorts the tree again. */
    void addImports (std::vector<std::unique_ptr<juce::XmlElement>>& presets);

    /** Takes the preset of this name out of the tree; false when there was none. Slots
        naming it are left to the caller. */
    bool removePreset (const juce::String& name);

    /** Names slot 0..15 (empty: free); other slots are ignored. */
    void setFastSlotName (int slot, const juce::String& name);

    /** Parses the presets that the fast slots name, and lets go of every other parse. A
        preset whose text is the same in an earlier tree takes that tree's parse. */
    void keepSlotPresetsParsed (const KTPresetsTree* earlier = nullptr) const;

    //==============================================================================
    // Import and export (message thread, no lock needed: only reads the tree).

    /** Reads the presets of the exported preset files among urls, in order (a preset
        without a name takes its file's). Unreadable, foreign or older-version sources are
        skipped; a local one that is not a regular file (a named pipe, a device) is
        skipped at once, and refused receives what the user is told of it ("Could not
        import x.kzp: it is a named pipe, not a file"). */
    static std::vector<std::unique_ptr<juce::XmlElement>> readImports (const juce::Array<juce::URL>& urls,
                                                                       juce::StringArray& refused);

    /** The exported form of one preset (root "KobaltoneZotune_Preset"), or nullptr. */
    std::unique_ptr<juce::XmlElement> createExportedPreset (const juce::String& name) const;

private:
    /** One child element of the root, and its text as the file holds it. */
    struct Preset
    {
        juce::String name;
        std::shared_ptr<const KTTextBuffer> source;                 // the file as read, or its own text
        size_t start = 0, length = 0;
        mutable std::shared_ptr<const juce::XmlElement> parsed;     // kept while a slot names it

        const char* getText() const noexcept    { return source->getData() + start; }
        bool hasTextOf (const Preset& other) const noexcept;
    };

    std::unique_ptr<juce::XmlElement> root;      // the root's tag and attributes, without children
    std::vector<Preset> presets;
    juce::StringArray fastSlotNames;

    const Preset* find (const juce::String& name) const noexcept;
    static std::shared_ptr<const juce::XmlElement> parse (const Preset& preset);

    /** Makes a preset of the element, written as the file would hold it. */
    static Preset presetFrom (std::unique_ptr<juce::XmlElement> element);

    void sortPresets();
    void readFastSlotNames();

    JUCE_DECLARE_NON_COPYABLE (KTPresetsTree)
};
