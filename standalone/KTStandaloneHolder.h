#pragma once

#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"
#include "KTMidiInputSwitches.h"
#include "KTStandaloneClient.h"
#include "KTSilentClock.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** Does a host's work in the standalone program: creates the processor and its editor,
    runs the processor on the default audio output through a processor player, routes
    the enabled MIDI inputs into that player, supplies the program's own transport
    (advanced on every device callback) and keeps the small state file "state.xml"
    (editor size, MIDI settings, enabled MIDI inputs).

    Without a sound card (none present, none that opens, or one that stopped) a silent
    clock of the holder's own makes the same callbacks in its place, so the transport,
    the riffs, the MIDI outputs and inputs and the preview synthesiser all run. Only one
    of the two drives at a time: a sound card that starts stops the clock first, and
    the clock takes over again once the sound card has stopped.

    A sound card can also stop without a word: a driver whose thread ends on a failed
    write (a USB interface unplugged while playing) never reports the stop. A watchdog
    on the message thread counts a sound card that should run and has delivered no
    block for far longer than a working one ever pauses as gone: it ends every note the
    riffs sound at the external outputs (no block will end them), closes the sound card,
    which hands over to the silent clock, and opens it again, now and every few seconds
    after, until it comes back and takes over.

    Whatever editor the processor makes is kept here; the window shows it without owning
    it. An editor that is a KTStandaloneClient is handed the holder's MIDI input switches
    once the devices are open (the settings panel lists and switches inputs through
    them). */
class KTStandaloneHolder : private juce::AudioIODeviceCallback,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    /** How long a running sound card may deliver no block before it counts as gone,
        unless its blocks are longer (then four of them). A working driver calls back
        once a block, and even on a loaded machine it was never seen to pause for half
        a second; one second is twice that, and short enough that a note the dead card
        left sounding ends before the user reaches for the panic. */
    static constexpr int defaultSoundCardStallLimitMs = 1000;

    /** How often a sound card that went is opened again until it comes back. */
    static constexpr int soundCardRetryIntervalMs = 2000;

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

        /** See defaultSoundCardStallLimitMs. Tests whose fake sound card plays only
            when they ask raise it. */
        int soundCardStallLimitMs = defaultSoundCardStallLimitMs;
    };

    KTStandaloneHolder();
    explicit KTStandaloneHolder (Environment environment);
    ~KTStandaloneHolder() override;

    /** Writes "state.xml" (message thread, at shutdown). Failures are ignored. */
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
    bool isOnSilentClock();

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
    std::unique_ptr<KTMidiInputSwitches> ownMidiInputs;
    KTMidiInputSwitches* midiInputs = nullptr;

    // Who drives the processor: the device manager's sound card or the silent clock.
    // Taken by the threads that start and stop either; never by the callbacks.
    std::mutex driverLock;
    bool soundCardRuns = false;
    bool closing = false;
    std::unique_ptr<SilentClockCallback> silentClockCallback;
    KTSilentClock silentClock;

    // The watchdog: when the sound card last delivered a block (its own thread writes
    // it), and, once it went silent, when it is next opened again (message thread).
    int soundCardStallLimitMs = defaultSoundCardStallLimitMs;
    std::atomic<double> lastSoundCardBlockMs { 0.0 };
    bool soundCardLost = false;
    juce::AudioDeviceManager::AudioDeviceSetup lostSoundCard;
    double nextReopenMs = 0.0;

    void restoreState (const std::function<void (juce::AudioDeviceManager&)>& addAudioDeviceTypes);
    void enableStoredMidiInputs (const juce::XmlElement& inputsElement);

    void startSilentClockUnlessASoundCardRuns();
    void stopSilentClockForGood();

    bool hasSoundCardGoneSilent();
    void handOverFromSilentSoundCard();
    void reopenLostSoundCard();
    void timerCallback() override;

    // The one path every driver takes, the sound card and the silent clock alike.
    void prepareToDrive (juce::AudioIODevice& device);
    void driveOneBlock (int numInputs, float* const* outputs, int numOutputs, int numSamples,
                        const juce::AudioIODeviceCallbackContext& context);
    void releaseDriver();

    // The device manager's sound card.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** A sound card that stopped hands over to the silent clock here, on the message
        thread, where the clock is started. */
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (KTStandaloneHolder)
};
