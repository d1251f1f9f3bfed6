#include "EverySampleClock.h"
#include "FakePlayHead.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

// The riff clock jumps from one sample where something can happen to the next. Whatever
// it plays must be what a clock that visits every sample plays: the same bytes at the
// same samples, the same step, display step and sounding note after every block. Two
// riffs of one manager get the same random set-up; the first plays through the riff's
// own block call, the second sample by sample as the reference does.
//
// ZOTUNE_CLOCK_CASES sets how many random cases run (1,000 by default; far more before a
// change to the clock lands), ZOTUNE_CLOCK_FIRST_SEED the seed of the first. A failure
// names its seed, which replays it.

namespace
{
    std::string describe (const juce::MidiBuffer& buffer)
    {
        std::ostringstream text;

        for (const auto metadata : buffer)
        {
            text << metadata.samplePosition << ":";

            for (int i = 0; i < metadata.numBytes; ++i)
                text << " " << (int) metadata.data[i];

            text << "; ";
        }

        return text.str();
    }

    struct Random
    {
        explicit Random (unsigned seed) : engine (seed) {}

        int between (int lo, int hi)          { return std::uniform_int_distribution<int> (lo, hi) (engine); }
        double real (double lo, double hi)    { return std::uniform_real_distribution<double> (lo, hi) (engine); }
        bool chance (double p)                { return real (0.0, 1.0) < p; }

        std::mt19937 engine;
    };

    /** One random riff: steps, range, note length, shuffle, motion, tie, sustain,
        density and the infinity re-roll with a seed sequence of its own. */
    void setUpRiff (KTSequencer& riff, Random& random, unsigned rollSeed)
    {
        const auto count = (uint8_t) random.between (1, 64);
        riff.setStepsCount (count);

        const auto start = (uint8_t) random.between (0, count - 1);
        riff.setRange ({ start, (uint8_t) random.between (start, count - 1) });

        std::array<KTStep, KTGlobal::maxSteps> steps {};
        const bool densityRich = random.chance (0.5);
        const bool samePitches = random.chance (0.3);   // ties need equal neighbours

        for (auto& s : steps)
        {
            s.initialized = random.chance (0.75);
            s.active = random.chance (0.9);
            s.pitch = samePitches ? 60 + random.between (0, 1) : random.between (0, 127);
            s.duration = (uint8_t) random.between (1, 100);
            s.volume = (uint8_t) random.between (0, 100);
            s.density = (uint8_t) (densityRich ? random.between (1, 8) : (random.chance (0.1) ? random.between (2, 8) : 1));
        }

        riff.setAllSteps (steps);
        // Mostly short steps, where most happens per block.
        const auto shortest = KTGlobal::numNoteLengths - 1;
        riff.setQuantization ((KTNoteLength) (random.chance (0.7) ? random.between (7, shortest) : random.between (0, shortest)), false);
        riff.setShuffle (random.chance (0.3) ? (double) random.between (0, 100) : random.real (0.0, 100.0), false);
        riff.setMotion ((KTMotion) random.between (0, 2));
        riff.setTie (random.chance (0.4));
        riff.setSustain (random.chance (0.3));
        riff.setInfinity (random.chance (0.4), false);
        riff.setInfinityTimes ((uint8_t) random.between (1, 3));
        riff.getDice().setDensity ({ 1, random.between (1, 8) });

        auto next = std::make_shared<juce::int64> (rollSeed);
        riff.getDice().setSeedSource ([next] { return (*next)++; });
    }

    struct Transport
    {
        double sampleRate = 44100.0;
        double bpm = 120.0;
        bool playing = true;
        juce::int64 position = 0;
    };

    /** Plays one random case; returns an empty string, or what first differed. */
    std::string playCase (unsigned seed)
    {
        Random random (seed);
        zotune::test::ManagerHarness harness;
        auto& manager = harness.manager;
        auto& jumping = manager.getRiff (0);
        auto& everySample = manager.getRiff (1);

        const auto riffSeed = (unsigned) random.between (0, 1 << 30);
        const auto rollSeed = (unsigned) random.between (0, 1 << 30);

        for (auto* riff : { &jumping, &everySample })
        {
            Random same (riffSeed);
            setUpRiff (*riff, same, rollSeed);
        }

        auto& midi = manager.getMidiManager();
        midi.setOutputConnectionChannel (1, midi.getOutputMidiChannel (0));
        const bool keyboard = random.chance (0.3);

        if (keyboard)
        {
            midi.setMidiKeyboardMode (true);
            // Both riffs selected, or neither.
            if (random.chance (0.8))
                manager.setAllMode (true);
            else
                manager.setSelectedRiff (2);
        }

        const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0 };
        Transport t;
        t.sampleRate = rates[random.between (0, 3)];
        t.bpm = random.chance (0.3) ? (double) random.between (40, 240) : random.real (30.0, 300.0);

        // Starts at 0, inside a step, or in the host's pre-roll.
        const int startKind = random.between (0, 2);
        t.position = startKind == 0 ? 0 : (startKind == 1 ? random.between (1, 400000) : -random.between (1, 20000));

        zotune::test::FakePlayHead head;
        juce::AudioBuffer<float> audio (1, 1);
        juce::MidiBuffer a, b;
        a.ensureSize (1 << 16);
        b.ensureSize (1 << 16);

        const int numBlocks = random.between (40, 160);

        // A stream of its own for what the draws above never covered, so that they stay
        // as they were: some cases play at tempos where a whole note lasts only 64 to 3,000
        // samples (steps and repeats a few samples long, or shorter than one) or far
        // along the timeline, and edits come while the transport runs on.
        Random edits (seed * 7919u + 17u);
        const bool tinySteps = edits.chance (0.15);
        const auto tinyTempo = [&] { return 240.0 * t.sampleRate / edits.real (64.0, 3000.0); };

        if (tinySteps)
            t.bpm = tinyTempo();

        if (edits.chance (0.05))
            t.position = (juce::int64) edits.real (0x1.0p30, 0x1.0p52);

        const auto bothRiffs = [&] (const std::function<void (KTSequencer&)>& edit)
        {
            edit (jumping);
            edit (everySample);
        };

        for (int blockIndex = 0; blockIndex < numBlocks; ++blockIndex)
        {
            // Between blocks: tempo changes, stops and starts, relocations, a restart,
            // a key pressed or released, a riff switched off and on.
            if (random.chance (0.1))
                t.bpm = random.real (30.0, 300.0);

            if (tinySteps && t.bpm <= 300.0)
                t.bpm = tinyTempo();

            if (random.chance (0.05))
                t.playing = ! t.playing;

            if (random.chance (0.04))
                t.position = random.between (-3000, 2000000);

            if (random.chance (0.02))
            {
                jumping.requestRestart();
                everySample.requestRestart();
            }

            if (keyboard && random.chance (0.3))
            {
                juce::MidiBuffer input;

                if (random.chance (0.5))
                    input.addEvent (juce::MidiMessage::noteOn (1, random.between (40, 80), (juce::uint8) 100), 0);
                else
                    input.addEvent (juce::MidiMessage::noteOff (1, midi.getHeldNote()), 0);

                midi.handleMidiInput (input);
            }

            if (random.chance (0.03))
            {
                const bool on = ! jumping.isActive();
                jumping.setActive (on);
                everySample.setActive (on);
            }

            // Edits while the transport runs on: a new note length or shuffle, a step
            // changed.
            if (edits.chance (0.03))
                bothRiffs ([q = edits.between (0, KTGlobal::numNoteLengths - 1)] (KTSequencer& r) { r.setQuantization ((KTNoteLength) q, false); });

            if (edits.chance (0.03))
                bothRiffs ([shuffle = edits.real (0.0, 100.0)] (KTSequencer& r) { r.setShuffle (shuffle, false); });

            if (edits.chance (0.05))
            {
                KTStep step;
                step.initialized = edits.chance (0.8);
                step.pitch = edits.between (58, 62);
                step.duration = (uint8_t) edits.between (1, 100);
                step.density = (uint8_t) edits.between (1, 8);
                const auto index = (uint8_t) edits.between (0, jumping.getStepsCount() - 1);
                bothRiffs ([&] (KTSequencer& r) { r.setStep (index, step); });
            }

            const int n = random.chance (0.2) ? random.between (1, 16) : random.between (1, 4096);
            jumping.setBlockSize (n);
            everySample.setBlockSize (n);

            head.set (t.position, t.bpm, t.playing);
            const int s = juce::jlimit (0, n, harness.playhead.fillFromHost (&head, n, t.sampleRate));
            const juce::AudioSourceChannelInfo info (&audio, s, n - s);

            a.clear();
            b.clear();
            jumping.getNextAudioBlock (info, a);
            zotune::test::playEverySample (everySample, info, b);

            std::ostringstream where;
            where << "seed " << seed << ", block " << blockIndex << " (" << n << " samples from " << t.position
                  << ", " << t.bpm << " BPM at " << t.sampleRate << " Hz): ";

            if (describe (a) != describe (b))
                return where.str() + "events\n  jumping:     " + describe (a) + "\n  every sample: " + describe (b);

            if (jumping.getCurrentStep() != everySample.getCurrentStep()
                || jumping.getDisplayStep() != everySample.getDisplayStep()
                || jumping.isNoteSounding() != everySample.isNoteSounding()
                || jumping.getLoopCount() != everySample.getLoopCount()
                || jumping.getSteps() != everySample.getSteps())
                return where.str() + "state";

            if (t.playing)
                t.position += n;
        }

        return {};
    }
}

TEST (RiffClock, PlaysExactlyWhatAClockVisitingEverySamplePlays)
{
    int failures = 0;

    const auto firstSeed = (unsigned) juce::jmax (1, zotune::test::envValue ("ZOTUNE_CLOCK_FIRST_SEED", 1));
    const auto numCases = (unsigned) juce::jmax (1, zotune::test::envValue ("ZOTUNE_CLOCK_CASES", 1000));

    for (unsigned seed = firstSeed; seed < firstSeed + numCases && failures < 5; ++seed)
    {
        const auto difference = playCase (seed);

        if (! difference.empty())
        {
            ++failures;
            ADD_FAILURE() << difference;
        }
    }

    zotune::test::drainMessages();
}
