/*
 * Feeds made-up host reports to KTPlayhead::fillFromHost, one block at a time, and checks the
 * transport state and note lengths left in the playhead. A case table sends each report after one
 * good block at 100 BPM, so a value that was kept can be told from one that was newly written. Two
 * further tests check the length tables against tempo and sample rate, and the way back to normal
 * after a bad block. The order of calls matters, since what a bad report leaves behind comes from
 * the block before it.
 */
#include "FakePlayHead.h"
#include "KTPlayhead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zotune::test::FakePlayHead;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

namespace
{
    // Used as inputs only: NaN is unequal even to itself, so an expected column holding it could
    // not pass EXPECT_EQ.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    /** What the host reports for one block; unset optionals are left out. */
    struct HostReport
    {
        // False passes a null play head to fillFromHost. The rows of fillCases fill these members
        // by position, so their order here is part of the table.
        bool hasPlayHead = true;
        // False makes the play head answer with an empty Optional, which is a different case from
        // a position whose fields are unset.
        bool hasPosition = true;
        juce::Optional<double> bpm;
        // Wins over ppq when it is set and not 0. A time of 0 with a ppq of 1.5 gives position
        // 33075, which is 1.5 quarters of 22050 samples.
        juce::Optional<juce::int64> timeInSamples;
        juce::Optional<double> ppq;
        bool playing = true;
    };

    // One report with its block settings, then the state expected after it. Bad reports differ in
    // what they still change: without a usable tempo both bpm and tables are kept, with a bad
    // sample rate bpm is taken but the tables are kept, and with no usable time both are taken.
    // All of these end stopped at position 0.
    struct FillCase
    {
        const char* name;
        HostReport report;
        double sampleRate;
        int numSamples;

        bool playing;
        // Stays negative in a pre-roll. A ppq of -0.01 at 22050 samples per quarter is -220.5
        // samples and comes out as -221.
        juce::int64 position;
        // Samples of the block that lie before position 0, held between 0 and the block length:
        // -100 gives 100, -100000 in a block of 512 gives 512, and a block length of -5 gives 0.
        int startOffset;
        double bpm;          // 100 = the last good tempo was kept
        // Samples in four quarters, 240 / bpm * sampleRate: 120 BPM at 44100 Hz gives 88200.
        double wholeNote;    // 105840 = the tables of the last good tempo were kept
        // Fraction of a quarter note reached at the block's end: position 11025 plus 512 samples
        // at 48000 Hz is 11537 / 24000, about 0.48. It is 0 when stopped and when the block starts
        // at or before position 0.
        double phase;
    };

    // Every case follows a good block at 100 BPM and 44100 Hz (W = 105840).
    const FillCase fillCases[] =
    {
        { "good report at 0",        { true, true, 120.0, (juce::int64) 0, {}, true },     44100, 512,  true,  0,      0,   120, 88200, 0 },
        { "good report at 48000",    { true, true, 120.0, (juce::int64) 11025, {}, true }, 48000, 512,  true,  11025,  0,   120, 96000, std::fmod (11537.0 / 24000.0, 1.0) },
        { "phase of a running host", { true, true, 120.0, (juce::int64) 11025, {}, true }, 44100, 512,  true,  11025,  0,   120, 88200, std::fmod (11537.0 / 22050.0, 1.0) },
        { "stopped host has no phase", { true, true, 120.0, (juce::int64) 11025, {}, false }, 44100, 512, false, 11025, 0,  120, 88200, 0 },
        { "no play head",            { false, true, 120.0, (juce::int64) 0, {}, true },    44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "no position at all",      { true, false, 120.0, (juce::int64) 0, {}, true },    44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "tempo missing",           { true, true, {}, (juce::int64) 1000, {}, true },     44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "tempo zero",              { true, true, 0.0, (juce::int64) 1000, {}, true },    44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "tempo negative",          { true, true, -120.0, (juce::int64) 1000, {}, true }, 44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "tempo NaN",               { true, true, nan, (juce::int64) 1000, {}, true },    44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "tempo infinite",          { true, true, inf, (juce::int64) 1000, {}, true },    44100, 512,  false, 0,      0,   100, 105840, 0 },
        { "tempo far too fast",      { true, true, 1.0e12, (juce::int64) 1000, {}, true }, 44100, 512,  false, 0,      0,   1.0e12, 105840, 0 },
        { "sample rate zero",        { true, true, 120.0, (juce::int64) 1000, {}, true },  0,     512,  false, 0,      0,   120, 105840, 0 },
        { "sample rate NaN",         { true, true, 120.0, (juce::int64) 1000, {}, true },  nan,   512,  false, 0,      0,   120, 105840, 0 },
        { "time and ppq missing",    { true, true, 120.0, {}, {}, true },                  44100, 512,  false, 0,      0,   120, 88200, 0 },
        { "ppq only",                { true, true, 120.0, {}, 2.0, true },                 44100, 512,  true,  44100,  0,   120, 88200, std::fmod (44612.0 / 22050.0, 1.0) },
        { "time 0 falls back to ppq", { true, true, 120.0, (juce::int64) 0, 1.5, true },   44100, 512,  true,  33075,  0,   120, 88200, std::fmod (33587.0 / 22050.0, 1.0) },
        { "time and ppq both 0",     { true, true, 120.0, (juce::int64) 0, 0.0, true },    44100, 512,  true,  0,      0,   120, 88200, 0 },
        { "time wins over ppq",      { true, true, 120.0, (juce::int64) 700, 9.0, true },  44100, 512,  true,  700,    0,   120, 88200, std::fmod (1212.0 / 22050.0, 1.0) },
        { "pre-roll inside block",   { true, true, 120.0, (juce::int64) -100, {}, true },  44100, 512,  true,  -100,   100, 120, 88200, 0 },
        { "pre-roll one sample in",  { true, true, 120.0, (juce::int64) -511, {}, true },  44100, 512,  true,  -511,   511, 120, 88200, 0 },
        { "pre-roll a whole block",  { true, true, 120.0, (juce::int64) -512, {}, true },  44100, 512,  true,  -512,   512, 120, 88200, 0 },
        { "pre-roll far before",     { true, true, 120.0, (juce::int64) -100000, {}, true }, 44100, 512, true, -100000, 512, 120, 88200, 0 },
        { "negative ppq",            { true, true, 120.0, {}, -0.01, true },               44100, 512,  true,  -221,   221, 120, 88200, 0 },
        { "time beyond the clock",   { true, true, 120.0, std::numeric_limits<juce::int64>::max(), {}, true }, 44100, 512, false, 0, 0, 120, 88200, 0 },
        { "ppq beyond the clock",    { true, true, 120.0, {}, 1.0e300, true },             44100, 512,  false, 0,      0,   120, 88200, 0 },
        { "ppq NaN",                 { true, true, 120.0, {}, nan, true },                 44100, 512,  false, 0,      0,   120, 88200, 0 },
        { "negative block length",   { true, true, 120.0, (juce::int64) -100, {}, true },  44100, -5,   true,  -100,   0,   120, 88200, 0 },
    };

    juce::Optional<PositionInfo> toPositionInfo (const HostReport& r)
    {
        if (! r.hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (r.bpm);
        info.setTimeInSamples (r.timeInSamples);
        info.setPpqPosition (r.ppq);
        info.setIsPlaying (r.playing);
        return info;
    }
}

TEST (PlayheadFill, HostReportsGiveTheTransportOrAStoppedOne)
{
    for (const auto& c : fillCases)
    {
        SCOPED_TRACE (c.name);

        KTPlayhead playhead;
        FakePlayHead host;
        // Leaves position 1234 and a running transport behind, so a row that expects 0 and stopped
        // passes only if the second call wrote them.
        host.set (1234, 100.0, true);
        ASSERT_EQ (playhead.fillFromHost (&host, 512, 44100.0), 0);

        host.info = toPositionInfo (c.report);
        const int s = playhead.fillFromHost (c.report.hasPlayHead ? &host : nullptr, c.numSamples, c.sampleRate);

        EXPECT_EQ (s, c.startOffset);
        EXPECT_EQ (playhead.playing.load(), c.playing);
        EXPECT_EQ (playhead.position.load(), c.position);
        EXPECT_EQ (playhead.bpm.load(), c.bpm);
        EXPECT_EQ (playhead.wholeNote, c.wholeNote);
        // The phase comes out of a division and a remainder, so a few units in the last place are
        // allowed; the values above must match exactly.
        EXPECT_DOUBLE_EQ (playhead.phase.load(), c.phase);
    }
}

TEST (PlayheadFill, LengthTablesFollowTempoAndSampleRate)
{
    // Lengths in samples, written out by hand: 240 / 90 * 48000 is a whole note of 128000, a pair
    // is two sixteenths, and a tick is a 96th of the whole note.
    struct LengthCase { double bpm, sampleRate, wholeNote, sixteenth, sixteenthPair, tick; };

    const LengthCase cases[] =
    {
        { 120.0, 44100.0, 88200.0, 5512.5, 11025.0, 918.75 },
        { 120.0, 48000.0, 96000.0, 6000.0, 12000.0, 1000.0 },
        { 90.0,  48000.0, 128000.0, 8000.0, 16000.0, 128000.0 / 96.0 },
    };

    for (const auto& c : cases)
    {
        KTPlayhead playhead;
        FakePlayHead host;
        host.set (0, c.bpm);
        playhead.fillFromHost (&host, 256, c.sampleRate);

        EXPECT_EQ (playhead.wholeNote, c.wholeNote);
        EXPECT_EQ (playhead.noteLengths[noteLength1_16], c.sixteenth);
        EXPECT_EQ (playhead.pairLengths[noteLength1_16], c.sixteenthPair);
        EXPECT_EQ (playhead.tickLength, c.tick);

        // Stands in the order of the noteLengths indices. The loop reads one divisor per length,
        // so a new length needs its entry here at the matching place.
        const double divisors[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };

        for (int i = 0; i < KTGlobal::numNoteLengths; ++i)
        {
            EXPECT_EQ (playhead.noteLengths[(size_t) i], c.wholeNote / divisors[i]) << i;
            EXPECT_EQ (playhead.pairLengths[(size_t) i], 2.0 * playhead.noteLengths[(size_t) i]) << i;
        }
    }
}

TEST (PlayheadFill, ABadBlockKeepsTheTablesOfTheLastGoodTempo)
{
    KTPlayhead playhead;
    FakePlayHead host;
    host.set (0, 120.0);
    playhead.fillFromHost (&host, 512, 48000.0);

    // A tempo of 0 is unusable: the transport stops, but the lengths stay usable because those of
    // 120 BPM remain.
    host.set (0, 0.0);
    playhead.fillFromHost (&host, 512, 48000.0);
    EXPECT_FALSE (playhead.playing.load());
    EXPECT_EQ (playhead.bpm.load(), 120.0);
    EXPECT_EQ (playhead.pairLengths[noteLength1_16], 12000.0);

    // One good block is enough to run again, at the position the host reports.
    host.set (512, 120.0);
    EXPECT_EQ (playhead.fillFromHost (&host, 512, 48000.0), 0);
    EXPECT_TRUE (playhead.playing.load());
    EXPECT_EQ (playhead.position.load(), 512);
}
