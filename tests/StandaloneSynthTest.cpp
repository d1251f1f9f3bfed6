/*
 * Drives the synthesiser directly with note calls and renders its output offline, without an audio
 * device. Each test builds its own synthesiser, so no state passes between tests. Gains and fades
 * advance only with rendered samples, so the tests count samples instead of waiting: at 44100 Hz a
 * ramp lasts 441 of them, or 10 ms. Where a rate is used it is set before the first note, and the
 * voices are then looked up by note number to check gain, phase and release.
 */
#include "KTStandaloneSynth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // One synthesiser with a reusable stereo buffer. Every render moves its voices on in time, so
    // the order and length of the renders are part of what a test checks.
    struct SynthFixture
    {
        KTStandaloneSynth synth;
        juce::AudioBuffer<float> buffer { 2, 8192 };
        juce::MidiBuffer noMidi;

        /** Renders n samples into a fresh buffer and returns channel 0. */
        const float* render (int n)
        {
            // The resize reuses the memory and keeps stale samples, so the clear has to follow it.
            // The pointer returned below is good only until the next render.
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            synth.renderNextBlock (buffer, noMidi, 0, n);
            return buffer.getReadPointer (0);
        }

        // Finds a voice that is fading out as well as one whose key is down; null means that no
        // voice plays the note any more. If two voices play the same note, the one with the lower
        // index is returned.
        KTStandaloneSynth::KTSynthVoice* voiceFor (int note) const
        {
            for (int i = 0; i < synth.getNumVoices(); ++i)
                if (auto* v = synth.getSynthVoice (i); v != nullptr && v->getCurrentlyPlayingNote() == note)
                    return v;

            return nullptr;
        }

        // Loudest absolute sample on channel 0. It renders, so it also moves the voices on by n
        // samples.
        float peak (int n)
        {
            const auto* data = render (n);
            float p = 0.0f;

            for (int i = 0; i < n; ++i)
                p = juce::jmax (p, std::abs (data[i]));

            return p;
        }
    };
}

TEST (StandaloneSynth, HasTenVoicesAndOneSound)
{
    KTStandaloneSynth synth;
    EXPECT_EQ (synth.getNumVoices(), 10);
    EXPECT_EQ (synth.getNumSounds(), 1);
    EXPECT_EQ (synth.getSoundingVoices(), 0);
}

TEST (StandaloneSynth, PhaseStepAndFrequencyFollowTheNote)
{
    struct Case { int note; double rate; double frequency; };
    // Notes an octave apart double or halve the frequency: 69 is 440 Hz, 81 is 880 and 57 is 220.
    // For 440 Hz at 44100 the step is 2 pi * 440 / 44100, about 0.0627 radians per sample.
    const Case cases[] = { { 69, 44100.0, 440.0 }, { 81, 44100.0, 880.0 }, { 57, 48000.0, 220.0 }, { 69, 96000.0, 440.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + juce::String (c.rate));
        SynthFixture f;
        f.synth.setCurrentPlaybackSampleRate (c.rate);
        f.synth.noteOn (1, c.note, 1.0f);

        auto* voice = f.voiceFor (c.note);
        ASSERT_NE (voice, nullptr);
        EXPECT_NEAR (voice->getPhaseStep(), twoPi * c.frequency / c.rate, 1.0e-5);

        // One second of sound crosses zero upwards once per period.
        const auto n = (int) c.rate;
        juce::AudioBuffer<float> second (1, n);
        second.clear();
        f.synth.renderNextBlock (second, f.noMidi, 0, n);

        int upwardCrossings = 0;
        const auto* data = second.getReadPointer (0);

        for (int i = 1; i < n; ++i)
            if (data[i - 1] < 0.0f && data[i] >= 0.0f)
                ++upwardCrossings;

        // The first sample has no predecessor, so a rise there goes uncounted; a period cut off at
        // either end is why one crossing more or less is accepted.
        EXPECT_NEAR (upwardCrossings, c.frequency, 1.0);
    }
}

TEST (StandaloneSynth, PhaseStaysInsideOneTurnForEveryNoteAtEveryRate)
{
    // 0 stands for a synthesiser that was never given a rate.
    for (const double rate : { 0.0, 1.0, 8000.0, 22050.0, 44100.0, 192000.0 })
    {
        for (int note = 0; note < 128; ++note)
        {
            SynthFixture f;

            if (rate > 0.0)
                f.synth.setCurrentPlaybackSampleRate (rate);

            f.synth.noteOn (1, note, 1.0f);
            auto* voice = f.voiceFor (note);
            ASSERT_NE (voice, nullptr);

            // At a rate of 1 Hz, note 69 would advance 440 whole turns per sample, yet the step
            // must still come out below a single turn.
            ASSERT_GE (voice->getPhaseStep(), 0.0f);
            ASSERT_LT (voice->getPhaseStep(), (float) twoPi) << "note " << note << " rate " << rate;

            for (int block = 0; block < 3; ++block)
            {
                const auto* data = f.render (257);

                for (int i = 0; i < 257; ++i)
                    ASSERT_LE (std::abs (data[i]), 0.5f + 1.0e-3f) << "note " << note << " rate " << rate;

                ASSERT_GE (voice->getPhase(), 0.0f);
                ASSERT_LE (voice->getPhase(), (float) twoPi) << "note " << note << " rate " << rate;
            }
        }
    }
}

TEST (StandaloneSynth, GainsRebalanceAsVoicesComeAndGo)
{
    SynthFixture f;
    f.synth.setCurrentPlaybackSampleRate (44100.0);

    f.synth.noteOn (1, 60, 1.0f);
    auto* first = f.voiceFor (60);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getRampLength(), 441);

    // One sample short of the ramp the gain is still below its target; sample 441 must land on it.
    f.render (440);
    EXPECT_LT (first->getGain(), 0.5f);
    f.render (1);
    EXPECT_FLOAT_EQ (first->getGain(), 0.5f);

    f.synth.noteOn (1, 64, 1.0f);
    auto* second = f.voiceFor (64);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (f.synth.getSoundingVoices(), 2);

    f.render (441);
    // Two voices get 0.5 / sqrt (2) each, about 0.354: the first ramps down to it while the second
    // ramps up.
    EXPECT_NEAR (first->getGain(), 0.5f / std::sqrt (2.0f), 1.0e-5f);
    EXPECT_NEAR (second->getGain(), 0.5f / std::sqrt (2.0f), 1.0e-5f);

    f.synth.noteOff (1, 64, 0.0f, true);
    // One sample more than the ramp, so the released voice has finished its fade and no longer
    // counts.
    f.render (442);
    EXPECT_EQ (f.voiceFor (64), nullptr);
    EXPECT_EQ (f.synth.getSoundingVoices(), 1);

    f.render (441);
    EXPECT_FLOAT_EQ (first->getGain(), 0.5f);
}

TEST (StandaloneSynth, VelocityScalesTheLevel)
{
    SynthFixture f;
    f.synth.setCurrentPlaybackSampleRate (44100.0);
    f.synth.noteOn (1, 69, 0.5f);
    f.render (441);
    // A lone voice's full level of 0.5 times the velocity of 0.5.
    EXPECT_FLOAT_EQ (f.voiceFor (69)->getGain(), 0.25f);
}

TEST (StandaloneSynth, NoteOffWithTailOffFadesOutWithinTheRamp)
{
    SynthFixture f;
    f.synth.setCurrentPlaybackSampleRate (44100.0);
    f.synth.noteOn (1, 69, 1.0f);
    // Well past the fade-in, so that the release starts from full level.
    f.render (2000);

    f.synth.noteOff (1, 69, 0.0f, true);
    auto* voice = f.voiceFor (69);
    ASSERT_NE (voice, nullptr);
    EXPECT_TRUE (voice->isTailingOff());

    // The fade: still sounding early in the ramp, then quieter and quieter.
    const auto* tail = f.render (441);
    // At 440 Hz a period is about 100 samples, so each window of 100 spans roughly one whole
    // period and catches a peak wherever the phase stands.
    float early = 0.0f, late = 0.0f;

    for (int i = 0; i < 100; ++i)       early = juce::jmax (early, std::abs (tail[i]));
    for (int i = 341; i < 441; ++i)     late  = juce::jmax (late,  std::abs (tail[i]));

    EXPECT_GT (early, 0.3f);
    EXPECT_LT (late, early * 0.3f);

    EXPECT_EQ (f.peak (512), 0.0f);
    EXPECT_EQ (f.voiceFor (69), nullptr);
    EXPECT_EQ (f.synth.getSoundingVoices(), 0);
}

TEST (StandaloneSynth, NoteOffWithoutTailOffIsSilentAtOnce)
{
    SynthFixture f;
    f.synth.setCurrentPlaybackSampleRate (44100.0);
    f.synth.noteOn (1, 69, 1.0f);
    f.render (2000);

    f.synth.noteOff (1, 69, 0.0f, false);
    EXPECT_EQ (f.voiceFor (69), nullptr);
    EXPECT_EQ (f.synth.getSoundingVoices(), 0);
    EXPECT_EQ (f.peak (512), 0.0f);

    // The next note of that voice fades in from silence.
    f.synth.noteOn (1, 69, 1.0f);
    // One sample into a 441-sample ramp to 0.5 the gain should be near 0.001; a level left over
    // from the cut note would be far above the limit.
    f.render (1);
    EXPECT_LT (f.voiceFor (69)->getGain(), 0.01f);
}

// The gains depend on this count: if one voice too many were counted, a lone note would settle
// near 0.354 instead of 0.5, which the last check would show.
TEST (StandaloneSynth, VoiceCountNeverDrifts)
{
    SynthFixture f;
    f.synth.setCurrentPlaybackSampleRate (44100.0);

    // Stopping free voices (the framework's all-notes-off reaches every voice) does nothing.
    f.synth.allNotesOff (0, false);
    f.synth.allNotesOff (0, true);
    EXPECT_EQ (f.synth.getSoundingVoices(), 0);

    f.synth.noteOn (1, 60, 1.0f);
    f.synth.allNotesOff (0, true);      // tailing off
    f.synth.allNotesOff (0, false);     // then cut: counted once
    EXPECT_EQ (f.synth.getSoundingVoices(), 0);

    // Eleven notes on ten voices: one voice is taken over, the count stays ten.
    for (int note = 40; note < 51; ++note)
        f.synth.noteOn (1, note, 1.0f);

    EXPECT_EQ (f.synth.getSoundingVoices(), 10);

    // The same note again restarts on another voice while the old one rings out.
    f.synth.allNotesOff (0, false);
    f.synth.noteOn (1, 60, 1.0f);
    f.synth.noteOn (1, 60, 1.0f);
    EXPECT_EQ (f.synth.getSoundingVoices(), 2);
    // Long enough for the first voice's fade to end, leaving only the restarted note.
    f.render (2000);
    EXPECT_EQ (f.synth.getSoundingVoices(), 1);

    f.synth.allNotesOff (0, false);
    EXPECT_EQ (f.synth.getSoundingVoices(), 0);

    // A lone voice then plays at full level again.
    f.synth.noteOn (1, 60, 1.0f);
    f.render (441);
    EXPECT_FLOAT_EQ (f.voiceFor (60)->getGain(), 0.5f);
}

TEST (StandaloneSynth, WithoutASampleRateGainChangesApplyAtOnce)
{
    SynthFixture f;
    f.synth.noteOn (1, 60, 1.0f);
    EXPECT_EQ (f.voiceFor (60)->getRampLength(), 0);
    f.render (1);
    EXPECT_FLOAT_EQ (f.voiceFor (60)->getGain(), 0.5f);
}

TEST (StandaloneSynth, TakesOverTheOldestUnprotectedVoiceWhenAllSound)
{
    SynthFixture f;
    f.synth.setCurrentPlaybackSampleRate (44100.0);

    // The order sets the ages: 60 is the oldest, followed by the lowest note, 40, and the highest,
    // 80.
    for (const int note : { 60, 40, 80, 61, 62, 63, 64, 65, 66, 67 })
        f.synth.noteOn (1, note, 1.0f);

    // The oldest voice goes, unless it holds the lowest or the highest held note.
    f.synth.noteOn (1, 70, 1.0f);
    EXPECT_EQ (f.voiceFor (60), nullptr);
    EXPECT_NE (f.voiceFor (40), nullptr);
    EXPECT_NE (f.voiceFor (80), nullptr);
    EXPECT_NE (f.voiceFor (70), nullptr);

    // A released voice goes before older voices whose keys are down.
    f.synth.noteOff (1, 63, 0.0f, true);
    // Nothing was rendered since the release, so 63 still occupies its voice and all ten are
    // taken. 61 and 62 are older, but their keys are down.
    f.synth.noteOn (1, 71, 1.0f);
    EXPECT_EQ (f.voiceFor (63), nullptr);
    EXPECT_NE (f.voiceFor (61), nullptr);

    // The same note again takes its own voice.
    f.synth.noteOn (1, 65, 1.0f);
    EXPECT_NE (f.voiceFor (61), nullptr);
    EXPECT_NE (f.voiceFor (62), nullptr);
    EXPECT_EQ (f.synth.getSoundingVoices(), 10);
}
