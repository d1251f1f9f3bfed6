#include "KTStandaloneHolder.h"
#include "KTXml.h"
#include "KTFileReader.h"
#include "KTFileWriter.h"
#include "KTRealtimeScheduling.h"

#include <cerrno>
#include <cmath>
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
/** The silent clock's blocks, taken to the holder. What it drives for is prepared by
    the holder itself, for the clock and the sound card alike. */
class KTStandaloneHolder::SilentClockCallback : public juce::AudioIODeviceCallback
{
public:
    explicit SilentClockCallback (KTStandaloneHolder& h) : holder (h) {}

    void audioDeviceAboutToStart (juce::AudioIODevice*) override   {}
    void audioDeviceStopped() override                            {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        holder.driveFromSilentClock (outputs, numOutputs, numSamples, context);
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
      soundCardStallLimitMs (juce::jmax (1, environment.soundCardStallLimitMs)),
      soundCardStartLimitMs (juce::jmax (1, environment.soundCardStartLimitMs))
{
    processor = createStandaloneProcessor (environment.createProcessor);
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (initialSampleRate, initialBlockSize);

    manager = &processor->getManager();
    stateFile = manager->getStorageFolder().getChildFile (stateFileName);

    // A copy killed while it wrote the file at quit left its temporary file behind.
    KTFileWriter::removeLeftoverTemporaryFiles (stateFile);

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

    // It plays until a sound card delivers, in the card's format where one opened.
    startSilentClock();

    processor->setPlayHead (&playhead);
    player.setProcessor (processor.get());

    // The same path a host takes, so the processor knows its active editor.
    editor.reset (processor->createEditorIfNeeded());

    if (auto* client = dynamic_cast<KTStandaloneClient*> (editor.get()))
    {
        client->setStandaloneHolder (getMidiInputSwitches());
        client->tellStateFileNotice (stateFileNotice);
    }

    // Looks several times per stall limit, so that a card the clock took over from is
    // closed, and after a steady run opened again, soon after.
    startTimer (juce::jlimit (10, 250, soundCardStallLimitMs / 4));
}

KTStandaloneHolder::~KTStandaloneHolder()
{
    stopTimer();
    stopDriversForGood();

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

    // Held by another program, or not plugged in yet: the silent clock drives the program
    // meanwhile, and the card is tried again as one that went.
    if (! openDefaultSoundCard())
        retries.openFailed (juce::Time::getMillisecondCounterHiRes());

    std::shared_ptr<KTTextBuffer> text;
    const auto readError = KTFileReader::readWhole (stateFile, text);

    // A state file that cannot be read (one this user may not read, a named pipe or a
    // device in its place) is told, and kept as it is: what stands there is the user's.
    if (readError != 0)
    {
        if (readError != ENOENT && readError != ENOTDIR)
        {
            stateFileKept = true;
            stateFileNotice = "Could not read " + stateFile.getFileName() + ": " + KTFileWriter::describeReason (readError);
        }

        return;
    }

    const auto state = KTXml::parseOutsideText (text->getData(), text->getSize());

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

    // Whole or not at all: a crash or a full disk never leaves half a file. Nobody is
    // left to tell at quit, so a failure leaves the old file without a word (a file that
    // could not be read was told at the start).
    if (! stateFileKept)
        KTFileWriter::writeXml (state, stateFile);
}

void KTStandaloneHolder::reloadStorage()
{
    // The editor hears of presets that changed through the manager.
    manager->refreshFromStorageInBackground();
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
bool KTStandaloneHolder::isOnSilentClock() const noexcept
{
    return driver.load() == Driver::silentClock;
}

void KTStandaloneHolder::startSilentClock()
{
    const std::lock_guard<std::mutex> lock (formatLock);

    if (closing)
        return;

    // No sound card opened: the player is prepared for the clock's own format.
    if (! prepared)
        standInFor (silentClock);

    silentClock.start (silentClockCallback.get());
}

void KTStandaloneHolder::stopDriversForGood()
{
    const std::lock_guard<std::mutex> lock (formatLock);
    closing = true;

    {
        const std::lock_guard<std::mutex> block (blockLock);
        driver.store (Driver::none);
    }

    silentClock.stop();
}

void KTStandaloneHolder::standInFor (juce::AudioIODevice& device)
{
    const KTSilentClock::Format format { device.getCurrentSampleRate(), device.getCurrentBufferSizeSamples(),
                                         device.getActiveOutputChannels().countNumberOfSetBits() };
    const auto numInputs = device.getActiveInputChannels().countNumberOfSetBits();

    if (prepared && format == silentClock.getFormat() && numInputs == mutedInput.getNumChannels())
        return;

    // The clock is between blocks while it changes; the card, only opened, drives none.
    const auto wasRunning = silentClock.isPlaying();
    silentClock.stop();

    if (prepared)
        keepMusicalPosition (silentClock.getFormat().sampleRate, format.sampleRate);

    silentClock.setFormat (format);
    prepareToDrive (device);
    prepared = true;

    // A card of long blocks may pause for a few of them between two.
    stallLimitMs.store (juce::jmax ((double) soundCardStallLimitMs, 4.0 * format.blockSize * 1000.0 / format.sampleRate));

    if (wasRunning)
        silentClock.start (silentClockCallback.get());
}

void KTStandaloneHolder::keepMusicalPosition (double oldSampleRate, double newSampleRate)
{
    // The riffs read their place from the position in samples at the rate they run at:
    // at a new rate the same place is another count of samples.
    if (! (oldSampleRate > 0.0) || ! (newSampleRate > 0.0) || oldSampleRate == newSampleRate)
        return;

    const juce::ScopedLock sl (processor->getCallbackLock());
    const auto position = (double) playhead.getTimeInSamples() * newSampleRate / oldSampleRate;
    playhead.setTimeInSamples ((juce::int64) std::llround (position));
}

void KTStandaloneHolder::prepareToDrive (juce::AudioIODevice& device)
{
    // Sized here, on the thread that starts a driver, never in a block.
    const auto channels = device.getActiveInputChannels().countNumberOfSetBits();
    const auto samples = juce::jmax (0, device.getCurrentBufferSizeSamples());

    if (mutedInput.getNumChannels() != channels || mutedInput.getNumSamples() != samples)
        mutedInput.setSize (channels, samples);

    mutedInput.clear();

    player.audioDeviceAboutToStart (&device);

    // The program never chooses a MIDI output, so the player sends no MIDI of its own.
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void KTStandaloneHolder::driveFromSilentClock (float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context)
{
    // While a sound card drives, the clock keeps time and watches it, ready to take over.
    if (driver.load() != Driver::silentClock && ! takeOverFromSilentSoundCard())
        return;

    const std::lock_guard<std::mutex> lock (blockLock);

    if (driver.load() == Driver::silentClock)
        driveOneBlock (0, outputs, numOutputs, numSamples, context);
}

bool KTStandaloneHolder::takeOverFromSilentSoundCard()
{
    // Here on the clock's thread, not in the watchdog: the message thread can be held for
    // seconds (a card opening, the disk, the display server), and the music with it.
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now - lastSoundCardBlockMs.load() <= stallLimitMs.load())
        return false;

    {
        const std::lock_guard<std::mutex> lock (blockLock);

        // It called back meanwhile, stopped, or the holder is closing.
        if (driver.load() != Driver::soundCard || cardPhase.load() != CardPhase::delivering
             || now - lastSoundCardBlockMs.load() <= stallLimitMs.load())
            return false;

        driver.store (Driver::silentClock);
        cardPhase.store (CardPhase::wentSilent);
    }

    // The music stood still since the card's last block: what the riffs sound at the
    // external outputs would hang over the gap. Ended ahead of whatever is queued, before
    // the clock's first block plays on.
    manager->getMidiManager().endSoundingNotesAtOutputs();
    return true;
}

bool KTStandaloneHolder::driveFromSoundCard (int numInputs, float* const* outputs, int numOutputs, int numSamples,
                                             const juce::AudioIODeviceCallbackContext& context, double nowMs)
{
    auto phase = cardPhase.load();

    // Nothing has reached the device yet: the clock drives on.
    if (phase == CardPhase::opened)
    {
        cardPhase.compare_exchange_strong (phase, CardPhase::firstCallbackSeen);
        return false;
    }

    if (phase != CardPhase::firstCallbackSeen && phase != CardPhase::delivering)
        return false;

    // Held from here to the end of the block: the clock's block under way is over first.
    const std::lock_guard<std::mutex> lock (blockLock);

    if (cardPhase.load() == CardPhase::firstCallbackSeen && driver.load() == Driver::silentClock)
    {
        firstDeliveredBlockMs.store (nowMs);
        cardPhase.store (CardPhase::delivering);
        driver.store (Driver::soundCard);
    }

    if (driver.load() != Driver::soundCard)
        return false;

    driveOneBlock (numInputs, outputs, numOutputs, numSamples, context);
    return true;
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

//==============================================================================
void KTStandaloneHolder::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    switch (cardPhase.load())
    {
        case CardPhase::delivering:
            // The silent clock watches a card that delivers.
            break;

        case CardPhase::wentSilent:
            soundCardWent (true);
            break;

        case CardPhase::opened:
        case CardPhase::firstCallbackSeen:
            if (now - soundCardStartedMs.load() > soundCardStartLimitMs)
                soundCardWent (false);
            break;

        case CardPhase::none:
            if (retries.isDue (now))
                reopenSoundCard();
            break;
    }
}

void KTStandaloneHolder::soundCardWent (bool hadDelivered)
{
    const auto ranForMs = hadDelivered ? lastSoundCardBlockMs.load() - firstDeliveredBlockMs.load() : 0.0;
    bool drove = false;

    {
        // A card that went silent was taken over from by the clock, which ended its notes;
        // one given up for never starting may have begun to drive just now.
        const std::lock_guard<std::mutex> lock (blockLock);
        drove = driver.load() == Driver::soundCard;

        if (drove)
            driver.store (Driver::silentClock);

        cardPhase.store (CardPhase::none);
    }

    if (drove)
        manager->getMidiManager().endSoundingNotesAtOutputs();

    // The framework forgets a device that failed to open, so the holder keeps the one
    // that went. Closing a card that went silent reports its stop.
    lostSoundCard = deviceManager.getAudioDeviceSetup();
    deviceManager.closeAudioDevice();

    const auto now = juce::Time::getMillisecondCounterHiRes();
    retries.cardWent (now, ranForMs);

    if (retries.isDue (now))
        reopenSoundCard();
}

void KTStandaloneHolder::reopenSoundCard()
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        // Until a card has opened, none went: the framework keeps no name of the card
        // that failed at the start, and the system's default may be another one by now.
        if (namesADevice (lostSoundCard))
            deviceManager.setAudioDeviceSetup (lostSoundCard, false);
        else
            openDefaultSoundCard();
    }

    if (isSoundCardPlaying())
        retries.opened();
    else
        retries.openFailed (juce::Time::getMillisecondCounterHiRes());
}

bool KTStandaloneHolder::openDefaultSoundCard()
{
    // The default output with no inputs, never a remembered setup. With no usable device
    // the silent clock drives the program instead, so the error text is not looked at.
    deviceManager.initialise (0, processor->getMainBusNumOutputChannels(), nullptr, true);
    return isSoundCardPlaying();
}

bool KTStandaloneHolder::isSoundCardPlaying()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

bool KTStandaloneHolder::namesADevice (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    return setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty();
}

//==============================================================================
void KTStandaloneHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const std::lock_guard<std::mutex> lock (formatLock);

    if (closing || device == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> block (blockLock);

        if (driver.load() == Driver::soundCard)
            driver.store (Driver::silentClock);

        cardPhase.store (CardPhase::opened);
    }

    soundCardStartedMs.store (juce::Time::getMillisecondCounterHiRes());
    cardThreadRaised.store (false);
    standInFor (*device);
}

void KTStandaloneHolder::audioDeviceIOCallbackWithContext (const float* const*, int numInputs,
                                                          float* const* outputs, int numOutputs, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    // Once a start: a system call, nothing allocated.
    if (! cardThreadRaised.exchange (true))
        KTRealtimeScheduling::requestForCurrentThread (KTRealtimeScheduling::timeCriticalPriority);

    const auto now = juce::Time::getMillisecondCounterHiRes();
    lastSoundCardBlockMs.store (now);

    if (! driveFromSoundCard (numInputs, outputs, numOutputs, numSamples, context, now))
        for (int i = 0; i < numOutputs; ++i)
            if (outputs != nullptr && outputs[i] != nullptr)
                juce::FloatVectorOperations::clear (outputs[i], numSamples);
}

void KTStandaloneHolder::audioDeviceStopped()
{
    // Also reported for a card that never started (when the holder leaves the device
    // manager), and possibly on a thread of the card's own that shuts down. The clock,
    // running all along, drives from its next block. A card that went silent is still
    // the watchdog's to close and open again.
    const std::lock_guard<std::mutex> lock (blockLock);

    if (driver.load() == Driver::soundCard)
        driver.store (Driver::silentClock);

    if (cardPhase.load() != CardPhase::wentSilent)
        cardPhase.store (CardPhase::none);
}
