#pragma once

#include "KTEditorSize.h"
#include "KTGlobal.h"
#include "KTNoticeQueue.h"
#include "KTPlayhead.h"
#include "KTPresetsStore.h"
#include "KTSequencer.h"
#include "KTUndoManager.h"
#include "KTUserScalesStore.h"
#include "KTMidiManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <utility>

/** The state hub of one processor: the four riffs, the undo store, the MIDI manager,
    the presets tree with the 16 fast-preset names, and the settings that span the
    riffs (selected riff, all-riffs mode, lock mode, editor size, loaded preset).

    It needs only the framework processor (for its callback lock and play head), so it
    can be built by KTProcessor and, in tests, around any juce::AudioProcessor. */
class KTManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectedRiffChanged (uint8_t riff)                       { juce::ignoreUnused (riff); }
        virtual void lockModeChanged (KTLockMode)                             {}
        virtual void assignedFastPresetChanged (int presetIndex, int fastSlot) { juce::ignoreUnused (presetIndex, fastSlot); }
        virtual void loadedPresetChanged (juce::String name)                  { juce::ignoreUnused (name); }
        virtual void loadedFastPresetChanged (int fastSlot)                   { juce::ignoreUnused (fastSlot); }
        virtual void collapsedChanged (bool)                                  {}
        virtual void allModeChanged (bool on)                                 { juce::ignoreUnused (on); }
        virtual void userScalesUpdated()                                      {}
        virtual void editorSizeChanged (int width, int height)                { juce::ignoreUnused (width, height); }

        /** The presets changed otherwise than by this manager's own operation: another
            instance or another copy of the program changed them, or a change that could
            not be saved was undone. Any preset may have moved, come or gone. */
        virtual void presetsUpdated()                                         {}
    };

    /** devices: the MIDI device source for the MIDI manager (the system's when null). */
    KTManager (juce::AudioProcessor& processor, KTPlayhead& playhead,
               KTMidiDeviceSource* devices = nullptr);
    ~KTManager();

    //==============================================================================
    // Selection and modes.

    /** Selects riff 0..3 (a larger index selects riff 3). Also called on the audio
        thread by MIDI commands; posts selectedRiffChanged unless it was selected. */
    void setSelectedRiff (uint8_t riff);

    /** Switches all-riffs mode; posts allModeChanged even when unchanged. Also called
        on the audio thread by MIDI commands. */
    void setAllMode (bool on);

    /** The lock mode: lockModeNotes ("Notes") and lockModeSteps ("Steps") exclude each
        other, as the two toggles of the control panel do (switching the one that is on
        off gives lockModeNone). Either locked mode only protects the riffs from mouse
        edits in the step grid: the dice, MIDI commands, presets and undo still change
        them, because a lock is meant against stray clicks while performing, not
        against deliberate actions. Values outside the enum count as lockModeNone. */
    void setLockMode (KTLockMode mode);

    /** Stores the nearest size the editor allows (4:3, inside its limits; see
        KTEditorSize), so that a shape forced on the window from outside is never kept. */
    void setEditorSize (int width, int height, bool notify);

    //==============================================================================
    // User scales ("scales.xml"). The list itself is process-wide (KTUserScales), and
    // follows the file that every copy of the program shares (KTUserScalesStore).
    //
    // The operations that change the file return what the user must be told when it
    // could not be saved (the file then stays as it was, and so does the list).

    /** Adds a user scale made of the pitch classes that sound in the selected riff's
        loop range (relative to its key, always with the key itself) and selects it for
        that riff. The name loses the characters no XML file can hold
        (KTXml::withoutCharactersXmlCannotHold); an empty name does nothing. Ids are
        never given twice: once every id has been given, nothing is added and the result
        says why. */
    juce::Result saveUserScale (const juce::String& name);

    /** Removes the user scale the user saw (found by its id, checked by its name and
        pitch classes) and sets every riff to "Minor". When another copy of the program
        changed the file so that it no longer holds that scale, nothing is removed, the
        riffs keep their scales, and the result says why. */
    juce::Result removeUserScale (const KTScaleType& seen);

    /** Writes "scales.xml" from the process-wide list (with what other copies saved
        since taken in first). */
    juce::Result saveUserScalesToStorage();

    /** Makes the process-wide list what "scales.xml" holds, when another copy changed it
        since; a missing or unreadable file leaves the list as it is. The file is outside
        input: classes outside 0..11 are dropped and unusable ids replaced by fresh ones. */
    void loadUserScalesFromStorage();

    //==============================================================================
    // Saved state.
    void saveStateToXml (juce::XmlElement* element, bool isPreset) const;
    void loadStateFromXml (const juce::XmlElement* element, bool isPreset);

    //==============================================================================
    // Presets and fast presets ("presets.xml"), shared with every copy of the program
    // (KTPresetsStore): each change is applied to the file as it is now. The operations
    // that change the file return what the user must be told when it could not be saved
    // (the file then stays as it was, and so do the presets).

    /** Saves the riffs as the preset of this name, without the characters no XML file can
        hold (KTXml::withoutCharactersXmlCannotHold); an empty name does nothing. */
    juce::Result savePreset (const juce::String& name);
    void loadPreset (const juce::String& name);

    /** Loads the preset of fast slot 0..15 (MIDI commands 100..115, on the audio thread
        with the callback lock held) from the values kept ready for it: no XML is read
        and nothing is allocated. A free slot loads nothing. */
    void loadFastPreset (int fastSlot);
    juce::Result removePreset (const juce::String& name);
    juce::String getPresetName (int index) const;
    int getNumPresets() const;

    /** The index of the preset of this name, or -1 when there is none. */
    int findPresetIndex (const juce::String& name) const;

    juce::Result setAssignedFastPresetForPreset (int presetIndex, int fastSlot);

    /** Saves the riffs into the slot's preset, or into a new one for a free slot, when
        the slot still names the preset the user saw in it (shownName, empty for a free
        slot), as the file holds it now. When another copy changed the slot since,
        nothing is saved (it would overwrite or hide what that copy just saved) and the
        user is told. */
    juce::Result saveFastPreset (uint8_t fastSlot, const juce::String& shownName);

    /** The same for the slot as this manager shows it. */
    juce::Result saveFastPreset (uint8_t fastSlot);

    /** Adds the presets of the exported preset files among urls (see
        KTPresetsTree::readImports). Fails when they could not be saved, or, with the
        others imported, when a source was a named pipe or a device: the user chose it, and
        is told why nothing came of it. */
    juce::Result importPreset (const juce::Array<juce::URL>& urls);

    /** An import source larger than this is not a preset and is not read. */
    static constexpr juce::int64 maxImportBytes = KTPresetsTree::maxImportBytes;

    /** Writes "presets.xml" (with what other copies saved since taken in first). */
    juce::Result savePresetsToStorage();

    /** Reads "presets.xml" again when another copy changed it since; the loaded fast
        preset then becomes the first slot that names the loaded preset, or none (posting
        loadedFastPresetChanged when it moved). */
    void loadPresetsFromStorage();

    /** Takes in what other copies saved to "presets.xml" and "scales.xml" since this
        process last read or wrote them. Costs two looks at the files when nothing
        changed, so an editor can ask whenever the user comes back to it. */
    void refreshFromStorage();

    /** The same without waiting for "presets.xml": a collection of a thousand presets takes
        a tenth of a second to read, so the file is read off the message thread and the
        presets are taken in by a later message (which tells the listeners). For an editor
        the user comes back to, and the standalone program when it is resumed. */
    void refreshFromStorageInBackground();

    /** When "presets.xml" or "scales.xml" was found unreadable: what to tell the user,
        with where a damaged file is kept, or why the file could not be read; empty
        otherwise, and once told. */
    juce::String takePresetsFileNotice();
    juce::String takeScalesFileNotice();

    /** The exported form of one preset (root "KobaltoneZotune_Preset"), or nullptr. */
    std::unique_ptr<juce::XmlElement> createExportedPreset (const juce::String& name) const;

    /** Orders presets by their "name" attribute, code point by code point. */
    using PresetComparator = KTPresetsTree::PresetComparator;

    //==============================================================================
    // Read access.
    KTSequencer& getRiff (int index) const noexcept      { return *riffs[(size_t) juce::jlimit (0, KTGlobal::numRiffs - 1, index)]; }
    uint8_t getSelectedRiff() const noexcept             { return selectedRiff.load(); }
    KTSequencer& getSelectedSequencer() const noexcept   { return getRiff (getSelectedRiff()); }

    /** Calls fn for each riff an editing action applies to: all four in index order
        while all-riffs mode is on, otherwise the selected riff. */
    template <typename Fn>
    void forEachTargetRiff (Fn&& fn) const
    {
        forEachTargetRiff (getSelectedSequencer(), std::forward<Fn> (fn));
    }

    /** The same for an action of one riff's own controls: all four riffs while all-riffs
        mode is on, otherwise that riff. */
    template <typename Fn>
    void forEachTargetRiff (KTSequencer& own, Fn&& fn) const
    {
        if (getAllMode())
        {
            for (int r = 0; r < KTGlobal::numRiffs; ++r)
                fn (getRiff (r));
        }
        else
        {
            fn (own);
        }
    }
    bool getAllMode() const noexcept                     { return allMode.load(); }
    KTLockMode getLockMode() const noexcept              { return (KTLockMode) lockMode.load(); }
    int getEditorWidth() const noexcept                  { return editorWidth.load(); }
    int getEditorHeight() const noexcept                 { return editorHeight.load(); }
    KTEditorSize getEditorSize() const noexcept          { return { getEditorWidth(), getEditorHeight() }; }
    juce::String getLoadedPreset() const;
    int getLoadedFastPreset() const noexcept             { return loadedFastPreset.load(); }
    juce::String getFastPresetName (int slot) const;

    /** The presets, shared by the instances of this process that use the same file. */
    const KTPresetsStore& getPresetsStore() const noexcept     { return *presetsStore; }
    KTMidiManager& getMidiManager() noexcept             { return midiManager; }
    const KTMidiManager& getMidiManager() const noexcept { return midiManager; }
    KTUndoManager& getUndoManager() noexcept             { return undoManager; }
    juce::AudioProcessor& getProcessor() const noexcept  { return processor; }
    KTPlayhead& getPlayhead() const noexcept             { return playhead; }

    /** The tempo as the user knows it: in the standalone program its own play head's
        (what was typed or slid, current even before a block has run), in a plug-in the
        host's as the last block read it. */
    double getTempo() const;
    const juce::CriticalSection& getCallbackLock() const noexcept  { return processor.getCallbackLock(); }

    juce::File getStorageFolder() const                  { return storageFolder; }
    juce::File getPresetsFile() const                    { return presetsStore->getFile(); }
    juce::File getScalesFile() const                     { return scalesStore->getFile(); }

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    juce::File storageFolder;
    juce::AudioProcessor& processor;
    KTPlayhead& playhead;
    std::array<std::unique_ptr<KTSequencer>, KTGlobal::numRiffs> riffs;
    std::atomic<uint8_t> selectedRiff { 0 };
    KTUndoManager undoManager;
    KTMidiManager midiManager;
    std::atomic<int> loadedFastPreset { -1 };
    juce::String loadedPreset;
    mutable juce::SpinLock loadedPresetLock;      // the name is written on the audio thread (fast-preset commands)
    std::atomic<bool> allMode { false };
    std::atomic<int> lockMode { lockModeNone };
    std::atomic<int> editorWidth { KTGlobal::editorDefaultWidth };
    std::atomic<int> editorHeight { KTGlobal::editorDefaultHeight };
    juce::ListenerList<Listener> listeners;

    // One notice kind per listener callback. Every value but the indices of an
    // assignment and the size asked for is read from the manager at delivery.
    enum Notice
    {
        selectedRiffNotice, lockModeNotice, assignedFastPresetNotice, loadedPresetNotice,
        loadedFastPresetNotice, collapsedNotice, allModeNotice, userScalesNotice, editorSizeNotice,
        presetsUpdatedNotice, numNotices
    };

    void post (Notice kind)     { notices.post (kind); }
    void deliverNotice (int kind, juce::int64 value);

    /** Two ints in one notice value, and back. */
    static juce::int64 packPair (int first, int second) noexcept;
    static std::pair<int, int> unpackPair (juce::int64 packed) noexcept;

    /** A preset's part of the state (the riffs, selection and modes), read into plain
        values. */
    struct SavedPreset
    {
        bool singleRiff = false;   // an old state with one riff
        std::array<bool, KTGlobal::numRiffs> hasRiff {};
        std::array<KTSavedRiff, KTGlobal::numRiffs> riffs;
        uint8_t selectedRiff = 0;
        bool allMode = false;
        bool keyboardMode = false;
    };

    struct FastPreset
    {
        bool ready = false;
        juce::String name;
        int firstSlot = -1;     // the first slot naming it: the loaded fast preset once loaded
        SavedPreset preset;
    };

    using FastPresets = std::array<FastPreset, KTGlobal::numFastPresets>;

    // Rebuilt on the message thread whenever a slot, a preset or the presets file
    // changes, and swapped in under the callback lock.
    std::unique_ptr<FastPresets> fastPresets;

    static SavedPreset readSavedPreset (const juce::XmlElement& element);
    void applySavedPreset (const SavedPreset& preset);
    void rebuildFastPresets();

    void updateSelectionFlags();
    void setLoadedPreset (const juce::String& name);

    /** A preset just saved is the loaded one, in the first slot that names it. */
    void becomeLoadedPreset (const juce::String& name);

    //==============================================================================
    // The user's files, shared with the other instances of the process and other copies.
    class StorageClient : public KTPresetsStore::Client,
                          public KTUserScalesStore::Client
    {
    public:
        explicit StorageClient (KTManager& m) : manager (m) {}
        void presetsChanged (bool fromElsewhere) override   { manager.presetsChanged (fromElsewhere); }
        void userScalesChanged() override                    { manager.post (userScalesNotice); }

    private:
        KTManager& manager;
    };

    std::shared_ptr<KTPresetsStore> presetsStore;
    std::shared_ptr<KTUserScalesStore> scalesStore;
    StorageClient storageClient { *this };

    /** The first fast slot naming the preset, or -1. */
    int findFastSlot (const juce::String& name) const;
    void presetsChanged (bool fromElsewhere);

    /** The loaded fast preset becomes the first slot naming the loaded preset, or none. */
    void followLoadedPresetsSlot();

    void postLoadedPresetChanged();
    void postLoadedFastPresetChanged();
    void postAssignedFastPresetChanged (int presetIndex, int fastSlot);

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { numNotices, [this] (int kind, juce::int64 value) { deliverNotice (kind, value); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (KTManager)   // panels' posted calls check that the manager lives
    JUCE_DECLARE_NON_COPYABLE (KTManager)
};
