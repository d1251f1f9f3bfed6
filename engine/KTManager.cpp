#include "KTManager.h"
#include "KTStandalonePlayhead.h"
#include "KTXml.h"

#include <tuple>

KTManager::KTManager (juce::AudioProcessor& p, KTPlayhead& ph, KTMidiDeviceSource* devices)
    : storageFolder (KTGlobal::getStorageFolder()),
      processor (p),
      playhead (ph),
      undoManager (p, *this, KTGlobal::runsAsStandaloneProgram()),
      midiManager (*this, devices)
{
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        riffs[(size_t) k] = std::make_unique<KTSequencer> (playhead, &midiManager, (uint8_t) k);

    {
        const juce::ScopedLock riffLock (riffs[0]->getLock());
        riffs[0]->setSelected (true);
    }

    // The first manager of the process reads the files; the others take in what other
    // copies changed since.
    presetsStore = KTPresetsStore::forFile (storageFolder.getChildFile ("presets.xml"));
    scalesStore = KTUserScalesStore::forFile (storageFolder.getChildFile ("scales.xml"));
    presetsStore->addClient (&storageClient);
    scalesStore->addClient (&storageClient);

    // A store that reads the file again tells its clients, which then make their fast
    // slots ready; otherwise this manager makes its own from what the store holds.
    if (! presetsStore->refresh())
        rebuildFastPresets();

    loadUserScalesFromStorage();
}

KTManager::~KTManager()
{
    presetsStore->removeClient (&storageClient);
    scalesStore->removeClient (&storageClient);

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
    return presetsStore->read ([slot] (const KTPresetsTree& p) { return p.getFastSlotName (slot); });
}

//==============================================================================
juce::Result KTManager::saveUserScale (const juce::String& typedName)
{
    // Pasted text may hold characters that no XML file can: the scale is listed under the
    // name the file holds.
    const auto name = KTXml::withoutCharactersXmlCannotHold (typedName);

    if (name.isEmpty())
        return juce::Result::ok();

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

    // The file is written without the callback lock: the audio thread never waits for
    // the disk. The riff takes the scale only once it is saved.
    uint16_t id = 0;
    const auto result = scalesStore->addScale (name, notes, id);

    if (result.failed() || id == 0)
        return result;

    {
        const juce::ScopedLock callbackLock (processor.getCallbackLock());
        const juce::ScopedLock riffLock (riff.getLock());
        riff.getScale().setType (id, true);
    }

    // userScalesUpdated comes from the store, to every instance of the process.
    return result;
}

juce::Result KTManager::removeUserScale (const KTScaleType& seen)
{
    const auto result = scalesStore->removeScale (seen);

    // Nothing was removed (not saved, or no longer there to remove): the riffs keep theirs.
    if (result.failed())
        return result;

    {
        const juce::ScopedLock callbackLock (processor.getCallbackLock());

        for (auto& riff : riffs)
        {
            const juce::ScopedLock riffLock (riff->getLock());
            riff->getScale().setType ((uint16_t) KTGlobal::defaultScaleId, true);
        }
    }

    return result;
}

juce::Result KTManager::saveUserScalesToStorage()
{
    return scalesStore->write();
}

void KTManager::loadUserScalesFromStorage()
{
    scalesStore->refresh();
}

//==============================================================================
// Saved state and presets
//==============================================================================
// The presets and the fast-slot names live in the process's store, shared with the
// other instances, and are changed only on the message thread. The audio thread never
// reads them: fast-preset MIDI commands load the values each manager keeps ready for its
// slots (loadFastPreset), which are swapped in under the processor's callback lock. The
// files are read and written without that lock, so a slow disk never holds up audio.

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
    // presets. A host may restore the state on any thread, so the presets are read
    // through the store; the name and its slot are set together under the callback
    // lock, as a fast-preset command on the audio thread sets them.
    const auto name = e.getStringAttribute ("loaded-preset");
    auto known = false;
    auto slot = -1;

    if (name.isNotEmpty())
    {
        std::tie (known, slot) = presetsStore->read ([&name] (const KTPresetsTree& p)
        {
            const auto found = p.hasPreset (name);
            return std::make_pair (found, found ? p.findFastSlot (name) : -1);
        });
    }

    {
        const juce::ScopedLock sl (getCallbackLock());
        setLoadedPreset (known ? name : juce::String());
        loadedFastPreset.store (slot);
    }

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

juce::Result KTManager::savePreset (const juce::String& typedName)
{
    // Pasted text may hold characters that no XML file can: the preset is listed, loaded
    // and slotted under the name the file holds.
    const auto name = KTXml::withoutCharactersXmlCannotHold (typedName);

    // An empty name marks a free fast slot; it never names a preset.
    if (name.isEmpty())
        return juce::Result::ok();

    // Built before the change: each riff is read under its own lock.
    auto fresh = KTPresetsTree::createPreset (name);
    saveStateToXml (fresh.get(), true);

    const auto result = presetsStore->change (&storageClient, [&fresh] (KTPresetsTree& p)
    {
        p.storePreset (std::move (fresh));
        return true;
    });

    if (result.wasOk())
        becomeLoadedPreset (name);

    return result;
}

void KTManager::becomeLoadedPreset (const juce::String& name)
{
    setLoadedPreset (name);
    loadedFastPreset.store (findFastSlot (name));
    postLoadedPresetChanged();
    postLoadedFastPresetChanged();
}

void KTManager::loadPreset (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // Fast-preset commands load their ready values with loadFastPreset instead. The
    // preset is read outside the callback lock and only copied into the riffs under it,
    // which keeps a command's preset load from interleaving with this one riff by riff.
    std::unique_ptr<SavedPreset> saved;
    auto slot = -1;

    presetsStore->read ([&] (const KTPresetsTree& p)
    {
        if (const auto preset = p.getPreset (name))
        {
            saved = std::make_unique<SavedPreset> (readSavedPreset (*preset));
            slot = p.findFastSlot (name);
        }
    });

    if (saved == nullptr)
        return;

    const juce::ScopedLock sl (getCallbackLock());

    applySavedPreset (*saved);

    setLoadedPreset (name);
    loadedFastPreset.store (slot);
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
    loadedFastPreset.store (slot.firstSlot);
    postLoadedPresetChanged();
    postLoadedFastPresetChanged();
}

void KTManager::rebuildFastPresets()
{
    // The new values are built outside the callback lock and only swapped in under it,
    // and the old ones are freed after it is released.
    auto fresh = std::make_unique<FastPresets>();

    presetsStore->read ([&fresh] (const KTPresetsTree& p)
    {
        for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        {
            const auto name = p.getFastSlotName (slot);

            if (name.isEmpty())
                continue;

            if (const auto preset = p.getPreset (name))
            {
                auto& ready = (*fresh)[(size_t) slot];
                ready.ready = true;
                ready.name = name;
                ready.firstSlot = p.findFastSlot (name);
                ready.preset = readSavedPreset (*preset);
            }
        }
    });

    const juce::ScopedLock sl (getCallbackLock());
    std::swap (fastPresets, fresh);
}

juce::Result KTManager::removePreset (const juce::String& name)
{
    auto freedSlot = -1;

    // Written even when no preset has the name, as a removal always was.
    const auto result = presetsStore->change (&storageClient, [&] (KTPresetsTree& p)
    {
        if (name.isNotEmpty())
        {
            freedSlot = p.findFastSlot (name);
            p.setFastSlotName (freedSlot, {});
        }

        p.removePreset (name);
        return true;
    });

    if (result.failed())
        return result;

    if (name.isNotEmpty() && getLoadedPreset() == name)
    {
        setLoadedPreset ({});
        postLoadedPresetChanged();
    }

    if (freedSlot >= 0)
    {
        postAssignedFastPresetChanged (-1, -1);

        if (loadedFastPreset.compare_exchange_strong (freedSlot, -1))
            postLoadedFastPresetChanged();
    }

    return result;
}

juce::String KTManager::getPresetName (int index) const
{
    return presetsStore->read ([index] (const KTPresetsTree& p) { return p.getPresetName (index); });
}

int KTManager::getNumPresets() const
{
    return presetsStore->read ([] (const KTPresetsTree& p) { return p.getNumPresets(); });
}

int KTManager::findPresetIndex (const juce::String& name) const
{
    return presetsStore->read ([&name] (const KTPresetsTree& p) { return p.findPresetIndex (name); });
}

int KTManager::findFastSlot (const juce::String& name) const
{
    return presetsStore->read ([&name] (const KTPresetsTree& p) { return p.findFastSlot (name); });
}

juce::Result KTManager::setAssignedFastPresetForPreset (int presetIndex, int fastSlot)
{
    if (fastSlot < -1 || fastSlot >= KTGlobal::numFastPresets)
        return juce::Result::ok();

    // The index is of the list the user sees; the change is made by name, to the
    // presets as the file holds them when it is made.
    const auto name = getPresetName (presetIndex);

    // A preset without a name cannot be put in a slot: an empty slot name means "free".
    if (name.isEmpty())
        return juce::Result::ok();

    // Each step that moves the loaded fast preset tells the panels on its own, so moving
    // the loaded preset from one slot to another is heard twice (freed, then taken).
    auto assigned = false;
    auto displacedIndex = -1;
    auto loadedSlotNotices = 0;
    auto newLoadedSlot = loadedFastPreset.load();

    const auto result = presetsStore->change (&storageClient, [&] (KTPresetsTree& p)
    {
        if (! p.hasPreset (name))
            return false;

        const auto oldSlot = p.findFastSlot (name);

        if (fastSlot == oldSlot)
            return false;

        if (fastSlot >= 0)
        {
            const auto previous = p.getFastSlotName (fastSlot);

            if (previous.isNotEmpty() && previous != name)
            {
                displacedIndex = p.findPresetIndex (previous);

                if (fastSlot == newLoadedSlot)
                {
                    newLoadedSlot = -1;
                    ++loadedSlotNotices;
                }
            }
        }

        if (oldSlot >= 0)
        {
            p.setFastSlotName (oldSlot, {});

            if (oldSlot == newLoadedSlot)
            {
                newLoadedSlot = fastSlot;
                ++loadedSlotNotices;
            }
        }

        if (fastSlot >= 0)
        {
            p.setFastSlotName (fastSlot, name);

            if (name == getLoadedPreset())
            {
                newLoadedSlot = fastSlot;
                ++loadedSlotNotices;
            }
        }

        assigned = true;
        return true;
    });

    if (result.failed() || ! assigned)
        return result;

    loadedFastPreset.store (newLoadedSlot);

    if (displacedIndex >= 0)
        postAssignedFastPresetChanged (displacedIndex, -1);

    while (--loadedSlotNotices >= 0)
        postLoadedFastPresetChanged();

    postAssignedFastPresetChanged (findPresetIndex (name), fastSlot);
    return result;
}

juce::Result KTManager::saveFastPreset (uint8_t fastSlot)
{
    return saveFastPreset (fastSlot, getFastPresetName (fastSlot));
}

juce::Result KTManager::saveFastPreset (uint8_t fastSlot, const juce::String& shown)
{
    if (fastSlot >= KTGlobal::numFastPresets)
        return juce::Result::ok();

    // Another copy may have filled, freed or moved the slot since the user saw it.
    auto fresh = KTPresetsTree::createPreset (shown);
    saveStateToXml (fresh.get(), true);

    juce::String name;
    auto slotChanged = false;
    auto newPreset = false;

    const auto result = presetsStore->change (&storageClient, [&] (KTPresetsTree& p)
    {
        if (p.getFastSlotName (fastSlot) != shown)
        {
            slotChanged = true;
            return false;
        }

        name = shown;

        if (name.isEmpty())
        {
            // The first free "Preset N". A name that some slot still holds (left behind in
            // a file edited by hand) is skipped too, so that a preset never sits in two
            // slots.
            for (int n = 1;; ++n)
            {
                name = "Preset " + juce::String (n);

                if (! p.hasPreset (name) && p.findFastSlot (name) < 0)
                    break;
            }

            p.setFastSlotName (fastSlot, name);
            fresh->setAttribute ("name", name);
            newPreset = true;
        }

        p.storePreset (std::move (fresh));
        return true;
    });

    if (slotChanged)
        return juce::Result::fail ("Fast preset " + juce::String (fastSlot + 1)
                                   + " was just changed by another copy of Zotune: nothing was saved");

    if (result.failed())
        return result;

    becomeLoadedPreset (name);

    if (newPreset)
        postAssignedFastPresetChanged (findPresetIndex (name), fastSlot);

    return result;
}

juce::Result KTManager::importPreset (const juce::Array<juce::URL>& urls)
{
    // Read and checked before the change: a source may be slow to open.
    juce::StringArray refused;
    auto incoming = KTPresetsTree::readImports (urls, refused);

    // Nothing accepted changes nothing, so the file is not rewritten either. Named apart
    // from the presets as the file holds them now.
    const auto saved = incoming.empty() ? juce::Result::ok()
                                        : presetsStore->change (&storageClient, [&incoming] (KTPresetsTree& p)
                                          {
                                              p.addImports (incoming);
                                              return true;
                                          });

    if (saved.failed() || refused.isEmpty())
        return saved;

    const auto others = refused.size() - 1;
    return juce::Result::fail (refused[0] + (others > 0 ? " (and " + juce::String (others) + " more)" : juce::String()));
}

std::unique_ptr<juce::XmlElement> KTManager::createExportedPreset (const juce::String& name) const
{
    return presetsStore->read ([&name] (const KTPresetsTree& p) { return p.createExportedPreset (name); });
}

juce::Result KTManager::savePresetsToStorage()
{
    return presetsStore->change (&storageClient, [] (KTPresetsTree&) { return true; });
}

void KTManager::loadPresetsFromStorage()
{
    presetsStore->refresh();
}

void KTManager::refreshFromStorage()
{
    loadPresetsFromStorage();
    loadUserScalesFromStorage();
}

void KTManager::refreshFromStorageInBackground()
{
    presetsStore->refreshInBackground();
    loadUserScalesFromStorage();
}

juce::String KTManager::takePresetsFileNotice()
{
    return presetsStore->takeUnreadableNotice();
}

juce::String KTManager::takeScalesFileNotice()
{
    return scalesStore->takeUnreadableNotice();
}

void KTManager::presetsChanged (bool fromElsewhere)
{
    // A slot may now name another preset, or a preset's content have changed.
    rebuildFastPresets();

    // This manager's own operations set the loaded slot and tell their panels themselves.
    if (! fromElsewhere)
        return;

    followLoadedPresetsSlot();
    post (presetsUpdatedNotice);
}

void KTManager::followLoadedPresetsSlot()
{
    // Another copy may have moved the loaded preset to another slot or freed its slot.
    // Worked out under the callback lock, as a fast-preset command on the audio thread
    // sets the loaded preset and its slot together under it.
    auto changed = false;

    {
        const juce::ScopedLock sl (getCallbackLock());
        const auto name = getLoadedPreset();
        const auto slot = name.isEmpty() ? -1 : findFastSlot (name);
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

        case presetsUpdatedNotice:
            call ([] (Listener& l) { l.presetsUpdated(); });
            break;

        case collapsedNotice:
        case numNotices:
        default:
            break;
    }
}
