/*
 * Carries the riffs' notes to MIDI devices and to the plugin's output, and lets incoming keys
 * drive the standalone transport. Each riff has at most one open output; a replaced one moves to a
 * retiring list and is freed once its thread has ended. The setters for device, channel and plugin
 * route first end a note still sounding on the old one, at the device or through a slot per riff
 * that takePendingNoteOff empties. Locks nest as callback lock, then connection lock, then riff
 * lock; the device lists and the retiring list have their own.
 */
#include "KTMidiManager.h"
#include "KTManager.h"
#include "KTStandalonePlayhead.h"
#include "KTXml.h"

#include <cmath>

namespace
{
    bool isRiff (int riff) noexcept
    {
        return riff >= 0 && riff < KTGlobal::numRiffs;
    }

    // Builds the attribute names shared by saving and loading: "output-device" with riff 2 gives
    // "output-device2".
    juce::String indexed (const char* name, int riff)
    {
        return name + juce::String (riff);
    }
}

// Without a device source the system's devices are used. A source passed in is not owned and has
// to outlive this object.
KTMidiManager::KTMidiManager (KTManager& m, KTMidiDeviceSource* d)
    : manager (m),
      mapping (m),
      devices (d != nullptr ? *d : KTMidiDeviceSource::getSystem())
{
    inputs  = devices.getAvailableInputs();
    outputs = devices.getAvailableOutputs();

    // Riffs start on separate channels, riff 0 on channel 1 up to riff 3 on channel 4, the same
    // defaults loadFromXml uses.
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        outputConnections[(size_t) k].channel.store ((uint8_t) (k + 1));

    // Started after the lists are filled, so the first poll reports only real changes.
    startTimer (pollIntervalMs);
}

KTMidiManager::~KTMidiManager()
{
    // The timer goes first, as its callback works on the retiring list that is emptied next.
    stopTimer();
    closeAllOutputs();
}

//==============================================================================
void KTMidiManager::setOutputConnectionDevice (uint8_t riff, uint8_t deviceIndex)
{
    if (! isRiff (riff))
        return;

    // Stays empty for index 0 or one past the list, which connectOutput takes as "no device". The
    // list is counted from 1: index 1 is outputs[0].
    juce::MidiDeviceInfo device;

    {
        const juce::ScopedLock sl (deviceListLock);

        if (deviceIndex >= 1 && deviceIndex <= outputs.size())
            device = outputs.getReference (deviceIndex - 1);
    }

    connectOutput (riff, device);
}

// Works in three steps: detach the old output under the locks, open the new one without them, then
// publish it under the connection lock. Opening a device can take long, and the audio thread must
// not wait for it; until the new output is in place, the riff's events for a device are dropped.
void KTMidiManager::connectOutput (int riff, const juce::MidiDeviceInfo& device)
{
    auto& connection = outputConnections[(size_t) riff];
    std::unique_ptr<KTMidiOutputDevice> previous;
    juce::String previousIdentifier;

    {
        // Keeps a block from starting a note between the note-off below and the removal of the
        // output; such a note would never be ended at the old device.
        const juce::ScopedLock callbackLock (manager.getCallbackLock());
        const juce::ScopedLock sl (lock);

        juce::MidiMessage noteOff;

        // The riff keeps its sounding state (false), because the same note may also have gone to
        // the plugin's output and still needs its note-off there.
        if (connection.output != nullptr && getSoundingNoteOff (riff, noteOff, false))
            connection.output->sendMessageNow (noteOff);

        previous = std::move (connection.output);
        previousIdentifier = connection.deviceIdentifier;
        connection.deviceName.clear();
        connection.deviceIdentifier.clear();
    }

    retireOutput (previousIdentifier, std::move (previous));

    if (device.identifier.isEmpty())
        return;

    auto opened = devices.openOutput (device.identifier);

    // A device that fails to open leaves the riff without an output, with name and identifier
    // already cleared.
    if (opened == nullptr)
        return;

    // Before the swap, so the thread runs and waits for its predecessors by the time the audio
    // thread can reach this output.
    startOutput (device.identifier, *opened);
    juce::String replacedIdentifier;

    {
        const juce::ScopedLock sl (lock);
        std::swap (connection.output, opened);
        replacedIdentifier = connection.deviceIdentifier;
        connection.deviceName = device.name;
        connection.deviceIdentifier = device.identifier;
    }

    // Only set when another thread connected this riff meanwhile: the later choice wins.
    retireOutput (replacedIdentifier, std::move (opened));
}

// Asks the output's thread to end but does not wait for it, so changing a device never blocks on a
// hanging driver. The identifier is kept for startOutput, which looks for earlier outputs on the
// same device. A null output only triggers the clean-up.
void KTMidiManager::retireOutput (const juce::String& deviceIdentifier, std::unique_ptr<KTMidiOutputDevice> output)
{
    if (output != nullptr)
    {
        output->signalThreadShouldExit();

        const juce::ScopedLock sl (retiringLock);
        retiringOutputs.push_back ({ deviceIdentifier, std::move (output) });
    }

    freeRetiredOutputs();
}

void KTMidiManager::freeRetiredOutputs()
{
    // Declared outside the locked scope, so the outputs moved here are destroyed after the lock is
    // released.
    std::vector<RetiringOutput> ended;

    {
        const juce::ScopedLock sl (retiringLock);

        for (auto it = retiringOutputs.begin(); it != retiringOutputs.end();)
        {
            // Still busy: it stays in the list and is looked at again at the next timer tick or
            // device change.
            if (it->output->isThreadRunning())
            {
                ++it;
                continue;
            }

            ended.push_back (std::move (*it));
            it = retiringOutputs.erase (it);
        }
    }

    // Joined and closed here, outside the lock: their threads have ended, so nothing waits.
}

void KTMidiManager::startOutput (const juce::String& deviceIdentifier, KTMidiOutputDevice& output)
{
    {
        // An earlier output on this device may still be ending its notes, or be held in the
        // device until it lets go: its note-offs go first, or they would cut short the
        // same notes played by this output.
        const juce::ScopedLock sl (retiringLock);

        for (auto& retiring : retiringOutputs)
            if (retiring.deviceIdentifier == deviceIdentifier && retiring.output->isThreadRunning())
                output.sendAfter (*retiring.output);
    }

    output.startBackgroundThread();
}

// Gathers connected and retiring outputs in one list, so that both kinds share the same waiting
// time. The locks are held only while gathering, not while waiting.
void KTMidiManager::closeAllOutputs()
{
    std::vector<std::unique_ptr<KTMidiOutputDevice>> closing;

    {
        const juce::ScopedLock sl (lock);

        for (auto& connection : outputConnections)
            if (connection.output != nullptr)
                closing.push_back (std::move (connection.output));
    }

    {
        const juce::ScopedLock sl (retiringLock);

        for (auto& retiring : retiringOutputs)
            closing.push_back (std::move (retiring.output));

        retiringOutputs.clear();
    }

    // All are asked before any is waited for, so their devices let go of them side by
    // side: however many hang, closing costs one wait, not one each.
    for (auto& output : closing)
        output->signalThreadShouldExit();

    const auto waitStart = juce::Time::getMillisecondCounterHiRes();

    for (auto& output : closing)
    {
        // What remains of this output's timeout, counted from the common start: with a timeout of
        // 1000 ms and 300 ms already spent on earlier outputs, 700 ms are left. Rounded up so a
        // fraction is not lost, and kept at 0 or above because juce::Thread takes a negative
        // timeout as no limit.
        const auto left = waitStart + output->getStopTimeoutMs() - juce::Time::getMillisecondCounterHiRes();
        output->waitForThreadToExit (juce::jmax (0, (int) std::ceil (left)));
    }
}

// The note-off has to be fetched before the new channel is stored, since the note was started on
// the old one. Channels outside 1..16 are limited: 0 becomes 1 and 200 becomes 16.
void KTMidiManager::setOutputConnectionChannel (uint8_t riff, uint8_t channel)
{
    if (! isRiff (riff))
        return;

    const juce::ScopedLock callbackLock (manager.getCallbackLock());
    const juce::ScopedLock sl (lock);

    auto& connection = outputConnections[(size_t) riff];
    juce::MidiMessage noteOff;

    // Clears the sounding state (true): the note is fully ended here, at the device and in the
    // plugin's slot, so the riff must not end it again on the new channel.
    if (getSoundingNoteOff (riff, noteOff, true))
    {
        if (connection.output != nullptr)
            connection.output->sendMessageNow (noteOff);

        pendingNoteOffs[(size_t) riff] = noteOff;
    }

    connection.channel.store ((uint8_t) juce::jlimit (1, 16, (int) channel));
}

// Ends notes only for riffs that lose their route to the plugin. Going from all riffs to riff 2
// queues note-offs for riffs 0, 1 and 3 where a note sounds; going from riff 1 to riff 2 queues
// one for riff 1; going to all riffs queues none. The riffs' sounding state stays, as their
// devices still expect the regular note-off.
void KTMidiManager::setPluginMidiOutputRiff (uint8_t riff)
{
    // Any number above allRiffs counts as all riffs.
    const auto newRiff = riff <= allRiffs ? riff : allRiffs;

    const juce::ScopedLock callbackLock (manager.getCallbackLock());
    const juce::ScopedLock sl (lock);

    const auto oldRiff = pluginOutputRiff.load();

    if (newRiff == oldRiff)
        return;

    juce::MidiMessage noteOff;

    if (oldRiff == allRiffs)
    {
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            if (k != newRiff && getSoundingNoteOff (k, noteOff, false))
                pendingNoteOffs[(size_t) k] = noteOff;
    }
    else if (newRiff != allRiffs)
    {
        if (getSoundingNoteOff (oldRiff, noteOff, false))
            pendingNoteOffs[(size_t) oldRiff] = noteOff;
    }

    pluginOutputRiff.store (newRiff);
}

// Reads state and note-off under one hold of the riff's lock, so both belong to the same note.
// noteOff is left untouched when the result is false. clearSounding is for callers that end the
// note everywhere.
bool KTMidiManager::getSoundingNoteOff (int riff, juce::MidiMessage& noteOff, bool clearSounding) const
{
    auto& sequencer = manager.getRiff (riff);
    const juce::ScopedLock sl (sequencer.getLock());

    if (! sequencer.isNoteSounding())
        return false;

    noteOff = sequencer.getNoteOffForSoundingNote();

    if (clearSounding)
        sequencer.clearNoteSounding();

    return true;
}

void KTMidiManager::setMidiKeyboardMode (bool on)
{
    // The exchange stores the mode and tells whether it changed, so setting the same mode twice
    // neither touches the transport nor posts a notice.
    if (midiKeyboardMode.exchange (on) == on)
        return;

    // Has an effect only when the mode was switched on: the transport then follows the key state
    // at once. Switched off, it leaves the transport as it is.
    updateStandalonePlayhead (false);

    notices.post (keyboardModeNotice);
}

void KTMidiManager::setMidiInputChannel (uint8_t channel) noexcept
{
    // 0 accepts every channel; numbers above 16 become 16.
    midiInputChannel.store ((uint8_t) juce::jmin (16, (int) channel));
}

void KTMidiManager::setSampleRate (double newSampleRate) noexcept
{
    // Zero, negative, infinite and NaN rates are ignored and the last usable one stays, as
    // sendOutputBuffer needs it to turn sample offsets into times.
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate.store (newSampleRate);
}

//==============================================================================
void KTMidiManager::sendOutputBuffer (uint8_t riff, const juce::MidiBuffer& events, bool transportPlays) const
{
    if (! isRiff (riff) || events.isEmpty())
        return;

    // Held while sending, so connectOutput cannot take the output away in the middle of a block.
    const juce::ScopedLock sl (lock);
    auto* output = outputConnections[(size_t) riff].output.get();

    if (output == nullptr)
        return;

    // With a running transport the events keep their spacing within the block: an offset of 480
    // samples at 48000 Hz is 10 ms after its start. Otherwise they go out at once.
    if (transportPlays)
    {
        output->sendBlockOfMessages (events, devices.getMillisecondCounterHiRes(), sampleRate.load());
        return;
    }

    // A message of three bytes lives inside juce::MidiMessage: nothing is allocated.
    for (const auto metadata : events)
        output->sendMessageNow (metadata.getMessage());
}

// Ends the notes at the devices only: the riffs still count them as sounding, and no slot for the
// plugin's output is filled. The lock is taken anew for each riff, so other threads can get in
// between.
void KTMidiManager::endSoundingNotesAtOutputs()
{
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
    {
        const juce::ScopedLock sl (lock);
        juce::MidiMessage noteOff;

        if (auto* output = outputConnections[(size_t) k].output.get())
            if (getSoundingNoteOff (k, noteOff, false))
                output->sendMessageNow (noteOff);
    }
}

void KTMidiManager::sendNowToOutput (uint8_t riff, const juce::MidiMessage& message) const
{
    if (! isRiff (riff))
        return;

    const juce::ScopedLock sl (lock);

    if (auto* output = outputConnections[(size_t) riff].output.get())
        output->sendMessageNow (message);
}

// A snapshot: another thread may connect or remove the device right after the answer.
bool KTMidiManager::hasOpenOutput (uint8_t riff) const
{
    if (! isRiff (riff))
        return false;

    const juce::ScopedLock sl (lock);
    return outputConnections[(size_t) riff].output != nullptr;
}

// Follows the key pressed last. Press 60, then 64: releasing 60 changes nothing, releasing 64
// stops the transport even if 60 is still down. Control changes go to the mapping, other messages
// are ignored.
void KTMidiManager::handleMidiInput (const juce::MidiBuffer& input)
{
    const auto channel = midiInputChannel.load();

    // Raw bytes, not juce::MidiMessage: a long system-exclusive message would allocate.
    for (const auto metadata : input)
    {
        if (metadata.numBytes < 1)
            continue;

        const auto* data = metadata.data;
        const auto status = data[0];

        // With a chosen channel only channel messages on it pass: 0x92 is channel 3, as (0x92 &
        // 0x0f) + 1 = 3. Status bytes from 0xf0 up carry no channel, so they are dropped here.
        if (channel != 0 && (status < 0x80 || status >= 0xf0 || (status & 0x0f) + 1 != channel))
            continue;

        // Guards the reads of data[1] and data[2]; notes and control changes have three bytes.
        if (metadata.numBytes < 3)
            continue;

        const auto type = status & 0xf0;
        const auto note = (uint8_t) (data[1] & 0x7f);
        const auto velocity = data[2] & 0x7f;

        // A note-on with velocity 0 is a note-off by the MIDI standard and falls to the next
        // branch.
        if (type == 0x90 && velocity > 0)
        {
            heldNote.store (note);
            keyHeld.store (true);
            updateStandalonePlayhead (true);
        }
        else if (type == 0x80 || type == 0x90)
        {
            if (note == heldNote.load())
            {
                keyHeld.store (false);
                updateStandalonePlayhead (true);
            }
        }
        else if (type == 0xb0)
        {
            mapping.handleControlMessage (juce::MidiMessage (data[0], data[1], data[2]));
        }
    }
}

// Makes the transport play while a key is held. The key state is stored by the caller beforehand,
// even when one of the conditions here fails, so switching the mode on later finds it up to date.
void KTMidiManager::updateStandalonePlayhead (bool restart)
{
    if (! KTGlobal::runsAsStandaloneProgram() || ! midiKeyboardMode.load() || ! manager.getAllMode())
        return;

    auto* transport = dynamic_cast<KTStandalonePlayhead*> (manager.getProcessor().getPlayHead());

    if (transport == nullptr)
        return;

    // The audio thread already holds this lock; the message thread (mode setters, state
    // reader) takes it so that no block reads the transport half written.
    const juce::ScopedLock sl (manager.getCallbackLock());

    if (restart)
    {
        // Both a press and the release of the current key restart all riffs, so the next key
        // begins from the top.
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            auto& riff = manager.getRiff (k);
            const juce::ScopedLock riffLock (riff.getLock());
            riff.requestRestart();
        }
    }

    // Without a restart, a transport that is already playing keeps its position; a stopped one is
    // rewound.
    if (restart || ! transport->isPlaying())
    {
        transport->setTimeInSamples (0);
        transport->setPpqPosition (0.0);
    }

    // Last, so the transport starts from the position set above.
    transport->setPlayingAndNotify (keyHeld.load());
}

// Hands over each queued note-off once: the slot is emptied with the read, so the next call
// returns false until another is queued.
bool KTMidiManager::takePendingNoteOff (int riff, juce::MidiMessage& noteOff)
{
    if (! isRiff (riff))
        return false;

    const juce::ScopedLock sl (lock);
    auto& pending = pendingNoteOffs[(size_t) riff];

    if (! pending.has_value())
        return false;

    // A note's three bytes live inside the message: copying it allocates nothing.
    noteOff = *pending;
    pending.reset();
    return true;
}

void KTMidiManager::refreshDeviceLists()
{
    // Queried before the lock is taken, so readers of the lists do not wait for the system.
    const auto currentInputs  = devices.getAvailableInputs();
    const auto currentOutputs = devices.getAvailableOutputs();
    bool inputsChanged, outputsChanged;

    {
        const juce::ScopedLock sl (deviceListLock);

        inputsChanged  = currentInputs != inputs;
        outputsChanged = currentOutputs != outputs;

        if (inputsChanged)
            inputs = currentInputs;

        if (outputsChanged)
            outputs = currentOutputs;
    }

    // Posted after the lock is released. A device missing from the new list does not disconnect a
    // riff that uses it.
    if (inputsChanged)
        notices.post (inputsNotice);

    if (outputsChanged)
        notices.post (outputsNotice);
}

void KTMidiManager::timerCallback()
{
    // Besides polling, the timer frees retired outputs; without it they would linger until the
    // next device change.
    refreshDeviceLists();
    freeRetiredOutputs();
}

//==============================================================================
bool KTMidiManager::isRiffRoutedToPlugin (int riff) const noexcept
{
    const auto routed = pluginOutputRiff.load();
    return routed == allRiffs || routed == riff;
}

uint8_t KTMidiManager::getOutputChannel (int riff) const noexcept
{
    // An index outside the riffs is limited to the nearest one, so -1 reads riff 0 and 9 reads
    // riff 3.
    return outputConnections[(size_t) juce::jlimit (0, KTGlobal::numRiffs - 1, riff)].channel.load();
}

int KTMidiManager::getOutputMidiChannel (int riff) const noexcept
{
    return juce::jlimit (1, 16, (int) getOutputChannel (riff));
}

juce::String KTMidiManager::getOutputDeviceName (int riff) const
{
    if (! isRiff (riff))
        return {};

    const juce::ScopedLock sl (lock);
    return outputConnections[(size_t) riff].deviceName;
}

juce::String KTMidiManager::getOutputDeviceIdentifier (int riff) const
{
    if (! isRiff (riff))
        return {};

    const juce::ScopedLock sl (lock);
    return outputConnections[(size_t) riff].deviceIdentifier;
}

// Returns a copy made under the lock, which stays valid when a poll replaces the list.
juce::Array<juce::MidiDeviceInfo> KTMidiManager::getInputs() const
{
    const juce::ScopedLock sl (deviceListLock);
    return inputs;
}

juce::Array<juce::MidiDeviceInfo> KTMidiManager::getOutputs() const
{
    const juce::ScopedLock sl (deviceListLock);
    return outputs;
}

//==============================================================================
void KTMidiManager::saveToXml (juce::XmlElement* midi) const
{
    if (midi == nullptr)
        return;

    midi->createNewChildElement ("Inputs")->setAttribute ("channel", (int) getMidiInputChannel());

    auto* outputsElement = midi->createNewChildElement ("Outputs");
    outputsElement->setAttribute ("output-riff", (int) getPluginOutputRiff());

    {
        const juce::ScopedLock sl (lock);

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            const auto& connection = outputConnections[(size_t) k];
            // Only the name is saved, not the identifier; loadFromXml finds the device by it.
            outputsElement->setAttribute (indexed ("output-device", k), connection.deviceName);
            outputsElement->setAttribute (indexed ("output-channel", k), (int) connection.channel.load());
        }
    }

    mapping.saveToXml (midi->createNewChildElement ("Mapping"));
}

// Sections are independent: a missing one leaves its settings as they are. Inside a section that
// is present, missing channels and the plugin's riff fall back to their defaults.
void KTMidiManager::loadFromXml (const juce::XmlElement* midi)
{
    if (midi == nullptr)
        return;

    if (auto* inputsElement = KTXml::findChild (midi, "Inputs"))
    {
        setMidiInputChannel ((uint8_t) KTXml::getInt (*inputsElement, "channel", 0, 0, 16));
        notices.post (inputsNotice);
    }

    if (auto* outputsElement = KTXml::findChild (midi, "Outputs"))
    {
        // Anything but a single riff 0..3 means all riffs.
        const auto outputRiff = outputsElement->getStringAttribute ("output-riff", "4").getLargeIntValue();
        // The range is checked before narrowing to eight bits; cast first, 257 would become riff
        // 1.
        setPluginMidiOutputRiff ((uint8_t) (outputRiff >= 0 && outputRiff < allRiffs ? outputRiff : allRiffs));

        // One copy serves all riffs, so a poll in between cannot shift the indices used below.
        const auto currentOutputs = getOutputs();

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            const auto name = outputsElement->getStringAttribute (indexed ("output-device", k));

            // Several devices may share a name: the last of them is the one chosen. A
            // name that is not connected leaves the riff's device as it is.
            if (name.isNotEmpty())
            {
                for (int i = currentOutputs.size(); --i >= 0;)
                {
                    if (currentOutputs.getReference (i).name == name)
                    {
                        connectOutput (k, currentOutputs.getReference (i));
                        break;
                    }
                }
            }

            // Limited to the MIDI channels 1..16 rather than stored as read: a channel
            // outside them would build invalid MIDI messages for the output.
            const auto channel = KTXml::getInt (*outputsElement, indexed ("output-channel", k), k + 1, 1, 16);
            outputConnections[(size_t) k].channel.store ((uint8_t) channel);
        }

        notices.post (connectionsNotice);
    }

    if (auto* mappingElement = KTXml::findChild (midi, "Mapping"))
        mapping.loadFromXml (mappingElement);
}

void KTMidiManager::deliverNotice (int kind)
{
    switch ((Notice) kind)
    {
        case inputsNotice:          listeners.call ([] (Listener& l) { l.midiInputsUpdated(); }); break;
        case outputsNotice:         listeners.call ([] (Listener& l) { l.midiOutputsUpdated(); }); break;
        case connectionsNotice:     listeners.call ([] (Listener& l) { l.midiConnectionsUpdated(); }); break;

        case keyboardModeNotice:
        {
            // Read at delivery rather than when posted, so listeners get the mode that holds now,
            // even after several quick switches.
            const auto mode = getMidiKeyboardMode();
            listeners.call ([mode] (Listener& l) { l.midiKeyboardModeChanged (mode); });
            break;
        }

        case numNotices:
        default:
            break;
    }
}
