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

    /** Before the thread is started: it sends nothing until the thread of earlier, an
        output on the same device that was asked to stop, has ended. Those note-offs then
        reach the device first, and never cut short a note this output sounds. */
    virtual void sendAfter (KTMidiOutputDevice& earlier)       { juce::ignoreUnused (earlier); }

    /** Asks the sending thread to end, and returns at once: it wakes, however far off
        its next event is, drops what is queued and ends every note the device sounds
        (once the device lets it, when the device hangs). */
    virtual void signalThreadShouldExit() = 0;

    /** True while the sending thread runs: started and not yet ended. Never waits. */
    virtual bool isThreadRunning() = 0;

    /** Asks the thread to end (if not asked yet) and waits for it, timeoutMs at most;
        true when it ended. One still held in a device that hangs is then left to end on
        its own, never killed: the output counts as closed, and no note it sent is left
        sounding once the device lets go. */
    virtual bool waitForThreadToExit (int timeoutMs) = 0;

    /** How long stopping waits for a thread held in its device. */
    virtual int getStopTimeoutMs() const = 0;

    /** Asks the thread to end and waits for it its stop timeout at most. */
    void stopBackgroundThread()                                 { waitForThreadToExit (getStopTimeoutMs()); }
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
