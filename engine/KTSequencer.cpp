/*
 * Edits, plays, saves and copies one riff: its steps, its settings and the dice and scale that go
 * with them. An edit forces its input into range, takes the riff's recursive lock, changes the
 * state and posts a notice; deliverNotice turns that notice into listener calls later, mostly with
 * the values the riff holds by then. Playback runs the clock under the same lock, so an edit falls
 * between two blocks. Where the dice's lock is needed as well, it is taken after the riff's, and
 * keeping that order avoids a deadlock. Saving, loading and copying pass through a KTSavedRiff,
 * whose values are put back with the ordinary setters in an order that matters.
 */
#include "KTSequencer.h"
#include "KTMidiManager.h"
#include "KTRiffGenerator.h"
#include "KTXml.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Bounds the setters for one step's duration, volume and density by the array, not by
    // stepsCount, so they also reach steps that are not in use at the moment.
    constexpr int lastStepIndex = KTGlobal::maxSteps - 1;

    /** The three for-all values of a load travel in one notice. */
    juce::int64 packValuesForAll (uint8_t pitch, uint8_t volume, uint8_t duration) noexcept
    {
        // One byte each, pitch lowest, then volume, then duration. Pitch 60, volume 80 and
        // duration 100 give 60 + 80 * 256 + 100 * 65536 = 6574140. deliverNotice takes the bytes
        // apart in the same order, so the two must change together.
        return (juce::int64) pitch | ((juce::int64) volume << 8) | ((juce::int64) duration << 16);
    }

    /** A step as the rest of the riff expects it, whoever built it: a note's pitch inside
        the MIDI range and the other values inside what playback can use (a density of 0
        would divide a step into no notes). A step without a note keeps its stored pitch,
        which may lie outside 0..127 after a transposition removed the note. */
    KTStep sanitized (KTStep s) noexcept
    {
        if (s.initialized)
            s.pitch = juce::jlimit (0, 127, (int) s.pitch);

        s.duration = (uint8_t) juce::jlimit (KTDice::durationMin, KTDice::durationMax, (int) s.duration);
        s.volume   = (uint8_t) juce::jlimit (KTDice::volumeMin, KTDice::volumeMax, (int) s.volume);
        s.density  = (uint8_t) juce::jlimit (KTDice::densityMin, KTDice::densityMax, (int) s.density);
        return s;
    }
}

//==============================================================================
KTSequencer::KTSequencer (KTPlayhead& playheadToUse, KTMidiManager* midiManagerToUse, uint8_t index)
    : playhead (playheadToUse),
      midiManager (midiManagerToUse),
      riffIndex (index),
      dice (steps.data(), &scale)
{
    scale.setType ((uint16_t) KTGlobal::defaultScaleId, false);
}

KTSequencer::~KTSequencer() = default;

//==============================================================================
void KTSequencer::postPatternUpdated()
{
    post (patternNotice);
}

void KTSequencer::postStepChanged (uint8_t index)
{
    // The kinds from firstStepNotice upwards stand for one step each: step 3 posts firstStepNotice
    // + 3, and deliverNotice subtracts the base again.
    post ((Notice) (firstStepNotice + index));
}

// The settings a listener call may need, copied in one go so that the lock is free again before a
// listener runs.
struct KTSequencer::NoticeValues
{
    bool active;
    KTMode mode;
    uint8_t stepsCount;
    KTSequencerRange range;
    KTNoteLength quantization;
    double shuffle;
    KTMotion motion;
    bool sustain, tie, infinity;
    uint8_t infinityTimes, octaveState;
    uint8_t pitchForAll, durationForAll, volumeForAll;
};

KTSequencer::NoticeValues KTSequencer::readNoticeValues() const
{
    // MIDI commands and state loads write these on other threads: a listener gets them
    // as one consistent set, never a range whose start lies above its end.
    const juce::ScopedLock sl (lock);
    // The values are matched to the fields by position alone. Neighbours of the same type, such as
    // sustain, tie and infinity, would swap without a compiler error if either order changed.
    return { active, mode, stepsCount, range, quantization, shuffle, motion, sustain, tie, infinity,
             infinityTimes, octaveState, pitchForAll, durationForAll, volumeForAll };
}

// Most kinds say only what changed, and the listener gets the value held at delivery, which may be
// newer than the one that caused the post. The notices for pitch, duration and volume of all steps
// carry their value with them instead.
void KTSequencer::deliverNotice (int kind, juce::int64 value)
{
    const auto call = [this] (auto&& callback) { listeners.call (callback); };

    // Step kinds are a range of numbers rather than enumerators of their own, so they are sorted
    // out before the switch, and without taking the riff lock for a snapshot.
    if (kind >= firstStepNotice)
    {
        const auto step = (uint8_t) (kind - firstStepNotice);
        call ([step] (Listener& l) { l.stepChanged (step); });
        return;
    }

    const auto now = readNoticeValues();
    // Keeps the lowest byte. It has a meaning only for the three kinds posted with a single value.
    const auto given = (uint8_t) value;

    switch ((Notice) kind)
    {
        case activeNotice:          call ([&] (Listener& l) { l.activeStateChanged (now.active); }); break;
        case modeNotice:            call ([&] (Listener& l) { l.modeChanged (riffIndex, now.mode); }); break;
        case patternNotice:         call ([] (Listener& l) { l.patternUpdated(); }); break;
        case stepsCountNotice:      call ([&] (Listener& l) { l.stepsCountChanged (now.stepsCount); }); break;
        case rangeNotice:           call ([&] (Listener& l) { l.rangeChanged (now.range); }); break;
        case quantizationNotice:    call ([&] (Listener& l) { l.quantizationChanged (now.quantization); }); break;
        case shuffleNotice:         call ([&] (Listener& l) { l.shuffleChanged (now.shuffle); }); break;
        case motionNotice:          call ([&] (Listener& l) { l.motionChanged (now.motion); }); break;
        case sustainNotice:         call ([&] (Listener& l) { l.sustainChanged (now.sustain); }); break;
        case tieNotice:             call ([&] (Listener& l) { l.tieChanged (now.tie); }); break;
        case infinityNotice:        call ([&] (Listener& l) { l.infinityChanged (now.infinity); }); break;
        case infinityTimesNotice:   call ([&] (Listener& l) { l.infinityTimesChanged (now.infinityTimes); }); break;
        case octaveStateNotice:     call ([&] (Listener& l) { l.octaveStateChanged (now.octaveState); }); break;
        case pitchNotice:           call ([given] (Listener& l) { l.pitchChanged (given); }); break;
        case durationNotice:        call ([given] (Listener& l) { l.durationChanged (given); }); break;
        case volumeNotice:          call ([given] (Listener& l) { l.volumeChanged (given); }); break;

        case loadedValuesNotice:
        {
            // Each cast keeps the lowest byte after the shift: 6574140 comes apart into 60, 80 and
            // 100.
            const auto p = (uint8_t) value, v = (uint8_t) (value >> 8), d = (uint8_t) (value >> 16);
            call ([p] (Listener& l) { l.pitchChanged (p); });
            call ([v] (Listener& l) { l.volumeChanged (v); });
            call ([d] (Listener& l) { l.durationChanged (d); });
            break;
        }

        // A copy posts this single kind for the pattern and the three for-all values, which come
        // from the snapshot and so belong together.
        case copiedNotice:
            call ([] (Listener& l) { l.patternUpdated(); });
            call ([&] (Listener& l) { l.pitchChanged (now.pitchForAll); });
            call ([&] (Listener& l) { l.volumeChanged (now.volumeForAll); });
            call ([&] (Listener& l) { l.durationChanged (now.durationForAll); });
            break;

        case firstStepNotice:
        case numNotices:
        default:
            break;
    }
}

//==============================================================================
void KTSequencer::erase()
{
    const juce::ScopedLock sl (lock);

    // Covers the whole array, also steps outside the range or past stepsCount, and puts their lock
    // flags and other values back to the defaults.
    steps.fill (KTStep());

    // A sounding note ends at the next processed sample, nor may the erased note come
    // back through its density repeats, also when it was already cut short (keyboard
    // key released, output channel changed).
    clock.endSoundingNote();
    postPatternUpdated();
}

void KTSequencer::reverse()
{
    const juce::ScopedLock sl (lock);

    // The two indices walk towards each other: a range of 2..5 swaps 2 with 5 and 3 with 4, and an
    // odd count leaves the middle step in place. Whole steps move, with their locks and density.
    for (int lo = range.start, hi = range.end; lo < hi; ++lo, --hi)
        std::swap (steps[(size_t) lo], steps[(size_t) hi]);

    postPatternUpdated();
}

void KTSequencer::fitToScale()
{
    const juce::ScopedLock sl (lock);

    for (int i = range.start; i <= range.end; ++i)
    {
        auto& s = steps[(size_t) i];

        // The search tries upwards first, so a note midway between two scale pitches goes up: 61
        // becomes 62 when 60 and 62 are in the scale and 61 is not.
        if (s.initialized)
            s.pitch = scale.nearestPitch (s.pitch);
    }

    postPatternUpdated();
}

void KTSequencer::transpose (int semitones)
{
    if (semitones == 0)
        return;

    // Any move beyond the MIDI range removes every note; keep the stored pitch in reach.
    semitones = juce::jlimit (-128, 128, semitones);

    const juce::ScopedLock sl (lock);

    for (int i = range.start; i <= range.end; ++i)
    {
        auto& s = steps[(size_t) i];

        if (! s.initialized)
            continue;

        // A pitch of 120 moved by 12 is stored as 132 and the note is switched off. Moving back by
        // -12 does not revive it, since steps without a note are skipped above.
        s.pitch += semitones;

        if (s.pitch < 0 || s.pitch > 127)
            s.initialized = false;
    }

    postPatternUpdated();
}

void KTSequencer::shift (int dir)
{
    const juce::ScopedLock sl (lock);

    auto first = steps.begin() + range.start;
    auto last  = steps.begin() + range.end + 1;

    // With steps A B C D in the range, a positive dir gives D A B C; zero or a negative one gives
    // B C D A. A range of one step stays as it is.
    if (dir > 0)
        std::rotate (first, last - 1, last);
    else
        std::rotate (first, first + 1, last);

    postPatternUpdated();
}

void KTSequencer::setStep (uint8_t index, const KTStep& step)
{
    const auto newStep = sanitized (step);
    const juce::ScopedLock sl (lock);

    // Checked under the lock because stepsCount can change on another thread. As stepsCount never
    // exceeds maxSteps, this also keeps the index inside the array. The comparison uses the
    // limited values, so a request that ends up equal to the stored step posts nothing.
    if (index >= stepsCount || steps[index] == newStep)
        return;

    steps[index] = newStep;
    postStepChanged (index);
}

// Replaces all stored steps, including those past stepsCount, which come into view when the count
// is raised. The range and the for-all values stay as they are.
void KTSequencer::setAllSteps (const std::array<KTStep, KTGlobal::maxSteps>& newSteps)
{
    const juce::ScopedLock sl (lock);

    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = sanitized (newSteps[i]);

    postPatternUpdated();
}

// Only stores the three values: no step changes and no notice goes out. A load relies on this,
// since its steps bring their own values, and it posts the notice itself at the end.
void KTSequencer::setValuesForAll (uint8_t pitch, uint8_t duration, uint8_t volume)
{
    const juce::ScopedLock sl (lock);

    pitchForAll    = (uint8_t) juce::jlimit (0, 127, (int) pitch);
    durationForAll = (uint8_t) juce::jlimit (KTDice::durationMin, KTDice::durationMax, (int) duration);
    volumeForAll   = (uint8_t) juce::jlimit (KTDice::volumeMin, KTDice::volumeMax, (int) volume);
}

void KTSequencer::setPitchForAllSteps (uint8_t pitch, bool notify)
{
    pitch = (uint8_t) juce::jlimit (0, 127, (int) pitch);

    const juce::ScopedLock sl (lock);

    pitchForAll = pitch;

    for (auto& s : steps)
    {
        // This call puts a note on every step. An empty one starts from the defaults, losing its
        // stored duration, volume, density and locks, while a step that already has a note keeps
        // them and changes only its pitch.
        if (! s.initialized)
        {
            s = KTStep();
            s.initialized = true;
        }

        s.pitch = pitch;
    }

    postPatternUpdated();

    if (notify)
        post (pitchNotice, pitch);
}

void KTSequencer::setDurationForAllSteps (uint8_t percent, bool notify)
{
    percent = (uint8_t) juce::jlimit (KTDice::durationMin, KTDice::durationMax, (int) percent);

    const juce::ScopedLock sl (lock);

    durationForAll = percent;

    // Empty steps take the value too but stay empty; unlike the pitch setter, this one switches no
    // note on.
    for (auto& s : steps)
        s.duration = percent;

    postPatternUpdated();

    if (notify)
        post (durationNotice, percent);
}

void KTSequencer::setVolumeForAllSteps (uint8_t percent, bool notify)
{
    percent = (uint8_t) juce::jlimit (KTDice::volumeMin, KTDice::volumeMax, (int) percent);

    const juce::ScopedLock sl (lock);

    volumeForAll = percent;

    for (auto& s : steps)
        s.volume = percent;

    postPatternUpdated();

    if (notify)
        post (volumeNotice, percent);
}

void KTSequencer::setDurationForOneStep (uint8_t step, uint8_t percent)
{
    // A uint8_t can reach 255, so the index is checked before it is used on the array. Unlike
    // setStep, a step past stepsCount is accepted, and the notice goes out even if the value stays
    // the same.
    if (step > lastStepIndex)
        return;

    const juce::ScopedLock sl (lock);

    steps[step].duration = (uint8_t) juce::jlimit (KTDice::durationMin, KTDice::durationMax, (int) percent);
    postStepChanged (step);
}

void KTSequencer::setVolumeForOneStep (uint8_t step, uint8_t percent)
{
    if (step > lastStepIndex)
        return;

    const juce::ScopedLock sl (lock);

    steps[step].volume = (uint8_t) juce::jlimit (KTDice::volumeMin, KTDice::volumeMax, (int) percent);
    postStepChanged (step);
}

void KTSequencer::setDensityForOneStep (uint8_t step, uint8_t density)
{
    if (step > lastStepIndex)
        return;

    const juce::ScopedLock sl (lock);

    steps[step].density = (uint8_t) juce::jlimit (KTDice::densityMin, KTDice::densityMax, (int) density);
    postStepChanged (step);
}

void KTSequencer::resetAllDensitySteps()
{
    const juce::ScopedLock sl (lock);

    for (auto& s : steps)
        s.density = 1;

    dice.setDensitySteps (0);
    postPatternUpdated();
}

void KTSequencer::resetLocks()
{
    const juce::ScopedLock sl (lock);

    // Clears the flags on the whole array, not just inside the range; the values they protected
    // stay.
    for (auto& s : steps)
        s.lockPitch = s.lockDuration = s.lockVolume = s.lockDensity = false;

    postPatternUpdated();
}

//==============================================================================
void KTSequencer::setStepsCount (uint8_t count)
{
    count = (uint8_t) juce::jlimit (1, KTGlobal::maxSteps, (int) count);

    const juce::ScopedLock sl (lock);

    if (count == stepsCount)
        return;

    stepsCount = count;
    post (stepsCountNotice);

    // stepsCount is already the new count here, because setRange limits against it. Going down to
    // 8 steps turns a range of 2..15 into 2..7 and one of 10..15 into 7..7. Raising the count does
    // not widen the range, and steps past the count keep their contents.
    if (range.end >= count)
    {
        const auto lastStep = (uint8_t) (count - 1);
        setRange ({ std::min (range.start, lastStep), lastStep });
    }

    // The riff lock is already held, so this follows the order riff first, dice second. Taking
    // them the other way round elsewhere could leave two threads waiting for each other.
    const juce::ScopedLock diceLock (dice.getLock());   // read and clipped in one step

    if (dice.getActiveNotes() > count)
        dice.setActiveNotes (count);
}

void KTSequencer::postRangeChanged()
{
    post (rangeNotice);
}

// When the playhead stands on an edge in ping-pong and that edge moves outwards, playback heads
// for the newly opened steps. This has to run before the range is written, since it compares the
// new range with the old one. The two flags say which edge the caller may have moved.
void KTSequencer::applyPingPongEdgeFix (const KTSequencerRange& newRange, bool testStart, bool testEnd)
{
    if (motion != motionPingPong || clock.getDirection() != 0)
        return;

    const int currentStep = clock.getCurrentStep();

    // With a range of 4..8, the playhead on 4 and a new start of 2, the clock gets the backwards
    // pair, the one setMotion uses, and runs down towards 2.
    if (testStart && currentStep == (int) range.start && newRange.start < range.start)
    {
        clock.setDirection (-1, 1);
        // A range of one step has the playhead on both edges. If it grows at both ends, the start
        // wins and the end is not tested.
        return;
    }

    if (testEnd && currentStep == (int) range.end && newRange.end > range.end)
    {
        clock.setDirection (1, 0);
    }
}

void KTSequencer::setRange (const KTSequencerRange& requested)
{
    const juce::ScopedLock sl (lock);

    // Whoever asks (a file, a MIDI command), the range stays inside the steps in use.
    KTSequencerRange newRange;
    // The end is limited first and the start then against it, so start <= end < stepsCount holds
    // for any request. With 8 steps, 10..12 becomes 7..7, and a reversed request of 6..3 becomes
    // 3..3.
    newRange.end = std::min (requested.end, (uint8_t) (stepsCount - 1));
    newRange.start = std::min (requested.start, newRange.end);

    if (newRange == range)
        return;

    applyPingPongEdgeFix (newRange, true, true);
    range = newRange;
    postRangeChanged();
}

void KTSequencer::setRangeStart (uint8_t start)
{
    const juce::ScopedLock sl (lock);

    // A start beyond the end is refused rather than limited. No test against stepsCount is needed,
    // as the range's end is already below it.
    if (start == range.start || start > range.end)
        return;

    applyPingPongEdgeFix ({ start, range.end }, true, false);
    range.start = start;
    postRangeChanged();
}

void KTSequencer::setRangeEnd (uint8_t end)
{
    const juce::ScopedLock sl (lock);

    end = std::min (end, (uint8_t) (stepsCount - 1));

    // The end was cut to the last step above; if it still lies before the start, the request is
    // dropped and the old range stays.
    if (end == range.end || end < range.start)
        return;

    applyPingPongEdgeFix ({ range.start, end }, false, true);
    range.end = end;
    postRangeChanged();
}

//==============================================================================
void KTSequencer::setInfinity (bool on, bool notify)
{
    const juce::ScopedLock sl (lock);

    if (on == infinity)
        return;

    infinity = on;

    // Loops counted during an earlier run do not count towards the next re-roll.
    if (on)
        loopCount = 0;

    if (notify)
        post (infinityNotice);
}

void KTSequencer::setInfinityTimes (uint8_t loops)
{
    // Zero loops per re-roll has no meaning; playback counts loops against it.
    loops = std::max (loops, (uint8_t) 1);

    const juce::ScopedLock sl (lock);

    if (loops == infinityTimes)
        return;

    infinityTimes = loops;
    post (infinityTimesNotice);
}

void KTSequencer::setQuantization (KTNoteLength length, bool notify)
{
    // The limit is applied to the number behind the enum, as a value cast from a number may match
    // no enumerator.
    length = (KTNoteLength) juce::jlimit (0, KTGlobal::numNoteLengths - 1, (int) length);

    const juce::ScopedLock sl (lock);

    if (length == quantization)
        return;

    quantization = length;

    if (notify)
        post (quantizationNotice);
}

void KTSequencer::setShuffle (double percent, bool notify)
{
    // NaN would pass through jlimit unchanged, and since it compares unequal even to itself, the
    // test for no change below could never stop it.
    if (std::isnan (percent))
        return;

    percent = juce::jlimit (0.0, 100.0, percent);

    const juce::ScopedLock sl (lock);

    if (percent == shuffle)
        return;

    shuffle = percent;
    // Maps 0..100 percent onto 0.5..0.75: no shuffle gives 0.5, 50 percent gives 0.625 and 100
    // percent gives 0.75. swing must be set along with shuffle, or the stored percentage and the
    // derived value drift apart.
    swing = 0.5 + percent * 0.25 / 100.0;

    if (notify)
        post (shuffleNotice);
}

void KTSequencer::setMotion (KTMotion newMotion)
{
    newMotion = (KTMotion) juce::jlimit (0, 2, (int) newMotion);

    const juce::ScopedLock sl (lock);

    if (newMotion == motion)
        return;

    motion = newMotion;

    // Forward and backwards set the direction at once. Ping-pong does so only when the transport
    // is stopped, where it starts forwards; chosen during playback after backwards, it goes on
    // downwards first.
    if (motion == motionBackwards)
    {
        clock.setDirection (-1, 1);
    }
    else if (motion == motionForward || ! playhead.playing.load())
    {
        // Ping-pong while the transport runs keeps its leg, so playback turns smoothly.
        clock.setDirection (1, 0);
    }

    post (motionNotice);
}

void KTSequencer::setSustain (bool on)
{
    const juce::ScopedLock sl (lock);

    if (on == sustain)
        return;

    sustain = on;

    if (on)
        clock.holdSoundingNote();   // the next step start decides when the note ends

    post (sustainNotice);
}

void KTSequencer::setTie (bool on)
{
    const juce::ScopedLock sl (lock);

    if (on == tie)
        return;

    tie = on;
    post (tieNotice);
}

void KTSequencer::setOctaveState (uint8_t state, bool moveNotes)
{
    state = (uint8_t) std::min ((int) state, KTGlobal::numOctaveStates - 1);

    const juce::ScopedLock sl (lock);

    if (state == octaveState)
        return;

    if (moveNotes)
    {
        // Each state is one octave: from state 2 to 3 the notes move by 12, from 2 to 0 by -24.
        const int d = ((int) state - (int) octaveState) * 12;

        // Moves only the steps inside the range and posts the pattern notice itself. Notes pushed
        // out of 0..127 are switched off and do not return when the state is set back.
        transpose (d);

        // The dice's pitch range moves with the notes and keeps its span inside 0..127.
        const juce::ScopedLock diceLock (dice.getLock());
        const auto r = dice.getPitch();
        const int span = r.getEnd() - r.getStart();
        // At either end of 0..127 the span is kept and the move cut short. For a range of 40..110
        // moved by 24, the span is 70, the start becomes min(64, 57) = 57 and the end 127. For
        // 10..50 moved by -24, the start becomes 0 and the end the span, 40.
        const int newStart = std::max (0, std::min (r.getStart() + d, 127 - span));
        const int newEnd = std::max ({ newStart, span, std::min (r.getEnd() + d, 127) });
        dice.setPitch ({ newStart, newEnd });
    }

    octaveState = state;
    post (octaveStateNotice);
}

void KTSequencer::setKey (uint8_t newKey)
{
    newKey = (uint8_t) (newKey % 12);

    const juce::ScopedLock sl (lock);

    const int oldKey = scale.getKey();

    if (newKey == oldKey)
        return;

    // Has to come before the loop, because nearestPitch judges each pitch against the scale's
    // current key.
    scale.setKey (newKey);

    // The plain difference, with no wrap to the shorter way: from key 0 to 11 the notes go up 11
    // semitones, not down one.
    const int move = (int) newKey - oldKey;
    const int firstDirection = move > 0 ? 1 : -1;

    for (int i = range.start; i <= range.end; ++i)
    {
        auto& s = steps[(size_t) i];

        // A note that was in the scale lands on the same degree of the new key, so the search
        // accepts it at once: going from key 0 to 2, 60 becomes 62. Notes off the scale, or
        // stopped at 0 or 127, go to the nearest scale pitch, trying the direction of the move
        // first.
        if (s.initialized)
            s.pitch = scale.nearestPitch (juce::jlimit (0, 127, (int) s.pitch + move), firstDirection);
    }

    postPatternUpdated();
}

void KTSequencer::setActive (bool on)
{
    const juce::ScopedLock sl (lock);

    if (on == active)
        return;

    active = on;
    post (activeNotice);
}

void KTSequencer::setMode (KTMode newMode)
{
    newMode = (KTMode) juce::jlimit (0, 3, (int) newMode);

    const juce::ScopedLock sl (lock);

    if (newMode == mode)
        return;

    mode = newMode;
    post (modeNotice);
}

void KTSequencer::setSelected (bool on)
{
    // The flag is atomic, so it can be read without the lock. Writing it under the lock keeps it
    // from changing in the middle of a block. No notice is posted.
    const juce::ScopedLock sl (lock);
    selected.store (on, std::memory_order_relaxed);
}

//==============================================================================
void KTSequencer::copyFromOther (const KTSequencer* other)
{
    // The other riff's locks are released before this riff's lock is taken, so two riffs copying
    // from each other cannot block one another here. The mode, the active state and the dice's
    // root note settings stay this riff's own.
    if (other == nullptr || other == this)
        return;

    // Read under the other riff's lock and its dice's; only part of it is taken over.
    const auto c = other->captureSaved();

    {
        const juce::ScopedLock sl (lock);

        for (size_t i = 0; i < steps.size(); ++i)
            steps[i] = sanitized (c.steps[i]);

        pitchForAll = c.pitchForAll;
        durationForAll = c.durationForAll;
        volumeForAll = c.volumeForAll;

        dice.setLockPitch (c.lockPitch);
        dice.setLockDuration (c.lockDuration);
        dice.setLockVolume (c.lockVolume);
        dice.setLockDensity (c.lockDensity);
        dice.setPitch (c.pitch);
        dice.setDuration (c.duration);
        dice.setVolume (c.volume);
        dice.setDensity (c.density);
        dice.setActiveNotes (c.activeNotes);
        dice.setDensitySteps (c.densitySteps);

        scale.setType (c.scaleType, true);
        scale.setKey (c.key);   // the copied steps already sit in the source's key
    }

    // The count goes before the range, which setRange cuts to the steps in use: with 8 steps here
    // and a source range of 10..15 on 16 steps, the reverse order would leave 7..7.
    setStepsCount (c.stepsCount);
    setRange (c.range);
    setInfinity (c.infinity, true);
    setInfinityTimes (c.infinityTimes);
    setQuantization (c.quantization, true);
    setShuffle (c.shuffle, true);
    setMotion (c.motion);
    // The copied pitches already lie in the source's octave, so only the state is taken over;
    // passing true would move them again.
    setOctaveState (c.octaveState, false);
    setSustain (c.sustain);
    setTie (c.tie);

    const juce::ScopedLock sl (lock);

    post (copiedNotice);
}

//==============================================================================
void KTSequencer::randomizeAll()
{
    const juce::ScopedLock riffLock (lock);

    KTRiffGenerator (dice, scale, steps).roll (stepsCount);

    // The dice lock is released by now; the riff lock is held until the notice is out.
    postPatternUpdated();
}

//==============================================================================
void KTSequencer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& out)
{
    // Held for the whole block: edits from other threads wait until it is done, and in turn a long
    // hold elsewhere delays the audio.
    const juce::ScopedLock sl (lock);
    clock.playBlock (info, out);
}

juce::MidiMessage KTSequencer::getNoteOffForSoundingNote() const
{
    const juce::ScopedLock sl (lock);
    return clock.buildNoteOff();
}

//==============================================================================
// Saved form: the values are read and written as XML by KTSavedRiff.

void KTSequencer::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    // The values are copied under the locks; the elements are built after they are
    // released, so playback never waits for their allocations.
    const auto saved = std::make_unique<KTSavedRiff> (captureSaved());
    saved->writeToXml (*element);
}

// Takes everything at one moment, under the riff lock and then the dice's as well. All the
// has-flags are set, so applying the result replaces each part and leaves none of the target's own
// values in place.
KTSavedRiff KTSequencer::captureSaved() const
{
    KTSavedRiff r;
    const juce::ScopedLock sl (lock);

    r.mode = mode;
    r.pitchForAll = pitchForAll;
    r.durationForAll = durationForAll;
    r.volumeForAll = volumeForAll;
    r.stepsCount = stepsCount;
    r.hasRange = true;
    r.range = range;
    r.hasScale = true;
    r.key = scale.getKey();
    r.scaleType = scale.getType();
    r.hasSteps = true;
    r.steps = steps;
    r.quantization = quantization;
    r.shuffle = shuffle;
    r.motion = motion;
    r.tie = tie;
    r.sustain = sustain;
    r.infinity = infinity;
    r.infinityTimes = infinityTimes;
    r.octaveState = octaveState;
    r.hasActive = true;
    r.active = active;

    // MIDI commands change the dice on the audio thread under the dice lock alone.
    const juce::ScopedLock diceLock (dice.getLock());
    r.hasDice = true;
    r.lockPitch = dice.getLockPitch();
    r.lockDuration = dice.getLockDuration();
    r.lockVolume = dice.getLockVolume();
    r.lockDensity = dice.getLockDensity();
    r.pitch = dice.getPitch();
    r.duration = dice.getDuration();
    r.volume = dice.getVolume();
    r.density = dice.getDensity();
    r.activeNotes = dice.getActiveNotes();
    r.rootNotes = dice.getRootNotes();
    r.rootNotesOn = dice.getRootNotesOn();
    r.densitySteps = dice.getDensitySteps();
    return r;
}

//==============================================================================
void KTSequencer::loadFromXml (const juce::XmlElement* element)
{
    // Read before the riff lock is taken: the audio thread never waits for the parsing.
    if (element != nullptr)
        applySaved (KTSavedRiff::readFromXml (*element));
}

void KTSequencer::applySaved (const KTSavedRiff& r)
{
    // Held for the whole load, so playback never sees a half-loaded riff; the setters
    // below take the same (recursive) lock again.
    const juce::ScopedLock sl (lock);

    // A setter given its field's current value does nothing; those calls are skipped
    // here, where the lock they would take again is already held (the audio thread runs
    // this for fast presets).
    if (r.mode != mode)                 setMode (r.mode);

    setValuesForAll (r.pitchForAll, r.durationForAll, r.volumeForAll);

    // Comes before the range, which is limited by the count. Lowering the count may already cut
    // the riff's own range, and that cut range is what remains when the saved form has none.
    if (r.stepsCount != stepsCount)     setStepsCount (r.stepsCount);

    if (r.hasRange && r.range != range)
        setRange (r.range);

    if (r.hasScale)
    {
        // setKey moves the notes the riff holds now, so it must run before the saved steps are
        // stored, as those already sit in the saved key. In the other order, loading key 2 into a
        // riff in key 0 would turn a saved 62 into 64.
        setKey (r.key);
        scale.setType (r.scaleType, true);
    }

    if (r.hasSteps)
        setAllSteps (r.steps);

    if (r.hasDice)
    {
        dice.setLockPitch (r.lockPitch);
        dice.setLockDuration (r.lockDuration);
        dice.setLockVolume (r.lockVolume);
        dice.setLockDensity (r.lockDensity);
        dice.setPitch (r.pitch);
        dice.setDuration (r.duration);
        dice.setVolume (r.volume);
        dice.setDensity (r.density);
        dice.setActiveNotes (r.activeNotes);
        dice.setRootNotes (r.rootNotes);
        dice.setRootNotesOn (r.rootNotesOn);
        dice.setDensitySteps (r.densitySteps);
    }

    if (r.quantization != quantization)     setQuantization (r.quantization, true);
    if (r.shuffle != shuffle)               setShuffle (r.shuffle, true);
    if (r.motion != motion)                 setMotion (r.motion);
    if (r.tie != tie)                       setTie (r.tie);
    if (r.sustain != sustain)               setSustain (r.sustain);
    if (r.infinity != infinity)             setInfinity (r.infinity, true);
    if (r.infinityTimes != infinityTimes)   setInfinityTimes (r.infinityTimes);
    // The saved steps and the dice's pitch range already include the octave, so neither may be
    // moved again.
    if (r.octaveState != octaveState)       setOctaveState (r.octaveState, false);

    if (r.hasActive && r.active != active)
        setActive (r.active);

    // The for-all values were stored silently above; their boxes hear of them here, with
    // the values loaded.
    post (loadedValuesNotice, packValuesForAll (pitchForAll, volumeForAll, durationForAll));
}
