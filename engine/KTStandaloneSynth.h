#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The preview synthesiser: ten sine voices that let the user hear the riffs without
    another instrument. Every build owns one; only the standalone program renders it.

    The voices keep one shared count of the voices that sound, and each voice divides
    its level by the square root of that count, so the sum keeps about the same
    loudness however many notes sound at once. */
class KTStandaloneSynth : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 10;

    class KTSynthSound : public juce::SynthesiserSound
    {
    public:
        ~KTSynthSound() override = default;
        bool appliesToNote (int) override       { return true; }
        bool appliesToChannel (int) override    { return true; }
    };

    class KTSynthVoice : public juce::SynthesiserVoice
    {
    public:
        explicit KTSynthVoice (KTStandaloneSynth& owner);
        ~KTSynthVoice() override = default;

        bool canPlaySound (juce::SynthesiserSound*) override   { return true; }
        void startNote (int midiNoteNumber, float velocity,
                        juce::SynthesiserSound*, int currentPitchWheelPosition) override;
        void stopNote (float velocity, bool allowTailOff) override;
        void pitchWheelMoved (int) override                    {}
        void controllerMoved (int, int) override               {}
        void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
        using juce::SynthesiserVoice::renderNextBlock;
        void setCurrentPlaybackSampleRate (double newRate) override;

        float getGain() const noexcept              { return gain.getCurrentValue(); }
        float getPhase() const noexcept             { return phase; }
        float getPhaseStep() const noexcept         { return phaseStep; }
        int getRampLength() const noexcept          { return rampLength; }
        bool isTailingOff() const noexcept          { return tailingOff; }

    private:
        KTStandaloneSynth& owner;
        juce::LinearSmoothedValue<float> gain { 0.0f };
        int rampLength = 0;
        float level = 0.0f;
        float phase = 0.0f;
        float phaseStep = 0.0f;
        float inverseSampleRate = 1.0f;
        bool tailingOff = false;
        bool counted = false;       // this voice holds one count in soundingVoices

        void setGainTarget (float target);
        void freeVoice();

        JUCE_DECLARE_NON_COPYABLE (KTSynthVoice)
    };

    KTStandaloneSynth();
    ~KTStandaloneSynth() override;

    /** Voices started and not yet finished (audio thread, under the synthesiser's lock). */
    int getSoundingVoices() const noexcept      { return soundingVoices; }

    KTSynthVoice* getSynthVoice (int index) const   { return dynamic_cast<KTSynthVoice*> (getVoice (index)); }

protected:
    /** The framework's choice of voice to take over, made without its scratch array,
        which it frees and grows again on every call: on the audio thread. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel, int midiNoteNumber) const override;

private:
    int soundingVoices = 0;

    JUCE_DECLARE_NON_COPYABLE (KTStandaloneSynth)
};
