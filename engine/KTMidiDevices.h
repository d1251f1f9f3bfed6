#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** An open external MIDI output. The real one is a KTMidiOutputSender writing to a
    juce::MidiOutput; tests use a fake that records what it was given, or a sender
    writing to a fake device. */
class KTMidiOutputDevice
{
public:
    virtual ~KTMidiOutputDevice() = default;

    /** Sends at once, to end notes now (the panic, the transport's stop, a rerouting):
        ahead of everything queued. What was handed over before it and not yet sent is
        dropped, and every note the device still sounds gets its note-off first, so a
        note-off never overtakes the note-on it ends and no note is left sounding. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    /** Queues a block's events on the output's own sending thread, each stamped
        millisecondCounterToStartAt + samplePosition * 1000 / samplesPerSecond. Audio
        thread: allocates nothing. */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer,
                                      double millisecondCounterToStartAt,
                                      double samplesPerSecond) = 0;

    virtual void startBackgroundThread() = 0;

    /** Stops the sending thread, waiting for it a bounded time at most: one held in a
        device that hangs is left to end on its own, never killed. No note it sent is
        left sounding. */
    virtual void stopBackgroundThread() = 0;
};

/** The operating system's MIDI devices and clock, as the MIDI manager sees them. */
class KTMidiDeviceSource
{
public:
    virtual ~KTMidiDeviceSource() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Opens the output with this identifier; nullptr when it does not open. */
    virtual std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String& identifier) = 0;

    /** The high-resolution millisecond counter the output time stamps are based on. */
    virtual double getMillisecondCounterHiRes() = 0;

    /** The platform's devices through juce::MidiInput and juce::MidiOutput. */
    static KTMidiDeviceSource& getSystem();
};
