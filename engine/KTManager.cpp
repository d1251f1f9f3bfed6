#include "KTManager.h"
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
      presetsFile (storageFolder.getChildFile ("presets.xml")),
      scalesFile (storageFolder.getChildFile ("scales.xml"))
{
    KTNotify::prime (this);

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
    postToListeners ([] (KTManager& m, Listener& l) { l.selectedRiffChanged (m.getSelectedRiff()); });
}

void KTManager::setAllMode (bool on)
{
    allMode.store (on);
    updateSelectionFlags();
    postToListeners ([] (KTManager& m, Listener& l) { l.allModeChanged (m.getAllMode()); });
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

    postToListeners ([] (KTManager& m, Listener& l) { l.lockModeChanged (m.getLockMode()); });
}

void KTManager::setEditorSize (int width, int height, bool notify)
{
    editorWidth.store (juce::jlimit (KTGlobal::editorMinWidth, KTGlobal::editorMaxWidth, width));
    editorHeight.store (juce::jlimit (KTGlobal::editorMinHeight, KTGlobal::editorMaxHeight, height));

    if (notify)
        postToListeners ([] (KTManager& m, Listener& l) { l.editorSizeChanged (m.getEditorWidth(), m.getEditorHeight()); });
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
    return fastPresetNames[slot];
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

        postToListeners ([] (KTManager&, Listener& l) { l.userScalesUpdated(); });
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

        postToListeners ([] (KTManager&, Listener& l) { l.userScalesUpdated(); });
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
            return;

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
