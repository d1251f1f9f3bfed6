#include "KTSequencer.h"
#include "KTMidiManager.h"
#include "KTXml.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
    constexpr int lastStepIndex = KTGlobal::maxSteps - 1;

    /** The three for-all values of a load travel in one notice. */
    juce::int64 packValuesForAll (uint8_t pitch, uint8_t volume, uint8_t duration) noexcept
    {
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
    post ((Notice) (firstStepNotice + index));
}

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
    return { active, mode, stepsCount, range, quantization, shuffle, motion, sustain, tie, infinity,
             infinityTimes, octaveState, pitchForAll, durationForAll, volumeForAll };
}

void KTSequencer::deliverNotice (int kind, juce::int64 value)
{
    const auto call = [this] (auto&& callback) { listeners.call (callback); };

    if (kind >= firstStepNotice)
    {
        const auto step = (uint8_t) (kind - firstStepNotice);
        call ([step] (Listener& l) { l.stepChanged (step); });
        return;
    }

    const auto now = readNoticeValues();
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
            const auto p = (uint8_t) value, v = (uint8_t) (value >> 8), d = (uint8_t) (value >> 16);
            call ([p] (Listener& l) { l.pitchChanged (p); });
            call ([v] (Listener& l) { l.volumeChanged (v); });
            call ([d] (Listener& l) { l.durationChanged (d); });
            break;
        }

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

    if (index >= stepsCount || steps[index] == newStep)
        return;

    steps[index] = newStep;
    postStepChanged (index);
}

void KTSequencer::setAllSteps (const std::array<KTStep, KTGlobal::maxSteps>& newSteps)
{
    const juce::ScopedLock sl (lock);

    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = sanitized (newSteps[i]);

    postPatternUpdated();
}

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

    if (range.end >= count)
    {
        const auto lastStep = (uint8_t) (count - 1);
        setRange ({ std::min (range.start, lastStep), lastStep });
    }

    const juce::ScopedLock diceLock (dice.getLock());   // read and clipped in one step

    if (dice.getActiveNotes() > count)
        dice.setActiveNotes (count);
}

void KTSequencer::postRangeChanged()
{
    post (rangeNotice);
}

void KTSequencer::applyPingPongEdgeFix (const KTSequencerRange& newRange, bool testStart, bool testEnd)
{
    if (motion != motionPingPong || clock.getDirection() != 0)
        return;

    const int currentStep = clock.getCurrentStep();

    if (testStart && currentStep == (int) range.start && newRange.start < range.start)
    {
        clock.setDirection (-1, 1);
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
    if (std::isnan (percent))
        return;

    percent = juce::jlimit (0.0, 100.0, percent);

    const juce::ScopedLock sl (lock);

    if (percent == shuffle)
        return;

    shuffle = percent;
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
        const int d = ((int) state - (int) octaveState) * 12;

        transpose (d);

        // The dice's pitch range moves with the notes and keeps its span inside 0..127.
        const juce::ScopedLock diceLock (dice.getLock());
        const auto r = dice.getPitch();
        const int span = r.getEnd() - r.getStart();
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

    scale.setKey (newKey);

    const int move = (int) newKey - oldKey;
    const int firstDirection = move > 0 ? 1 : -1;

    for (int i = range.start; i <= range.end; ++i)
    {
        auto& s = steps[(size_t) i];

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
    const juce::ScopedLock sl (lock);
    selected.store (on, std::memory_order_relaxed);
}

//==============================================================================
namespace
{
    /** What copyFromOther takes over from another riff, read under that riff's lock. */
    struct RiffCopy
    {
        std::array<KTStep, KTGlobal::maxSteps> steps;
        uint8_t pitchForAll, durationForAll, volumeForAll;
        bool lockPitch, lockDuration, lockVolume, lockDensity;
        juce::Range<int> pitch, duration, volume, density;
        uint8_t activeNotes, densitySteps;
        uint16_t scaleType;
        uint8_t key;
        uint8_t stepsCount;
        KTSequencerRange range;
        bool infinity;
        uint8_t infinityTimes;
        KTNoteLength quantization;
        double shuffle;
        KTMotion motion;
        uint8_t octaveState;
        bool sustain, tie;
    };
}

void KTSequencer::copyFromOther (const KTSequencer* other)
{
    if (other == nullptr || other == this)
        return;

    RiffCopy c;

    {
        const juce::ScopedLock sl (other->lock);
        const juce::ScopedLock diceLock (other->dice.lock);
        const auto& d = other->dice;

        c.steps = other->steps;
        c.pitchForAll = other->pitchForAll;
        c.durationForAll = other->durationForAll;
        c.volumeForAll = other->volumeForAll;
        c.lockPitch = d.getLockPitch();
        c.lockDuration = d.getLockDuration();
        c.lockVolume = d.getLockVolume();
        c.lockDensity = d.getLockDensity();
        c.pitch = d.getPitch();
        c.duration = d.getDuration();
        c.volume = d.getVolume();
        c.density = d.getDensity();
        c.activeNotes = d.getActiveNotes();
        c.densitySteps = d.getDensitySteps();
        c.scaleType = other->scale.getType();
        c.key = other->scale.getKey();
        c.stepsCount = other->stepsCount;
        c.range = other->range;
        c.infinity = other->infinity;
        c.infinityTimes = other->infinityTimes;
        c.quantization = other->quantization;
        c.shuffle = other->shuffle;
        c.motion = other->motion;
        c.octaveState = other->octaveState;
        c.sustain = other->sustain;
        c.tie = other->tie;
    }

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

    setStepsCount (c.stepsCount);
    setRange (c.range);
    setInfinity (c.infinity, true);
    setInfinityTimes (c.infinityTimes);
    setQuantization (c.quantization, true);
    setShuffle (c.shuffle, true);
    setMotion (c.motion);
    setOctaveState (c.octaveState, false);
    setSustain (c.sustain);
    setTie (c.tie);

    const juce::ScopedLock sl (lock);

    post (copiedNotice);
}

//==============================================================================
// The generator.

void KTSequencer::randomizeAll()
{
    const juce::ScopedLock riffLock (lock);

    {
        const juce::ScopedLock diceLock (dice.lock);

        const int n = stepsCount;
        dice.reseed (dice.random);

        if (! dice.lockPitch)
            rollPitches (n);

        if (! dice.lockDuration)
            for (int i = 0; i < n; ++i)
                if (! steps[(size_t) i].lockDuration)
                    steps[(size_t) i].duration = (uint8_t) KTDice::drawIn (dice.random, dice.duration.getStart(), dice.duration.getEnd());

        if (! dice.lockVolume)
            for (int i = 0; i < n; ++i)
                if (! steps[(size_t) i].lockVolume)
                    steps[(size_t) i].volume = (uint8_t) KTDice::drawIn (dice.random, dice.volume.getStart(), dice.volume.getEnd());

        if (! dice.lockDensity)
            rollDensities (n);
    }

    postPatternUpdated();
}

void KTSequencer::rollPitches (int n)
{
    auto& random = dice.random;
    auto& work = dice.work;
    const int lo = dice.pitch.getStart();
    const int hi = dice.pitch.getEnd();

    // Fixed-size scratch: this runs on the audio thread too.
    std::array<bool, KTGlobal::maxSteps> needsPitch {};
    std::array<int, 128> roots {};
    int numRoots = 0;
    int keptActive = 0, keptActiveRoots = 0;

    for (int i = 0; i < n; ++i)
    {
        auto& s = work[(size_t) i];
        s = steps[(size_t) i];

        if (s.lockPitch)
        {
            if (s.initialized && s.active)
            {
                ++keptActive;

                if (scale.isRoot (s.pitch))
                    ++keptActiveRoots;
            }

            continue;
        }

        s.initialized = true;
        s.active = false;
        needsPitch[(size_t) i] = true;
    }

    for (int p = lo; p <= hi; ++p)
        if (scale.isRoot (p))
            roots[(size_t) numRoots++] = p;

    int toSwitchOn = (int) (int8_t) ((int) dice.activeNotes - keptActive);
    int rootCount = 0;

    if (dice.rootNotesOn)
    {
        rootCount = (int) dice.rootNotes - keptActiveRoots;
    }
    else
    {
        juce::Random rootRandom (0);
        dice.reseed (rootRandom);
        rootCount = KTDice::draw (rootRandom, toSwitchOn / 2);
    }

    for (int drawsLeft = 401; drawsLeft > 0 && toSwitchOn > 0; --drawsLeft)
    {
        const int i = KTDice::draw (random, n);
        auto& s = work[(size_t) i];

        if (s.lockPitch || s.active)
            continue;

        s.active = true;

        if (rootCount > 0 && numRoots > 0)
        {
            s.pitch = roots[(size_t) KTDice::draw (random, numRoots)];
            needsPitch[(size_t) i] = false;
            --rootCount;
        }

        --toSwitchOn;
    }

    // A drawn root is drawn again only when the range holds a scale pitch that is not
    // a root; otherwise (range 60..61 in C Major, a one-class scale) the root stays.
    const bool redrawRoots = scale.getNotes().size() > 1
                              && numRoots != hi - lo + 1
                              && hasNonRootScalePitch (lo, hi);

    for (int i = 0; i < n; ++i)
        if (needsPitch[(size_t) i])
            work[(size_t) i].pitch = drawScalePitch (lo, hi, redrawRoots);

    std::copy (work.begin(), work.begin() + n, steps.begin());
}

bool KTSequencer::hasNonRootScalePitch (int lo, int hi) const noexcept
{
    for (int p = lo; p <= hi; ++p)
        if (scale.contains (p) && ! scale.isRoot (p))
            return true;

    return false;
}

int KTSequencer::drawScalePitch (int lo, int hi, bool avoidRoots)
{
    auto& random = dice.random;

    // When no pitch of lo..hi is in the scale, the search gives back the draw itself:
    // the note keeps the unfitted pitch.
    auto drawFitted = [&] { return scale.nearestPitch (KTDice::drawIn (random, lo, hi), 1, lo, hi); };

    int p = drawFitted();

    if (! avoidRoots)
        return p;

    // Redraws succeed with a chance of at least one in 128; should they all fail, the
    // nearest non-root scale pitch is taken so that the roll always ends.
    for (int attempt = 0; attempt < 256 && scale.isRoot (p); ++attempt)
        p = drawFitted();

    if (! scale.isRoot (p))
        return p;

    for (int offset = 1; offset <= hi - lo; ++offset)
        for (int candidate : { p + offset, p - offset })
            if (candidate >= lo && candidate <= hi && scale.contains (candidate) && ! scale.isRoot (candidate))
                return candidate;

    return p;
}

void KTSequencer::rollDensities (int n)
{
    const int spread = dice.densitySteps;
    const int lowest = dice.density.getStart();
    const int highest = dice.density.getEnd();

    if (spread == 1)
        return;

    std::array<bool, KTGlobal::maxSteps> flagged {};

    if (spread >= 2)
    {
        for (int i = 0; i < std::min (spread, n); ++i)
            flagged[(size_t) i] = true;

        auto seed = (uint32_t) dice.random.nextInt() % 2147483647u;
        std::minstd_rand shuffler (seed == 0 ? 1u : seed);

        for (int k = 0; k < n - 1; ++k)
        {
            std::uniform_int_distribution<int> pick (0, n - 1 - k);
            std::swap (flagged[(size_t) k], flagged[(size_t) (k + pick (shuffler))]);
        }
    }

    for (int i = 0; i < n; ++i)
    {
        auto& s = steps[(size_t) i];

        if (s.lockDensity)
            continue;

        // A range with no room above its start gives its flagged steps start + 1, except
        // at the top (8..8), where they keep 8: a density above it would never be playable.
        const int value = flagged[(size_t) i] ? KTDice::drawIn (dice.random, lowest + 1, highest) : lowest;
        s.density = (uint8_t) std::min (value, KTDice::densityMax);
    }
}

//==============================================================================
void KTSequencer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& out)
{
    const juce::ScopedLock sl (lock);
    clock.playBlock (info, out);
}

juce::MidiMessage KTSequencer::getNoteOffForSoundingNote() const
{
    const juce::ScopedLock sl (lock);
    return clock.buildNoteOff();
}

//==============================================================================
// Saved form
//==============================================================================
// The XML form of one riff. Everything read here comes from outside (a host project, a
// presets file, an imported preset), so every value is forced into the range the model
// accepts before it reaches a setter.
//
// The reader runs on the audio thread too (fast-preset MIDI commands load a preset
// inside block processing), so it allocates nothing of its own: tags and attribute names
// are plain literals and the steps are built on the stack.

namespace
{
    constexpr int maxPitch = 127;
    constexpr int maxPercent = 100;
    constexpr int maxInfinityTimes = 32;

    void writeStep (juce::XmlElement& s, const KTStep& step)
    {
        s.setAttribute ("initialized", step.initialized ? 1 : 0);
        s.setAttribute ("active", step.active ? 1 : 0);
        s.setAttribute ("pitch", (int) step.pitch);
        s.setAttribute ("duration", (int) step.duration);
        s.setAttribute ("volume", (int) step.volume);
        s.setAttribute ("density", (int) step.density);
        s.setAttribute ("lock-pitch", step.lockPitch ? 1 : 0);
        s.setAttribute ("lock-duration", step.lockDuration ? 1 : 0);
        s.setAttribute ("lock-volume", step.lockVolume ? 1 : 0);
        s.setAttribute ("lock-density", step.lockDensity ? 1 : 0);
    }

    KTStep readStep (const juce::XmlElement& s)
    {
        KTStep step;
        step.initialized  = KTXml::getExactlyOne (s, "initialized");
        step.active       = KTXml::getExactlyOne (s, "active");
        step.pitch        = KTXml::getInt (s, "pitch", 60, 0, maxPitch);
        step.duration     = (uint8_t) KTXml::getInt (s, "duration", 100, KTDice::durationMin, KTDice::durationMax);
        step.volume       = (uint8_t) KTXml::getInt (s, "volume", 100, 0, maxPercent);
        step.density      = (uint8_t) KTXml::getInt (s, "density", 1, KTDice::densityMin, KTDice::densityMax);
        step.lockPitch    = KTXml::getBool (s, "lock-pitch", false);
        step.lockDuration = KTXml::getBool (s, "lock-duration", false);
        step.lockVolume   = KTXml::getBool (s, "lock-volume", false);
        step.lockDensity  = KTXml::getBool (s, "lock-density", false);
        return step;
    }

    /** A dice range: both ends inside lo..hi, the end raised to the start when smaller. */
    juce::Range<int> readRange (const juce::XmlElement& e, const char* startName, const char* endName,
                                int defaultStart, int defaultEnd, int lo, int hi)
    {
        const auto start = KTXml::getInt (e, startName, defaultStart, lo, hi);
        const auto end   = KTXml::getInt (e, endName, defaultEnd, lo, hi);
        return { start, juce::jmax (start, end) };
    }
}

//==============================================================================
void KTSequencer::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    // The values are copied under the locks; the elements are built after they are
    // released, so playback never waits for their allocations.
    const auto r = std::make_unique<SavedRiff> (captureSaved());
    element->setAttribute ("mode", (int) r->mode);
    element->setAttribute ("steps-count", (int) r->stepsCount);
    element->setAttribute ("quantization", (int) r->quantization);
    element->setAttribute ("shuffle", r->shuffle);
    element->setAttribute ("infinity", r->infinity ? 1 : 0);
    element->setAttribute ("infinity-times", (int) r->infinityTimes);
    element->setAttribute ("motion", (int) r->motion);
    element->setAttribute ("pitch", (int) r->pitchForAll);
    element->setAttribute ("duration", (int) r->durationForAll);
    element->setAttribute ("volume", (int) r->volumeForAll);
    element->setAttribute ("tie", r->tie ? 1 : 0);
    element->setAttribute ("sustain", r->sustain ? 1 : 0);
    element->setAttribute ("octave-state", (int) r->octaveState);
    element->setAttribute ("sequencer-Active", r->active ? 1 : 0);

    auto* rangeElement = element->createNewChildElement ("Range");
    rangeElement->setAttribute ("start", (int) r->range.start);
    rangeElement->setAttribute ("end", (int) r->range.end);

    // All 64 steps, whatever the steps count: a shorter riff keeps the notes beyond its
    // end, and they come back when it is lengthened again.
    auto* stepsElement = element->createNewChildElement ("Steps");

    for (const auto& step : r->steps)
        writeStep (*stepsElement->createNewChildElement ("S"), step);

    auto* diceElement = element->createNewChildElement ("Dice");
    diceElement->setAttribute ("lock-pitch", r->lockPitch ? 1 : 0);
    diceElement->setAttribute ("lock-duration", r->lockDuration ? 1 : 0);
    diceElement->setAttribute ("lock-volume", r->lockVolume ? 1 : 0);
    diceElement->setAttribute ("lock-density", r->lockDensity ? 1 : 0);
    diceElement->setAttribute ("pitch-start", r->pitch.getStart());
    diceElement->setAttribute ("pitch-end", r->pitch.getEnd());
    diceElement->setAttribute ("duration-start", r->duration.getStart());
    diceElement->setAttribute ("duration-end", r->duration.getEnd());
    diceElement->setAttribute ("volume-start", r->volume.getStart());
    diceElement->setAttribute ("volume-end", r->volume.getEnd());
    diceElement->setAttribute ("density-start", r->density.getStart());
    diceElement->setAttribute ("density-end", r->density.getEnd());
    diceElement->setAttribute ("active-notes", (int) r->activeNotes);
    diceElement->setAttribute ("root-notes", (int) r->rootNotes);
    diceElement->setAttribute ("root-notes-on", r->rootNotesOn ? 1 : 0);
    diceElement->setAttribute ("density-steps", (int) r->densitySteps);

    auto* scaleElement = element->createNewChildElement ("Scale");
    scaleElement->setAttribute ("key", (int) r->key);
    scaleElement->setAttribute ("type", (int) r->scaleType - 1);
}

KTSequencer::SavedRiff KTSequencer::captureSaved() const
{
    SavedRiff r;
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
    const juce::ScopedLock diceLock (dice.lock);
    r.hasDice = true;
    r.lockPitch = dice.lockPitch;
    r.lockDuration = dice.lockDuration;
    r.lockVolume = dice.lockVolume;
    r.lockDensity = dice.lockDensity;
    r.pitch = dice.pitch;
    r.duration = dice.duration;
    r.volume = dice.volume;
    r.density = dice.density;
    r.activeNotes = dice.activeNotes;
    r.rootNotes = dice.rootNotes;
    r.rootNotesOn = dice.rootNotesOn;
    r.densitySteps = dice.densitySteps;
    return r;
}

//==============================================================================
void KTSequencer::loadFromXml (const juce::XmlElement* element)
{
    // Read before the riff lock is taken: the audio thread never waits for the parsing.
    if (element != nullptr)
        applySaved (readSaved (*element));
}

KTSequencer::SavedRiff KTSequencer::readSaved (const juce::XmlElement& e)
{
    SavedRiff r;

    r.mode = (KTMode) KTXml::getInt (e, "mode", modePitch, modePitch, modeDensity);
    r.pitchForAll = (uint8_t) KTXml::getInt (e, "pitch", 60, 0, maxPitch);
    r.durationForAll = (uint8_t) KTXml::getInt (e, "duration", 100, KTDice::durationMin, KTDice::durationMax);
    r.volumeForAll = (uint8_t) KTXml::getInt (e, "volume", 80, 0, maxPercent);
    r.stepsCount = (uint8_t) KTXml::getInt (e, "steps-count", 16, 1, KTGlobal::maxSteps);
    const int count = r.stepsCount;

    if (auto* range = KTXml::findChild (&e, "Range"))
    {
        // A missing end means the riff's last step; both ends stay inside the steps count.
        const auto start = KTXml::getInt (*range, "start", 0, 0, count - 1);
        const auto end   = KTXml::getInt (*range, "end", count - 1, 0, count - 1);
        r.hasRange = true;
        r.range = { (uint8_t) start, (uint8_t) juce::jmax (start, end) };
    }

    if (auto* s = KTXml::findChild (&e, "Scale"))
    {
        r.hasScale = true;
        r.key = (uint8_t) KTXml::getInt (*s, "key", 0, 0, 11);

        // The file holds the id minus 1. An id that names no scale (-1 + 1 = 0 included)
        // falls back to the default scale inside setType.
        r.scaleType = (uint16_t) (KTXml::getInt (*s, "type", KTGlobal::defaultScaleId - 1, -1, 0xfffe) + 1);
    }

    if (auto* stepsElement = KTXml::findChild (&e, "Steps"))
    {
        if (stepsElement->getNumChildElements() == KTGlobal::maxSteps)
        {
            size_t i = 0;

            for (auto* s : stepsElement->getChildIterator())
                r.steps[i++] = readStep (*s);

            r.hasSteps = true;
        }
    }

    if (auto* d = KTXml::findChild (&e, "Dice"))
    {
        r.hasDice = true;
        r.lockPitch    = KTXml::getBool (*d, "lock-pitch", false);
        r.lockDuration = KTXml::getBool (*d, "lock-duration", false);
        r.lockVolume   = KTXml::getBool (*d, "lock-volume", false);
        r.lockDensity  = KTXml::getBool (*d, "lock-density", false);
        r.pitch    = readRange (*d, "pitch-start", "pitch-end", 60, 72, KTDice::pitchMin, KTDice::pitchMax);
        r.duration = readRange (*d, "duration-start", "duration-end", 50, 100, KTDice::durationMin, KTDice::durationMax);
        r.volume   = readRange (*d, "volume-start", "volume-end", 60, 100, KTDice::volumeMin, KTDice::volumeMax);
        r.density  = readRange (*d, "density-start", "density-end", 1, 8, KTDice::densityMin, KTDice::densityMax);

        // The active-notes count never exceeds the steps count, as the model keeps it. The
        // root-notes count and the density steps may exceed it (fewer steps leave them
        // as they were), so they are read within their own limits: a riff saved that way
        // comes back as it was. A missing root-notes count takes a new riff's value.
        r.activeNotes = (uint8_t) KTXml::getInt (*d, "active-notes", 16, 0, count);
        r.rootNotes = (uint8_t) KTXml::getInt (*d, "root-notes", 4, 0, KTGlobal::maxSteps);
        r.rootNotesOn = KTXml::getBool (*d, "root-notes-on", true);
        r.densitySteps = (uint8_t) KTXml::getInt (*d, "density-steps", 2, 0, KTGlobal::maxSteps);
    }

    r.quantization = (KTNoteLength) KTXml::getInt (e, "quantization", noteLength1_16, 0, KTGlobal::numNoteLengths - 1);
    r.shuffle = KTXml::getDouble (e, "shuffle", 0.0, 0.0, 100.0);
    r.motion = (KTMotion) KTXml::getInt (e, "motion", motionForward, motionForward, motionPingPong);
    r.tie = KTXml::getBool (e, "tie", false);
    r.sustain = KTXml::getBool (e, "sustain", false);
    r.infinity = KTXml::getBool (e, "infinity", false);
    r.infinityTimes = (uint8_t) KTXml::getInt (e, "infinity-times", 1, 0, maxInfinityTimes);
    r.octaveState = (uint8_t) KTXml::getInt (e, "octave-state", 2, 0, KTGlobal::numOctaveStates - 1);

    // A missing flag keeps the riff's own.
    r.hasActive = e.hasAttribute ("sequencer-Active");
    r.active = KTXml::getBool (e, "sequencer-Active", true);
    return r;
}

void KTSequencer::applySaved (const SavedRiff& r)
{
    // Held for the whole load, so playback never sees a half-loaded riff; the setters
    // below take the same (recursive) lock again.
    const juce::ScopedLock sl (lock);

    // A setter given its field's current value does nothing; those calls are skipped
    // here, where the lock they would take again is already held (the audio thread runs
    // this for fast presets).
    if (r.mode != mode)                 setMode (r.mode);

    setValuesForAll (r.pitchForAll, r.durationForAll, r.volumeForAll);

    if (r.stepsCount != stepsCount)     setStepsCount (r.stepsCount);

    if (r.hasRange && r.range != range)
        setRange (r.range);

    if (r.hasScale)
    {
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
    if (r.octaveState != octaveState)       setOctaveState (r.octaveState, false);

    if (r.hasActive && r.active != active)
        setActive (r.active);

    // The for-all values were stored silently above; their boxes hear of them here, with
    // the values loaded.
    post (loadedValuesNotice, packValuesForAll (pitchForAll, volumeForAll, durationForAll));
}
