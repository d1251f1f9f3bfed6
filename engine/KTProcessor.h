#pragma once

#include "KTGlobal.h"
#include "KTHostMidiOutput.h"
#include "KTPlayhead.h"
#include "KTManager.h"
#include "KTMidiManager.h"
#include "KTStandaloneSynth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** The plug-in's audio processor: owns the whole model and runs the riffs on the audio
    thread. It produces MIDI only (to the host and to external outputs); its audio
    output stays silent except for the preview synthesiser of the standalone program.

    The engine never sees the editor's classes: whoever creates the processor (the
    plug-in entry point, the standalone program) hands it the factory that makes its
    editor. */
class KTProcessor : public juce::AudioProcessor
{
public:
    using EditorFactory = std::function<juce::AudioProcessorEditor* (KTProcessor&)>;

    /** The state chunk starts with these four bytes ("VC2!" read as little-endian). */
    static constexpr juce::uint32 chunkMagic = 0x21324356;

    /** devices: where the MIDI manager finds MIDI devices (the system's when null). */
    explicit KTProcessor (EditorFactory editorFactory = {}, KTMidiDeviceSource* devices = nullptr);
    ~KTProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override                 { return 0.0; }
    bool acceptsMidi() const override                            { return true; }
    bool producesMidi() const override                           { return true; }
    bool isMidiEffect() const override                           { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                              { return true; }
    int getNumPrograms() override                                { return 1; }
    int getCurrentProgram() override                             { return 0; }
    void setCurrentProgram (int) override                        {}
    const juce::String getProgramName (int) override             { return {}; }
    void changeProgramName (int, const juce::String&) override   {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    KTManager& getManager() noexcept                             { return manager; }
    KTMidiManager& getMidiManager() noexcept                     { return *midiManager; }
    KTPlayhead& getPlayheadData() noexcept                       { return playhead; }
    KTStandaloneSynth& getSynth() noexcept                       { return synth; }

    /** The standalone header's preview switch: the sounding voices of every channel
        ring out, then the switch takes the new value. */
    void setSynthOn (bool on);
    bool isSynthOn() const noexcept                              { return synthOn.load(); }

private:
    // The riffs keep a reference to the transport data from the moment the manager
    // builds them, so it is constructed first and destroyed last.
    KTPlayhead playhead;
    KTManager manager;
    std::array<juce::MidiBuffer, KTGlobal::numRiffs> riffBuffers;
    KTHostMidiOutput hostOutput;
    KTMidiManager* midiManager;
    KTStandaloneSynth synth;
    std::atomic<bool> synthOn { false };
    EditorFactory editorFactory;

    // The block size the last prepareToPlay gave, or none before the first; and the
    // longest span of a block the riffs play at once (0: the whole block, unprepared).
    static constexpr int notPrepared = -1;
    int preparedBlockSize = notPrepared;
    int riffSpan = 0;

    int getWritableSamples (const juce::AudioBuffer<float>& buffer) const noexcept;
    void clearAudio (juce::AudioBuffer<float>& buffer, int writableSamples);
    void startHostOutput (juce::MidiBuffer& midi);
    void playRiffs (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, bool toAllRiffs);
    void playRiffSpan (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int numSamples, bool toAllRiffs);
    void sendAllNotesOff (juce::MidiBuffer& midi, int numSamples, bool toAllRiffs);
    void renderPreview (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int writableSamples);

    JUCE_DECLARE_NON_COPYABLE (KTProcessor)
};
