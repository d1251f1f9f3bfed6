#include "KTStandaloneSynth.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
    constexpr float pi    = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Sample rates outside this band are not real audio devices; keeping the rate inside
    // it keeps the ramp length an int and the phase step finite.
    constexpr double lowestRate  = 1.0;
    constexpr double highestRate = 10.0e6;
}

//==============================================================================
KTStandaloneSynth::KTSynthVoice::KTSynthVoice (KTStandaloneSynth& o)
    : owner (o)
{
    gain.reset (0);
}

void KTStandaloneSynth::KTSynthVoice::setCurrentPlaybackSampleRate (double newRate)
{
    const auto rate = std::isfinite (newRate) ? juce::jlimit (lowestRate, highestRate, newRate)
                                              : lowestRate;

    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (rate);
    rampLength = (int) std::floor (0.01 * rate);
    gain.reset (rampLength);
    inverseSampleRate = (float) (1.0 / rate);
}

void KTStandaloneSynth::KTSynthVoice::startNote (int midiNoteNumber, float velocity,
                                                 juce::SynthesiserSound*, int)
{
    const auto note = juce::jlimit (0, 127, midiNoteNumber);
    const auto frequency = 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);

    // At low sample rates (or before any rate is set) a high note steps more than a
    // whole turn per sample; only the step modulo one turn matters to the oscillator,
    // and keeping it below one turn keeps the phase inside the sine's good range.
    phaseStep = std::fmod (frequency * twoPi * inverseSampleRate, twoPi);
    level = juce::jlimit (0.0f, 1.0f, velocity) * 0.5f;
    setGainTarget (level);

    if (! counted)
    {
        ++owner.soundingVoices;
        counted = true;
    }

    tailingOff = false;
    phase = 0.0f;
}

void KTStandaloneSynth::KTSynthVoice::stopNote (float, bool allowTailOff)
{
    // The framework's all-notes-off reaches free voices too: they hold no count.
    if (! counted && ! isVoiceActive())
        return;

    setGainTarget (0.0f);
    tailingOff = allowTailOff;

    if (! allowTailOff)
    {
        // A voice freed without tail-off is silent at once, so its next note fades in
        // from silence rather than from where this one stopped.
        gain.setCurrentAndTargetValue (0.0f);
        freeVoice();
    }
}

void KTStandaloneSynth::KTSynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer,
                                                       int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    if (! tailingOff)
        setGainTarget (level / std::sqrt ((float) juce::jmax (1, owner.soundingVoices)));

    buffer.setNotClear();

    const auto first = juce::jmax (0, startSample);
    const auto end = juce::jmin (buffer.getNumSamples(), startSample + numSamples);

    if (numSamples < 1 || buffer.getNumChannels() < 1 || first >= end)
        return;

    auto* out = buffer.getWritePointer (0);

    for (int i = first; i < end; ++i)
    {
        if (tailingOff && ! gain.isSmoothing())
            break;

        const auto g = gain.getNextValue();
        const auto x = juce::jlimit (-pi, pi, phase < pi ? phase : phase - twoPi);
        out[i] += juce::dsp::FastMathApproximations::sin (x) * g;

        phase += phaseStep;

        if (phase >= twoPi)
            phase -= twoPi;
    }

    if (tailingOff && ! gain.isSmoothing())
        freeVoice();
}

void KTStandaloneSynth::KTSynthVoice::setGainTarget (float target)
{
    gain.setTargetValue (target);
}

void KTStandaloneSynth::KTSynthVoice::freeVoice()
{
    if (counted)
    {
        owner.soundingVoices = juce::jmax (0, owner.soundingVoices - 1);
        counted = false;
    }

    clearCurrentNote();
    tailingOff = false;
}

//==============================================================================
KTStandaloneSynth::KTStandaloneSynth()
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new KTSynthVoice (*this));

    addSound (new KTSynthSound());
}

KTStandaloneSynth::~KTStandaloneSynth() = default;

juce::SynthesiserVoice* KTStandaloneSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                             int, int midiNoteNumber) const
{
    // The lowest and the highest note whose key is still down are kept as long as
    // another voice can be taken.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay) || voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote();

        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    if (top == low)
        top = nullptr;

    const auto oldest = [&] (auto&& accepts) -> juce::SynthesiserVoice*
    {
        juce::SynthesiserVoice* found = nullptr;

        for (auto* voice : voices)
            if (voice->canPlaySound (soundToPlay) && accepts (voice)
                 && (found == nullptr || voice->wasStartedBefore (*found)))
                found = voice;

        return found;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* v)  { return v != low && v != top; };

    if (auto* v = oldest ([&] (auto* voice) { return voice->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;

    if (auto* v = oldest ([&] (auto* voice) { return unprotected (voice) && voice->isPlayingButReleased(); }))
        return v;

    if (auto* v = oldest ([&] (auto* voice) { return unprotected (voice) && ! voice->isKeyDown(); }))
        return v;

    if (auto* v = oldest ([&] (auto* voice) { return unprotected (voice); }))
        return v;

    return top != nullptr ? top : low;
}
