#pragma once

#include "KTGlobal.h"
#include "KTNoticeQueue.h"
#include "KTMidiMapping.h"
#include "KTMidiDevices.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <optional>
#include <vector>

class KTManager;

/** The processor's MIDI switchboard: device lists (polled every 3000 ms), one external
    output connection per riff, the riffs that feed the plug-in's own MIDI output, the
    controller input channel, keyboard mode with its held key, the pending note-offs
    and the panic request, and the MIDI-learn map.

    Bytes that one thread writes and another reads are atomic. Opening and closing an
    output device never happens while holding the lock that the audio thread takes: the
    device pointer is swapped under it.

    A device can hang in a send and keep its output's sending thread for seconds, or for
    good. So a routing change never waits for the output it leaves: the output is asked
    to stop and kept among the retiring outputs, which are freed once their threads have
    ended (at the next routing change, at the next poll), while the new output starts.
    Only closing the manager (the program quits, a host removes the plug-in) waits: for
    every output together, asked to stop first, once.

    Lock order: the processor's callback lock, then this manager's lock, then one riff's
    lock, then an output device's own lock. The routing setters take the callback lock
    themselves (it is recursive, so callers may already hold it): no block runs between
    reading a riff's sounding note and rerouting it, so no note is left hanging. */
class KTMidiManager : private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiInputsUpdated()                {}
        virtual void midiOutputsUpdated()               {}
        virtual void midiConnectionsUpdated()           {}
        virtual void midiKeyboardModeChanged (bool)     {}
    };

    struct OutputConnection
    {
        juce::String deviceName;
        juce::String deviceIdentifier;
        std::atomic<uint8_t> channel { 1 };
        std::unique_ptr<KTMidiOutputDevice> output;
    };

    static constexpr uint8_t allRiffs = 4;
    static constexpr int pollIntervalMs = 3000;

    /** devices: where the device lists, outputs and clock come from (the system's when
        null). */
    explicit KTMidiManager (KTManager& manager, KTMidiDeviceSource* devices = nullptr);
    ~KTMidiManager() override;

    //==============================================================================
    void setOutputConnectionDevice (uint8_t riff, uint8_t deviceIndex);
    void setOutputConnectionChannel (uint8_t riff, uint8_t channel);
    void setPluginMidiOutputRiff (uint8_t riff);
    void setMidiKeyboardMode (bool on);
    void setMidiInputChannel (uint8_t channel) noexcept;
    void setSampleRate (double newSampleRate) noexcept;

    /** Audio thread: hands one riff's events of the current block to its device. While
        the transport stands a riff only ends its note (the transport's stop): that goes
        ahead of whatever the device still has queued, as the panic does. */
    void sendOutputBuffer (uint8_t riff, const juce::MidiBuffer& events, bool transportPlays = true) const;

    /** Ends, at once and ahead of anything queued, the note each riff sounds at its
        external output: for a driver that stopped delivering blocks, so that no block
        will end them. The riffs still count their notes as sounding, and end them
        themselves when blocks come again. */
    void endSoundingNotesAtOutputs();

    /** Audio thread: sends one message at once to the riff's device, if one is open. */
    void sendNowToOutput (uint8_t riff, const juce::MidiMessage& message) const;
    bool hasOpenOutput (uint8_t riff) const;

    /** Audio thread: the first MIDI step of block processing. */
    void handleMidiInput (const juce::MidiBuffer& input);

    /** The standalone program's key-driven transport: while keyboard mode and all-riffs
        mode are both on, the held key plays the transport and its release stops it.
        restart (a key pressed or the held key released) also sends every riff back to
        its first step and the position to 0; otherwise the position is reset only while
        stopped. Does nothing in a plug-in or without the standalone play head. Runs
        under the processor's callback lock, which it takes (recursively) itself. */
    void updateStandalonePlayhead (bool restart);

    /** Audio thread: the riff's note-off that routing changes left for the host since
        the last block, taken once; false when there is none. */
    bool takePendingNoteOff (int riff, juce::MidiMessage& noteOff);

    /** The panic request: raised by the header, taken (and cleared) by block processing. */
    void requestAllNotesOff() noexcept                 { allNotesOffRequested.store (true); }
    bool takeAllNotesOffRequest() noexcept             { return allNotesOffRequested.exchange (false); }
    bool isAllNotesOffRequested() const noexcept       { return allNotesOffRequested.load(); }

    /** Polls the device lists now (the timer does this every 3000 ms). */
    void refreshDeviceLists();

    //==============================================================================
    uint8_t getMidiInputChannel() const noexcept       { return midiInputChannel.load(); }
    uint8_t getPluginOutputRiff() const noexcept       { return pluginOutputRiff.load(); }
    bool isRiffRoutedToPlugin (int riff) const noexcept;
    bool getMidiKeyboardMode() const noexcept          { return midiKeyboardMode.load(); }
    bool isKeyHeld() const noexcept                    { return keyHeld.load(); }
    uint8_t getHeldNote() const noexcept               { return heldNote.load(); }

    /** The riff's output channel as stored (1..16 normally). */
    uint8_t getOutputChannel (int riff) const noexcept;

    /** The channel messages are built with: 0 counts as 1, above 16 as 16. */
    int getOutputMidiChannel (int riff) const noexcept;

    juce::String getOutputDeviceName (int riff) const;
    juce::String getOutputDeviceIdentifier (int riff) const;

    juce::Array<juce::MidiDeviceInfo> getInputs() const;
    juce::Array<juce::MidiDeviceInfo> getOutputs() const;

    double getSampleRate() const noexcept              { return sampleRate.load(); }
    KTMidiMapping& getMapping() noexcept               { return mapping; }
    KTManager& getManager() noexcept                   { return manager; }
    juce::CriticalSection& getLock() const noexcept    { return lock; }

    //==============================================================================
    void saveToXml (juce::XmlElement* midi) const;
    void loadFromXml (const juce::XmlElement* midi);

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    /** An output asked to stop, whose thread may still be ending its notes. */
    struct RetiringOutput
    {
        juce::String deviceIdentifier;
        std::unique_ptr<KTMidiOutputDevice> output;
    };

    std::atomic<uint8_t> midiInputChannel { 0 };
    // One a riff at most: between two blocks a riff's sounding note stays the same, so a
    // second routing change would only queue the same note-off again.
    std::array<std::optional<juce::MidiMessage>, KTGlobal::numRiffs> pendingNoteOffs;
    std::atomic<bool> allNotesOffRequested { false };
    KTManager& manager;
    KTMidiMapping mapping;
    std::atomic<double> sampleRate { 44100.0 };
    KTMidiDeviceSource& devices;
    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    std::array<OutputConnection, KTGlobal::numRiffs> outputConnections;
    std::vector<RetiringOutput> retiringOutputs;
    juce::CriticalSection retiringLock;             // guards retiringOutputs; never held while waiting
    std::atomic<uint8_t> pluginOutputRiff { allRiffs };
    juce::ListenerList<Listener> listeners;
    std::atomic<bool> midiKeyboardMode { false };
    std::atomic<bool> keyHeld { false };
    std::atomic<uint8_t> heldNote { 60 };
    mutable juce::CriticalSection lock;
    mutable juce::CriticalSection deviceListLock;   // guards inputs and outputs (message thread vs state reader)

    void timerCallback() override;

    // One notice kind per listener callback; the keyboard mode is read at delivery.
    enum Notice { inputsNotice, outputsNotice, connectionsNotice, keyboardModeNotice, numNotices };
    void deliverNotice (int kind);

    /** Connects the riff to this device, or to none when its identifier is empty or it
        does not open. */
    void connectOutput (int riff, const juce::MidiDeviceInfo& device);

    /** Asks the output (opened from this device) to stop, without waiting for it. */
    void retireOutput (const juce::String& deviceIdentifier, std::unique_ptr<KTMidiOutputDevice> output);

    /** Frees the retiring outputs whose threads have ended; never waits for one. */
    void freeRetiredOutputs();

    /** Starts the output's thread behind the retiring outputs on the same device. */
    void startOutput (const juce::String& deviceIdentifier, KTMidiOutputDevice& output);

    /** Asks every output, open or retiring, to stop, then waits for all of them at once,
        each its stop timeout at most from the start of the wait. */
    void closeAllOutputs();

    /** The riff's sounding note-off, read under the riff's lock; false when silent. */
    bool getSoundingNoteOff (int riff, juce::MidiMessage& noteOff, bool clearSounding) const;

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { numNotices, [this] (int kind, juce::int64) { deliverNotice (kind); } };

    JUCE_DECLARE_NON_COPYABLE (KTMidiManager)
};
