#include "KTStandaloneHolder.h"
#include "KTXml.h"

#include <utility>

// The plug-in's creation function (beside the editor, so that this file never names it).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    constexpr double initialSampleRate = 44100.0;
    constexpr int initialBlockSize = 512;

    std::unique_ptr<KTProcessor> createPluginProcessor()
    {
        std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());

        if (auto* processor = dynamic_cast<KTProcessor*> (made.get()))
        {
            made.release();
            return std::unique_ptr<KTProcessor> (processor);
        }

        jassertfalse;
        return std::make_unique<KTProcessor>();
    }

    /** The processor is a standalone one for its own construction only, as the framework
        marks it; the process-wide wrapper type, set by the application, stays as it is. */
    std::unique_ptr<KTProcessor> createStandaloneProcessor (const std::function<std::unique_ptr<KTProcessor>()>& create)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processor = create != nullptr ? create() : createPluginProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }
}

//==============================================================================
class KTStandaloneHolder::DeviceManagerInputs : public KTMidiInputSwitches
{
public:
    explicit DeviceManagerInputs (juce::AudioDeviceManager& dm) : deviceManager (dm) {}

    bool isEnabled (const juce::String& identifier) override
    {
        return deviceManager.isMidiInputDeviceEnabled (identifier);
    }

    void setEnabled (const juce::String& identifier, bool enabled) override
    {
        deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
    }

private:
    juce::AudioDeviceManager& deviceManager;
};

//==============================================================================
/** The silent clock's calls, taken down the holder's one driving path. */
class KTStandaloneHolder::SilentClockCallback : public juce::AudioIODeviceCallback
{
public:
    explicit SilentClockCallback (KTStandaloneHolder& h) : holder (h) {}

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        holder.prepareToDrive (*device);
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        holder.driveOneBlock (numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceStopped() override
    {
        holder.releaseDriver();
    }

private:
    KTStandaloneHolder& holder;
};

//==============================================================================
KTStandaloneHolder::KTStandaloneHolder()
    : KTStandaloneHolder (Environment())
{
}

KTStandaloneHolder::KTStandaloneHolder (Environment environment)
    : silentClockCallback (std::make_unique<SilentClockCallback> (*this)),
      soundCardStallLimitMs (juce::jmax (1, environment.soundCardStallLimitMs))
{
    processor = createStandaloneProcessor (environment.createProcessor);
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (initialSampleRate, initialBlockSize);

    manager = &processor->getManager();
    stateFile = manager->getStorageFolder().getChildFile (stateFileName);

    if (environment.midiInputs != nullptr)
    {
        midiInputs = environment.midiInputs;
    }
    else
    {
        ownMidiInputs = std::make_unique<DeviceManagerInputs> (deviceManager);
        midiInputs = ownMidiInputs.get();
    }

    playhead.setPlaying (false);
    playhead.setBPM (processor->getPlayheadData().bpm.load(), false);
    playhead.setTimeInSamples (0);

    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());

    restoreState (environment.addAudioDeviceTypes);

    // Where no sound card started, the clock prepares the player as one would have.
    startSilentClockUnlessASoundCardRuns();

    processor->setPlayHead (&playhead);
    player.setProcessor (processor.get());

    // The same path a host takes, so the processor knows its active editor.
    editor.reset (processor->createEditorIfNeeded());

    if (auto* client = dynamic_cast<KTStandaloneClient*> (editor.get()))
        client->setStandaloneHolder (getMidiInputSwitches());

    // Looks several times per stall limit, so a silent sound card is noticed soon after.
    startTimer (juce::jlimit (10, 250, soundCardStallLimitMs / 4));
}

KTStandaloneHolder::~KTStandaloneHolder()
{
    stopTimer();
    stopSilentClockForGood();

    // The editor detaches itself from the processor as it goes.
    editor.reset();

    deviceManager.removeMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());
    deviceManager.removeAudioCallback (this);
    player.setProcessor (nullptr);
    processor->setPlayHead (nullptr);
    processor.reset();
}

//==============================================================================
void KTStandaloneHolder::restoreState (const std::function<void (juce::AudioDeviceManager&)>& addAudioDeviceTypes)
{
    if (addAudioDeviceTypes != nullptr)
        addAudioDeviceTypes (deviceManager);

    // The default output with no inputs, never a remembered setup. With no usable device
    // the silent clock drives the program instead, so the error text is not looked at.
    deviceManager.initialise (0, processor->getMainBusNumOutputChannels(), nullptr, true);

    const auto state = KTXml::parseOutsideFile (stateFile);

    if (state == nullptr)
        return;

    const auto size = KTEditorSize::readFromXml (*state);
    manager->setEditorSize (size.width, size.height, true);

    if (auto* midi = KTXml::findChild (state.get(), "Midi"))
    {
        if (auto* inputsElement = KTXml::findChild (midi, "Inputs"))
            enableStoredMidiInputs (*inputsElement);

        manager->getMidiManager().loadFromXml (midi);
    }
}

void KTStandaloneHolder::enableStoredMidiInputs (const juce::XmlElement& inputsElement)
{
    const auto devices = manager->getMidiManager().getInputs();

    for (auto* entry : inputsElement.getChildIterator())
    {
        const auto name = entry->getAllSubText();

        // Of several devices with one name, the first in the system's list is meant.
        for (const auto& device : devices)
        {
            if (device.name == name)
            {
                midiInputs->setEnabled (device.identifier, true);
                break;
            }
        }
    }
}

void KTStandaloneHolder::saveState()
{
    juce::XmlElement state (stateTagName);
    manager->getEditorSize().writeToXml (state);

    auto* midi = state.createNewChildElement ("Midi");
    manager->getMidiManager().saveToXml (midi);

    if (auto* inputsElement = KTXml::findChild (midi, "Inputs"))
        for (const auto& device : manager->getMidiManager().getInputs())
            if (midiInputs->isEnabled (device.identifier))
                inputsElement->createNewChildElement ("I")->addTextElement (device.name);

    // Through a temporary file beside it: a crash or a full disk never leaves half a file.
    KTXml::writeToFile (state, stateFile);
}

void KTStandaloneHolder::reloadStorage()
{
    manager->loadPresetsFromStorage();

    if (auto* client = dynamic_cast<KTStandaloneClient*> (editor.get()))
        client->presetsReloaded();

    manager->loadUserScalesFromStorage();
}

bool KTStandaloneHolder::isMidiInputEnabled (const juce::String& identifier)
{
    return midiInputs->isEnabled (identifier);
}

void KTStandaloneHolder::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    midiInputs->setEnabled (identifier, enabled);
}

//==============================================================================
bool KTStandaloneHolder::isOnSilentClock()
{
    const std::lock_guard<std::mutex> lock (driverLock);
    return silentClock.isPlaying();
}

void KTStandaloneHolder::startSilentClockUnlessASoundCardRuns()
{
    const std::lock_guard<std::mutex> lock (driverLock);

    if (! soundCardRuns && ! closing)
        silentClock.start (silentClockCallback.get());
}

void KTStandaloneHolder::stopSilentClockForGood()
{
    const std::lock_guard<std::mutex> lock (driverLock);
    closing = true;
    silentClock.stop();
}

void KTStandaloneHolder::handleAsyncUpdate()
{
    startSilentClockUnlessASoundCardRuns();
}

//==============================================================================
void KTStandaloneHolder::timerCallback()
{
    if (hasSoundCardGoneSilent())
        handOverFromSilentSoundCard();
    else if (soundCardLost && juce::Time::getMillisecondCounterHiRes() >= nextReopenMs)
        reopenLostSoundCard();
}

bool KTStandaloneHolder::hasSoundCardGoneSilent()
{
    double blockMs = 0.0;

    {
        const std::lock_guard<std::mutex> lock (driverLock);

        if (! soundCardRuns)
            return false;

        if (auto* device = deviceManager.getCurrentAudioDevice())
            if (const auto rate = device->getCurrentSampleRate(); rate > 0.0)
                blockMs = device->getCurrentBufferSizeSamples() * 1000.0 / rate;
    }

    const auto limit = juce::jmax ((double) soundCardStallLimitMs, 4.0 * blockMs);
    return juce::Time::getMillisecondCounterHiRes() - lastSoundCardBlockMs.load() > limit;
}

void KTStandaloneHolder::handOverFromSilentSoundCard()
{
    // No block will come to end what the riffs sound at the external outputs: ended
    // here, ahead of whatever the outputs still have queued.
    manager->getMidiManager().endSoundingNotesAtOutputs();

    // Closing reports the stop, which hands over to the silent clock; a sound card that
    // opens again takes over before the clock has started. The framework forgets a
    // device that failed to open, so the holder keeps the one that went.
    soundCardLost = true;
    lostSoundCard = deviceManager.getAudioDeviceSetup();
    deviceManager.closeAudioDevice();
    reopenLostSoundCard();
}

void KTStandaloneHolder::reopenLostSoundCard()
{
    nextReopenMs = juce::Time::getMillisecondCounterHiRes() + soundCardRetryIntervalMs;

    if (deviceManager.getCurrentAudioDevice() == nullptr)
        deviceManager.setAudioDeviceSetup (lostSoundCard, false);

    if (auto* device = deviceManager.getCurrentAudioDevice())
        soundCardLost = ! device->isPlaying();
}

//==============================================================================
void KTStandaloneHolder::prepareToDrive (juce::AudioIODevice& device)
{
    // Sized here, on the thread that starts the driver, never in the audio callback.
    const auto channels = device.getActiveInputChannels().countNumberOfSetBits();
    const auto samples = juce::jmax (0, device.getCurrentBufferSizeSamples());

    if (mutedInput.getNumChannels() != channels || mutedInput.getNumSamples() != samples)
        mutedInput.setSize (channels, samples);

    mutedInput.clear();

    player.audioDeviceAboutToStart (&device);

    // The program never chooses a MIDI output, so the player sends no MIDI of its own.
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void KTStandaloneHolder::driveOneBlock (int numInputs, float* const* outputs, int numOutputs, int numSamples,
                                        const juce::AudioIODeviceCallbackContext& context)
{
    // A device that delivers a longer block than it announced gets no input at all rather
    // than a read past the muted buffer (the processor takes no input anyway).
    const auto fits = numSamples <= mutedInput.getNumSamples() && numInputs <= mutedInput.getNumChannels();
    mutedInput.clear();

    player.audioDeviceIOCallbackWithContext (fits ? mutedInput.getArrayOfReadPointers() : nullptr,
                                             fits ? numInputs : 0,
                                             outputs, numOutputs, numSamples, context);

    // The message thread resets the position under this lock (Play, held keys).
    const juce::ScopedLock sl (processor->getCallbackLock());
    playhead.advance (numSamples);
}

void KTStandaloneHolder::releaseDriver()
{
    player.audioDeviceStopped();
    mutedInput = juce::AudioBuffer<float>();
}

//==============================================================================
void KTStandaloneHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The sound card's first block may follow as soon as this returns: the clock's
    // last block must be over by then.
    const std::lock_guard<std::mutex> lock (driverLock);
    silentClock.stop();
    soundCardRuns = true;
    lastSoundCardBlockMs.store (juce::Time::getMillisecondCounterHiRes());
    prepareToDrive (*device);
}

void KTStandaloneHolder::audioDeviceIOCallbackWithContext (const float* const*, int numInputs,
                                                          float* const* outputs, int numOutputs, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    lastSoundCardBlockMs.store (juce::Time::getMillisecondCounterHiRes());
    driveOneBlock (numInputs, outputs, numOutputs, numSamples, context);
}

void KTStandaloneHolder::audioDeviceStopped()
{
    // The device manager also reports a sound card that never started here (when the
    // holder leaves it): only what was prepared is released. This may run on a thread
    // of the sound card's own (one that shuts down), so the clock is started from the
    // message thread; a sound card that starts meanwhile keeps it stopped.
    const std::lock_guard<std::mutex> lock (driverLock);

    if (std::exchange (soundCardRuns, false))
    {
        releaseDriver();
        triggerAsyncUpdate();
    }
}
