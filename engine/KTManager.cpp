#include "KTManager.h"
#include "KTStandalonePlayhead.h"
#include "KTXml.h"

namespace
{
    /** Serialises writes of "scales.xml" between the instances of one process, so the
        file always ends with the list as it was at the last write. Never taken together
        with a processor's callback lock. */
    juce::CriticalSection& scalesFileLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    constexpr int maxUserScales = 65535 - KTGlobal::firstUserScaleId + 1;   // ids are uint16
}

KTManager::KTManager (juce::AudioProcessor& p, KTPlayhead& ph, KTMidiDeviceSource* devices)
    : storageFolder (KTGlobal::getStorageFolder()),
      processor (p),
      playhead (ph),
      undoManager (p, *this, KTGlobal::runsAsStandaloneProgram()),
      midiManager (*this, devices),
      presets (storageFolder.getChildFile ("presets.xml")),
      scalesFile (storageFolder.getChildFile ("scales.xml"))
{
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        riffs[(size_t) k] = std::make_unique<KTSequencer> (playhead, &midiManager, (uint8_t) k);

    {
        const juce::ScopedLock riffLock (riffs[0]->getLock());
        riffs[0]->setSelected (true);
    }

    loadPresetsFromStorage();
    loadUserScalesFromStorage();
}

KTManager::~KTManager()
{
    // The riffs point at the MIDI manager, so they go first.
    for (auto& riff : riffs)
        riff.reset();
}

//==============================================================================
void KTManager::setSelectedRiff (uint8_t riff)
{
    const auto index = (uint8_t) juce::jmin ((int) riff, KTGlobal::numRiffs - 1);

    if (selectedRiff.exchange (index) == index)
        return;

    updateSelectionFlags();
    post (selectedRiffNotice);
}

void KTManager::setAllMode (bool on)
{
    allMode.store (on);
    updateSelectionFlags();
    midiManager.updateStandalonePlayhead (false);
    post (allModeNotice);
}

void KTManager::updateSelectionFlags()
{
    // A MIDI command on the audio thread and a click may change the selection at the
    // same time. Each flag is computed from the atomics while its riff's lock is held,
    // so whichever thread writes a riff's flag last has seen both latest values, and
    // the flags end up equal to "all-riffs mode or the selected riff".
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
    {
        auto& riff = *riffs[(size_t) k];
        const juce::ScopedLock riffLock (riff.getLock());
        riff.setSelected (allMode.load() || selectedRiff.load() == k);
    }
}

void KTManager::setLockMode (KTLockMode mode)
{
    const auto value = (mode == lockModeNotes || mode == lockModeSteps) ? (int) mode : (int) lockModeNone;

    if (lockMode.exchange (value) == value)
        return;

    post (lockModeNotice);
}

void KTManager::setEditorSize (int width, int height, bool notify)
{
    const auto [w, h] = KTEditorSize::nearestAllowed (width, height);
    editorWidth.store (w);
    editorHeight.store (h);

    // The notice carries the size asked for: every layout of the editor stores its live
    // size here without a notice, and one between this call and the delivery would
    // otherwise turn the request into the size the editor already has.
    if (notify)
        notices.post (editorSizeNotice, packPair (w, h));
}

double KTManager::getTempo() const
{
    if (auto* standalonePlayhead = dynamic_cast<const KTStandalonePlayhead*> (processor.getPlayHead()))
        return standalonePlayhead->getBPM();

    return playhead.bpm.load();
}

//==============================================================================
juce::String KTManager::getLoadedPreset() const
{
    const juce::SpinLock::ScopedLockType lock (loadedPresetLock);
    return loadedPreset;
}

void KTManager::setLoadedPreset (const juce::String& name)
{
    // Only stores: the preset operations decide when loadedPresetChanged is posted.
    const juce::SpinLock::ScopedLockType lock (loadedPresetLock);
    loadedPreset = name;
}

juce::String KTManager::getFastPresetName (int slot) const
{
    // The names change under the callback lock, also on the audio thread (fast-preset
    // commands load presets there).
    const juce::ScopedLock callbackLock (processor.getCallbackLock());
    return presets.getFastSlotName (slot);
}

//==============================================================================
void KTManager::saveUserScale (const juce::String& name)
{
    if (name.isEmpty())
        return;

    {
        const juce::ScopedLock callbackLock (processor.getCallbackLock());
        auto& riff = getSelectedSequencer();
        KTPitchClassSet notes { 0 };

        {
            const juce::ScopedLock riffLock (riff.getLock());
            const auto key = (int) riff.getScale().getKey();
            const auto range = riff.getRange();

            for (int i = range.start; i <= range.end; ++i)
            {
                const auto& step = riff.getStep (i);

                if (step.sounds())
                    notes.add (((step.pitch - key) % 12 + 12) % 12);
            }
        }

        const auto id = KTUserScales::addUserScale (name, notes, 0);

        {
            const juce::ScopedLock riffLock (riff.getLock());
            riff.getScale().setType (id, true);
        }

        post (userScalesNotice);
    }

    // Written after the callback lock is released: the audio thread must never wait
    // for the disk.
    saveUserScalesToStorage();
}

void KTManager::removeUserScale (uint16_t id)
{
    {
        const juce::ScopedLock callbackLock (processor.getCallbackLock());
        KTUserScales::getInstance().removeUserScale (id);

        for (auto& riff : riffs)
        {
            const juce::ScopedLock riffLock (riff->getLock());
            riff->getScale().setType ((uint16_t) KTGlobal::defaultScaleId, true);
        }

        post (userScalesNotice);
    }

    saveUserScalesToStorage();
}

std::unique_ptr<juce::XmlElement> KTManager::createUserScalesDocument()
{
    auto root = std::make_unique<juce::XmlElement> (KTGlobal::scalesTagName);

    for (auto& scale : KTUserScales::getInstance().getScales())
    {
        auto* element = root->createNewChildElement ("Scale");
        element->setAttribute ("id", (int) scale.id);
        element->setAttribute ("name", scale.name);

        for (auto pitchClass : scale.notes.toVector())
            element->createNewChildElement ("I")->addTextElement (juce::String (pitchClass));
    }

    return root;
}

void KTManager::saveUserScalesToStorage()
{
    // The list has its own lock, so its copy is consistent without the callback lock,
    // which is never held while the disk is written. A failed write leaves the old file.
    const juce::ScopedLock fileLock (scalesFileLock());

    // A file that could not be read at start may hold the user's scales in a form this
    // program does not read: it is kept beside the new one, as "presets.xml" is.
    if (scalesFileNeedsBackup)
    {
        if (! KTXml::backUpIfUnreadable (scalesFile))
            return;

        scalesFileNeedsBackup = false;
    }

    KTXml::writeToFile (*createUserScalesDocument(), scalesFile);
}

void KTManager::loadUserScalesFromStorage()
{
    struct LoadedScale
    {
        juce::String name;
        KTPitchClassSet notes;
        uint16_t id;
    };

    std::vector<LoadedScale> loaded;

    {
        const juce::ScopedLock fileLock (scalesFileLock());

        // Hand-edited or damaged: read through the guard that refuses document types and
        // nesting deep enough to exhaust the parser's stack.
        const auto document = KTXml::parseOutsideFile (scalesFile);

        if (document == nullptr)
        {
            scalesFileNeedsBackup = scalesFile.exists();
            return;
        }

        scalesFileNeedsBackup = false;

        // The file may have been edited by hand: classes outside 0..11 are dropped (a
        // set never holds them), ids outside the id range count as missing, and ids
        // below 58 or already used are replaced by fresh ones when the scale is added.
        for (auto* scaleElement : document->getChildIterator())
        {
            if ((int) loaded.size() >= maxUserScales)
                break;

            if (scaleElement->isTextElement())
                continue;

            LoadedScale scale;
            scale.name = scaleElement->getStringAttribute ("name");

            const auto id = scaleElement->getStringAttribute ("id").getLargeIntValue();
            scale.id = (id > 0 && id <= 65535) ? (uint16_t) id : (uint16_t) 0;

            for (auto* classElement : scaleElement->getChildIterator())
            {
                if (classElement->isTextElement())
                    continue;

                const auto pitchClass = classElement->getAllSubText().getLargeIntValue();

                if (pitchClass >= 0 && pitchClass < 12)
                    scale.notes.add ((int) pitchClass);
            }

            loaded.push_back (std::move (scale));
        }
    }

    const juce::ScopedLock callbackLock (processor.getCallbackLock());
    KTUserScales::getInstance().clear();

    for (auto& scale : loaded)
        KTUserScales::addUserScale (scale.name, scale.notes, scale.id);
}

//==============================================================================
// Saved state and presets
//==============================================================================
// The presets tree and the fast-slot names are changed only on the message thread, and
// always under the processor's callback lock, because fast-preset MIDI commands read the
// slot names and their ready values (loadFastPreset) on the audio thread inside block
// processing. Since the message thread is the only one that changes them, it may read
// them without the lock, and it writes the file after releasing the lock, so a slow disk
// never holds up audio.

namespace
{
    const char* const riffTags[KTGlobal::numRiffs] = { "Sequencer0", "Sequencer1", "Sequencer2", "Sequencer3" };
}

//==============================================================================
// Saved state.

void KTManager::saveStateToXml (juce::XmlElement* element, bool isPreset) const
{
    if (element == nullptr)
        return;

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        getRiff (k).saveToXml (element->createNewChildElement (riffTags[k]));

    element->setAttribute ("allMode", getAllMode() ? 1 : 0);
    element->setAttribute ("midiInMode", midiManager.getMidiKeyboardMode() ? 1 : 0);
    element->setAttribute ("selectedRiff", (int) getSelectedRiff());

    if (isPreset)
        return;

    getEditorSize().writeToXml (*element);
    element->setAttribute ("lock-mode", (int) getLockMode());
    element->setAttribute ("loaded-preset", getLoadedPreset());

    midiManager.saveToXml (element->createNewChildElement ("Midi"));
}

void KTManager::loadStateFromXml (const juce::XmlElement* element, bool isPreset)
{
    if (element == nullptr)
        return;

    const auto& e = *element;

    applySavedPreset (readSavedPreset (e));

    if (isPreset)
        return;

    // Undo must not step back across a load. Emptied under the callback lock, which an
    // undo on the message thread holds while it restores the riffs.
    {
        const juce::ScopedLock sl (getCallbackLock());
        undoManager.clear();
    }

    if (auto* midi = KTXml::findChild (element, "Midi"))
        if (midi->getNumChildElements() > 0)
            midiManager.loadFromXml (midi);

    const auto size = KTEditorSize::readFromXml (e);
    setEditorSize (size.width, size.height, true);

    setLockMode ((KTLockMode) KTXml::getInt (e, "lock-mode", lockModeNone, lockModeNone, lockModeSteps));

    // The loaded preset counts only while a preset of that name exists in this machine's
    // presets; the tree is looked at under the callback lock, as the audio thread may be
    // loading a fast preset meanwhile.
    const auto name = e.getStringAttribute ("loaded-preset");
    auto known = false;
    auto slot = -1;

    if (name.isNotEmpty())
    {
        const juce::ScopedLock sl (getCallbackLock());
        known = presets.findPreset (name) != nullptr;
        slot = known ? presets.findFastSlot (name) : -1;
    }

    setLoadedPreset (known ? name : juce::String());
    loadedFastPreset.store (slot);

    postLoadedPresetChanged();
    postLoadedFastPresetChanged();
}

KTManager::SavedPreset KTManager::readSavedPreset (const juce::XmlElement& e)
{
    SavedPreset preset;

    if (auto* single = KTXml::findChild (&e, "Sequencer"))
    {
        preset.singleRiff = true;
        preset.hasRiff[0] = true;
        preset.riffs[0] = KTSavedRiff::readFromXml (*single);
    }
    else
    {
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            if (auto* riff = KTXml::findChild (&e, riffTags[k]))
            {
                preset.hasRiff[(size_t) k] = true;
                preset.riffs[(size_t) k] = KTSavedRiff::readFromXml (*riff);
            }
        }
    }

    preset.selectedRiff = (uint8_t) KTXml::getInt (e, "selectedRiff", 0, 0, KTGlobal::numRiffs - 1);
    preset.allMode = KTXml::getBool (e, "allMode", false);
    preset.keyboardMode = KTXml::getBool (e, "midiInMode", false);
    return preset;
}

void KTManager::applySavedPreset (const SavedPreset& preset)
{
    // Each riff loads under its own lock; no two riff locks are held at once.
    if (preset.singleRiff)
    {
        getRiff (0).applySaved (preset.riffs[0]);
        setSelectedRiff (0);

        for (int k = 1; k < KTGlobal::numRiffs; ++k)
            getRiff (k).erase();
    }
    else
    {
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            if (preset.hasRiff[(size_t) k])
                getRiff (k).applySaved (preset.riffs[(size_t) k]);
    }

    setSelectedRiff (preset.selectedRiff);
    setAllMode (preset.allMode);

    if (preset.keyboardMode != midiManager.getMidiKeyboardMode())
        midiManager.setMidiKeyboardMode (preset.keyboardMode);
}

//==============================================================================
// Presets.

void KTManager::savePreset (const juce::String& name)
{
    // An empty name marks a free fast slot; it never names a preset.
    if (name.isEmpty())
        return;

    // Built before taking the callback lock: each riff is read under its own lock.
    auto fresh = KTPresetsTree::createPreset (name);
    saveStateToXml (fresh.get(), true);

    auto slot = -1;

    {
        const juce::ScopedLock sl (getCallbackLock());
        presets.storePreset (fresh);
        slot = presets.findFastSlot (name);
    }

    rebuildFastPresets();
    savePresetsToStorage();

    setLoadedPreset (name);
    loadedFastPreset.store (slot);
    postLoadedPresetChanged();
    postLoadedFastPresetChanged();
}

void KTManager::loadPreset (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // Message thread, the only one that changes the tree, so it is read without the lock
    // (fast-preset commands load their ready values with loadFastPreset instead). The
    // preset is read outside the callback lock and only copied into the riffs under it,
    // which keeps a command's preset load from interleaving with this one riff by riff.
    auto* preset = presets.findPreset (name);

    if (preset == nullptr)
        return;

    const auto saved = std::make_unique<SavedPreset> (readSavedPreset (*preset));
    const juce::ScopedLock sl (getCallbackLock());

    applySavedPreset (*saved);

    setLoadedPreset (name);
    loadedFastPreset.store (presets.findFastSlot (name));
    postLoadedPresetChanged();
    postLoadedFastPresetChanged();
}

void KTManager::loadFastPreset (int fastSlot)
{
    const juce::ScopedLock sl (getCallbackLock());

    if (fastPresets == nullptr || ! juce::isPositiveAndBelow (fastSlot, KTGlobal::numFastPresets))
        return;

    const auto& slot = (*fastPresets)[(size_t) fastSlot];

    if (! slot.ready)
        return;

    applySavedPreset (slot.preset);

    setLoadedPreset (slot.name);
    loadedFastPreset.store (presets.findFastSlot (slot.name));
    postLoadedPresetChanged();
    postLoadedFastPresetChanged();
}

void KTManager::rebuildFastPresets()
{
    // Message thread, the only one that changes the tree and the slot names, so both are
    // read without the lock; the new values are built outside it and only swapped in
    // under it, and the old ones are freed after it is released.
    auto fresh = std::make_unique<FastPresets>();

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        const auto name = presets.getFastSlotName (slot);

        if (name.isEmpty())
            continue;

        if (auto* preset = presets.findPreset (name))
        {
            auto& ready = (*fresh)[(size_t) slot];
            ready.ready = true;
            ready.name = name;
            ready.preset = readSavedPreset (*preset);
        }
    }

    const juce::ScopedLock sl (getCallbackLock());
    std::swap (fastPresets, fresh);
}

void KTManager::removePreset (const juce::String& name)
{
    if (name.isNotEmpty() && getLoadedPreset() == name)
    {
        setLoadedPreset ({});
        postLoadedPresetChanged();
    }

    auto slotFreed = false;
    auto loadedSlotFreed = false;
    std::unique_ptr<juce::XmlElement> removed;   // deleted after the lock is released

    {
        const juce::ScopedLock sl (getCallbackLock());

        if (name.isNotEmpty())
        {
            const auto slot = presets.findFastSlot (name);

            if (slot >= 0)
            {
                presets.setFastSlotName (slot, {});
                slotFreed = true;

                if (slot == loadedFastPreset.load())
                {
                    loadedFastPreset.store (-1);
                    loadedSlotFreed = true;
                }
            }
        }

        removed = presets.removePreset (name);
    }

    rebuildFastPresets();

    if (slotFreed)
        postAssignedFastPresetChanged (-1, -1);

    if (loadedSlotFreed)
        postLoadedFastPresetChanged();

    savePresetsToStorage();
}

juce::String KTManager::getPresetName (int index) const
{
    return presets.getPresetName (index);
}

int KTManager::getNumPresets() const
{
    return presets.getNumPresets();
}

int KTManager::findPresetIndex (const juce::String& name) const
{
    return presets.findPresetIndex (name);
}

void KTManager::setAssignedFastPresetForPreset (int presetIndex, int fastSlot)
{
    if (presetIndex < 0 || presetIndex >= getNumPresets())
        return;

    if (fastSlot < -1 || fastSlot >= KTGlobal::numFastPresets)
        return;

    const auto name = getPresetName (presetIndex);

    // A preset without a name cannot be put in a slot: an empty slot name means "free".
    if (name.isEmpty())
        return;

    const auto oldSlot = presets.findFastSlot (name);

    if (fastSlot == oldSlot)
        return;

    // Each step that moves the loaded fast preset tells the panels on its own, so moving
    // the loaded preset from one slot to another is heard twice (freed, then taken).
    auto displacedIndex = -1;
    auto loadedSlotNotices = 0;

    {
        const juce::ScopedLock sl (getCallbackLock());

        if (fastSlot >= 0)
        {
            const auto previous = presets.getFastSlotName (fastSlot);

            if (previous.isNotEmpty() && previous != name)
            {
                displacedIndex = presets.findPresetIndex (previous);

                if (fastSlot == loadedFastPreset.load())
                {
                    loadedFastPreset.store (-1);
                    ++loadedSlotNotices;
                }
            }
        }

        if (oldSlot >= 0)
        {
            presets.setFastSlotName (oldSlot, {});

            if (oldSlot == loadedFastPreset.load())
            {
                loadedFastPreset.store (fastSlot);
                ++loadedSlotNotices;
            }
        }

        if (fastSlot >= 0)
        {
            presets.setFastSlotName (fastSlot, name);

            if (name == getLoadedPreset())
            {
                loadedFastPreset.store (fastSlot);
                ++loadedSlotNotices;
            }
        }
    }

    rebuildFastPresets();

    if (displacedIndex >= 0)
        postAssignedFastPresetChanged (displacedIndex, -1);

    while (--loadedSlotNotices >= 0)
        postLoadedFastPresetChanged();

    postAssignedFastPresetChanged (presetIndex, fastSlot);
    savePresetsToStorage();
}

void KTManager::saveFastPreset (uint8_t fastSlot)
{
    if (fastSlot >= KTGlobal::numFastPresets)
        return;

    const auto current = presets.getFastSlotName (fastSlot);

    if (current.isNotEmpty())
    {
        savePreset (current);
        return;
    }

    // The first free "Preset N". A name that some slot still holds (left behind in a file
    // edited by hand) is skipped too, so that a preset never sits in two slots.
    juce::String name;

    for (int n = 1;; ++n)
    {
        name = "Preset " + juce::String (n);

        if (presets.findPreset (name) == nullptr && presets.findFastSlot (name) < 0)
            break;
    }

    {
        const juce::ScopedLock sl (getCallbackLock());
        presets.setFastSlotName (fastSlot, name);
    }

    savePreset (name);
    postAssignedFastPresetChanged (presets.findPresetIndex (name), fastSlot);
}

void KTManager::importPreset (const juce::Array<juce::URL>& urls)
{
    // Read, checked and named before taking the callback lock; only the message thread
    // changes the tree, so reading it here without the lock is safe.
    auto incoming = presets.readImports (urls);

    // Nothing accepted changes nothing, so the file is not rewritten either.
    if (incoming.empty())
        return;

    {
        const juce::ScopedLock sl (getCallbackLock());
        presets.addPresets (incoming);
    }

    // A slot may name a preset that only the import brings.
    rebuildFastPresets();

    savePresetsToStorage();
}

std::unique_ptr<juce::XmlElement> KTManager::createExportedPreset (const juce::String& name) const
{
    return presets.createExportedPreset (name);
}

void KTManager::savePresetsToStorage()
{
    // Runs on the message thread, the only one that changes the tree: it is written
    // without holding the callback lock.
    presets.saveToFile();
}

void KTManager::loadPresetsFromStorage()
{
    presets.loadFromFile (getCallbackLock());
    rebuildFastPresets();

    // Another copy of the program may have moved the loaded preset to another slot or
    // freed its slot: the loaded slot is the file's first slot of that name, or none.
    // Worked out under the callback lock, as a fast-preset command on the audio thread
    // sets the loaded preset and its slot together under it.
    auto changed = false;

    {
        const juce::ScopedLock sl (getCallbackLock());
        const auto name = getLoadedPreset();
        const auto slot = name.isEmpty() ? -1 : presets.findFastSlot (name);
        changed = loadedFastPreset.exchange (slot) != slot;
    }

    if (changed)
        postLoadedFastPresetChanged();
}

//==============================================================================
// Notices.

void KTManager::postLoadedPresetChanged()
{
    post (loadedPresetNotice);
}

void KTManager::postLoadedFastPresetChanged()
{
    post (loadedFastPresetNotice);
}

void KTManager::postAssignedFastPresetChanged (int presetIndex, int fastSlot)
{
    // The indices are those of the change, not read at delivery (only the message
    // thread assigns slots, so each assignment is heard on its own).
    notices.post (assignedFastPresetNotice, packPair (presetIndex, fastSlot));
}

juce::int64 KTManager::packPair (int first, int second) noexcept
{
    // As unsigned bits: a value may be -1, and shifting a negative value left is
    // undefined.
    return (juce::int64) (((juce::uint64) (uint32_t) first << 32) | (uint32_t) second);
}

std::pair<int, int> KTManager::unpackPair (juce::int64 packed) noexcept
{
    return { (int) (int32_t) (uint32_t) ((juce::uint64) packed >> 32), (int) (int32_t) (uint32_t) packed };
}

void KTManager::deliverNotice (int kind, juce::int64 value)
{
    const auto call = [this] (auto&& callback) { listeners.call (callback); };

    switch ((Notice) kind)
    {
        case selectedRiffNotice:
        {
            const auto riff = getSelectedRiff();
            call ([riff] (Listener& l) { l.selectedRiffChanged (riff); });
            break;
        }

        case lockModeNotice:
        {
            const auto mode = getLockMode();
            call ([mode] (Listener& l) { l.lockModeChanged (mode); });
            break;
        }

        case assignedFastPresetNotice:
        {
            const auto [presetIndex, fastSlot] = unpackPair (value);
            call ([presetIndex = presetIndex, fastSlot = fastSlot] (Listener& l) { l.assignedFastPresetChanged (presetIndex, fastSlot); });
            break;
        }

        case loadedPresetNotice:
        {
            const auto name = getLoadedPreset();
            call ([&name] (Listener& l) { l.loadedPresetChanged (name); });
            break;
        }

        case loadedFastPresetNotice:
        {
            const auto slot = getLoadedFastPreset();
            call ([slot] (Listener& l) { l.loadedFastPresetChanged (slot); });
            break;
        }

        case allModeNotice:
        {
            const auto on = getAllMode();
            call ([on] (Listener& l) { l.allModeChanged (on); });
            break;
        }

        case userScalesNotice:
            call ([] (Listener& l) { l.userScalesUpdated(); });
            break;

        case editorSizeNotice:
        {
            const auto [width, height] = unpackPair (value);
            call ([width = width, height = height] (Listener& l) { l.editorSizeChanged (width, height); });
            break;
        }

        case collapsedNotice:
        case numNotices:
        default:
            break;
    }
}
