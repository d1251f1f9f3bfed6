#pragma once

#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"
#include "KTMidiInputSwitches.h"
#include "KTStandaloneClient.h"
#include "KTSilentClock.h"
#include "KTSoundCardRetries.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** Does a host's work in the standalone program: creates the processor and its editor,
    runs the processor on the default audio output through a processor player, routes
    the enabled MIDI inputs into that player, supplies the program's own transport
    (advanced on every block driven) and keeps the small state file "state.xml" (editor
    size, MIDI settings, enabled MIDI inputs).

    Two drivers can run the processor: the sound card, and a silent clock of the
    holder's own that makes the same callbacks in its place. The clock runs as long as
    the holder does and drives whenever no sound card delivers blocks: none present,
    none that opens, one that stopped, and one that has not proven itself yet. A sound
    card's first callback comes before anything reached the device (the framework's
    ALSA device calls back, then writes), and a card can die in that first write or
    take seconds in it while it locks to its clock; so a card takes over at its second
    callback, the first that follows a block it delivered. The two never drive at
    once: each block is driven under one lock, and the hand-over happens under it, so
    the clock's last block ends where the card's first begins (and back). The clock
    takes the format of the card it stands in for, so the transport moves on at the
    same rate in samples either way.

    A sound card can also stop without a word: a driver whose thread ends on a failed
    write (a USB interface unplugged while playing) never reports the stop. The silent
    clock, ticking all along, watches the card that drives: one that delivered blocks
    and then none for far longer than a working one ever pauses counts as gone, and the
    clock takes over at its next tick, on its own thread; the notes the riffs sound at
    the external outputs end then (the music stood still, and they would hang over the
    gap). So the transport stands still no longer than that, whatever holds the message
    thread meanwhile (a slow card opening, a slow disk, the display server). The slow
    work is left to a watchdog on the message thread: it closes a card that went and
    opens it again later (KTSoundCardRetries says when), until it comes back, and counts
    a card that delivers nothing for far longer than any card takes to start as one that
    failed to open (the clock drives meanwhile). A card that does not open at the start
    (another program holds it, or none is plugged in yet) is tried again in the same
    way: the system's default output, opened as at the start.

    The thread that delivers a card's blocks is raised to real-time scheduling at its
    first callback, where the system grants it: the framework's ALSA device runs it
    under ordinary scheduling, where a busy machine keeps it waiting to be heard.

    Whatever editor the processor makes is kept here; the window shows it without owning
    it. An editor that is a KTStandaloneClient is handed the holder's MIDI input switches
    once the devices are open (the settings panel lists and switches inputs through
    them). */
class KTStandaloneHolder : private juce::AudioIODeviceCallback,
                           private juce::Timer
{
public:
    /** How long a running sound card may deliver no block before it counts as gone,
        unless its blocks are longer (then four of them). A working driver calls back
        once a block, and even on a loaded machine it was never seen to pause for half
        a second; one second is twice that, and short enough that a note the dead card
        left sounding ends before the user reaches for the panic. */
    static constexpr int defaultSoundCardStallLimitMs = 1000;

    /** How long a sound card that opened may deliver nothing before it counts as one
        that failed to open. A card slow to start (a Bluetooth or USB device locking to
        its clock) was seen to take 1.5 s over its first block; four times that is far
        above any real start, and the silent clock plays meanwhile, so waiting costs
        nothing but the preview synthesiser's sound. */
    static constexpr int defaultSoundCardStartLimitMs = 6000;

    /** What the holder connects to. The defaults are the program's own: the plug-in's
        creation function and the system's audio and MIDI devices. */
    struct Environment
    {
        /** Makes the processor (called once, while the framework marks the next new
            processor as a standalone one). */
        std::function<std::unique_ptr<KTProcessor>()> createProcessor;

        /** Registers audio device types before the device manager looks for the
            system's (tests register a fake one, and then the system's are not used). */
        std::function<void (juce::AudioDeviceManager&)> addAudioDeviceTypes;

        /** The MIDI input switches; the device manager's when null. */
        KTMidiInputSwitches* midiInputs = nullptr;

        /** See defaultSoundCardStallLimitMs and defaultSoundCardStartLimitMs. Tests
            whose fake sound card plays only when they ask raise them. */
        int soundCardStallLimitMs = defaultSoundCardStallLimitMs;
        int soundCardStartLimitMs = defaultSoundCardStartLimitMs;
    };

    KTStandaloneHolder();
    explicit KTStandaloneHolder (Environment environment);
    ~KTStandaloneHolder() override;

    /** Writes "state.xml" (message thread, at shutdown). Failures are ignored. A state
        file that could not be read at start (another user's, a named pipe or a device in
        its place) is kept as it is; the editor told the user then. */
    void saveState();

    /** Reads "presets.xml" and "scales.xml" again, so that what a plug-in instance of
        the same user changed meanwhile appears here; an editor that takes part shows the
        presets read. */
    void reloadStorage();

    bool isMidiInputEnabled (const juce::String& identifier);
    void setMidiInputEnabled (const juce::String& identifier, bool enabled);

    /** The switches behind the two calls above, for the settings panel's inputs tab. */
    KTMidiInputSwitches& getMidiInputSwitches() noexcept      { return *midiInputs; }

    KTProcessor& getProcessor() noexcept                       { return *processor; }
    juce::AudioProcessorEditor* getEditor() const noexcept     { return editor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept      { return deviceManager; }
    juce::AudioProcessorPlayer& getPlayer() noexcept           { return player; }
    KTStandalonePlayhead& getPlayhead() noexcept               { return playhead; }
    const juce::File& getStateFile() const noexcept            { return stateFile; }

    static constexpr const char* stateFileName = "state.xml";
    static constexpr const char* stateTagName = "KobaltoneZotune_StandaloneState";

    /** True while the silent clock, not a sound card, drives the processor. */
    bool isOnSilentClock() const noexcept;

private:
    class DeviceManagerInputs;
    class SilentClockCallback;

    std::unique_ptr<KTProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    KTManager* manager = nullptr;
    juce::AudioProcessorPlayer player;
    juce::AudioDeviceManager deviceManager;
    juce::AudioBuffer<float> mutedInput;
    KTStandalonePlayhead playhead;
    juce::File stateFile;
    bool stateFileKept = false;          // it could not be read: never replaced
    juce::String stateFileNotice;        // why it could not be read, for the editor to tell
    std::unique_ptr<KTMidiInputSwitches> ownMidiInputs;
    KTMidiInputSwitches* midiInputs = nullptr;

    //==============================================================================
    // Who drives the processor. Both drivers read it before each block and drive only
    // under blockLock; whoever changes it holds blockLock too, so a block under way is
    // over before the other driver's first.
    enum class Driver { silentClock, soundCard, none };
    std::atomic<Driver> driver { Driver::silentClock };
    std::mutex blockLock;

    // How far the sound card has come since it was started. It drives once delivering;
    // one that went silent then (the clock took over) waits for the watchdog to close it.
    enum class CardPhase { none, opened, firstCallbackSeen, delivering, wentSilent };
    std::atomic<CardPhase> cardPhase { CardPhase::none };

    // The clock's format and the player's preparation follow the card; changed by the
    // threads that start a card or the holder, one at a time.
    std::mutex formatLock;
    bool prepared = false;
    bool closing = false;
    std::unique_ptr<SilentClockCallback> silentClockCallback;
    KTSilentClock silentClock;

    // The clock's thread and the watchdog (message thread) read what the card's thread
    // writes. The stall limit in force follows the clock's format (see
    // defaultSoundCardStallLimitMs), set as the format changes.
    int soundCardStallLimitMs = defaultSoundCardStallLimitMs;
    int soundCardStartLimitMs = defaultSoundCardStartLimitMs;
    std::atomic<double> stallLimitMs { (double) defaultSoundCardStallLimitMs };
    std::atomic<double> soundCardStartedMs { 0.0 }, firstDeliveredBlockMs { 0.0 }, lastSoundCardBlockMs { 0.0 };
    std::atomic<bool> cardThreadRaised { false };
    KTSoundCardRetries retries;

    // The card that went, to be opened again; names none while no card has opened.
    juce::AudioDeviceManager::AudioDeviceSetup lostSoundCard;

    void restoreState (const std::function<void (juce::AudioDeviceManager&)>& addAudioDeviceTypes);
    void enableStoredMidiInputs (const juce::XmlElement& inputsElement);

    // Drivers.
    void startSilentClock();
    void stopDriversForGood();
    void standInFor (juce::AudioIODevice& device);
    void keepMusicalPosition (double oldSampleRate, double newSampleRate);
    void prepareToDrive (juce::AudioIODevice& device);
    void driveFromSilentClock (float* const* outputs, int numOutputs, int numSamples,
                               const juce::AudioIODeviceCallbackContext& context);
    bool takeOverFromSilentSoundCard();
    bool driveFromSoundCard (int numInputs, float* const* outputs, int numOutputs, int numSamples,
                             const juce::AudioIODeviceCallbackContext& context, double nowMs);
    void driveOneBlock (int numInputs, float* const* outputs, int numOutputs, int numSamples,
                        const juce::AudioIODeviceCallbackContext& context);

    // The watchdog.
    void timerCallback() override;
    void soundCardWent (bool hadDelivered);
    void reopenSoundCard();
    bool openDefaultSoundCard();
    bool isSoundCardPlaying();
    static bool namesADevice (const juce::AudioDeviceManager::AudioDeviceSetup& setup);

    // The device manager's sound card.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    JUCE_DECLARE_NON_COPYABLE (KTStandaloneHolder)
};
