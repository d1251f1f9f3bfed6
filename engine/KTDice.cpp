/*
 * Stores the settings a riff is rolled from and tells listeners when one changes. The setters for
 * those settings go through changeField, which compares, stores and posts a notice under the dice
 * lock; ranges and counts are first forced inside their limits. A notice carries only its kind, so
 * deliverNotice looks the value up again and passes it to the matching callback. The remaining
 * functions choose the seed and draw bounded random numbers.
 */
#include "KTDice.h"
#include "KTScale.h"

namespace
{
    juce::Range<int> limited (const juce::Range<int>& r, int lowest, int highest) noexcept
    {
        // The start is settled first because it is the lower bound for the end. With limits 1 to
        // 8, 0..12 becomes 1..8 and 10..12 becomes 8..8.
        const int start = juce::jlimit (lowest, highest, r.getStart());
        const int end = juce::jlimit (start, highest, r.getEnd());
        return { start, end };
    }

    uint8_t limitedCount (uint8_t count) noexcept
    {
        // An unsigned count needs only the upper bound; the cast gives std::min two arguments of
        // one type.
        return (uint8_t) std::min ((int) count, KTGlobal::maxSteps);
    }
}

//==============================================================================
KTDice::KTDice (KTStep* stepsToUse, KTScale* scaleToUse)
    : random (juce::Time::currentTimeMillis()),
      steps (stepsToUse),
      scale (scaleToUse)
{
}

//==============================================================================
template <typename Value>
void KTDice::changeField (Value KTDice::* field, const Value& newValue, Notice notice)
{
    const juce::ScopedLock sl (lock);

    // Compares the limited value: with density at 1..8, asking for 0..12 changes nothing and posts
    // nothing.
    if (this->*field == newValue)
        return;

    // Stored before posting, so a delivery finds at least this value or a newer one.
    this->*field = newValue;
    notices.post (notice);
}

void KTDice::deliverNotice (int kind)
{
    // Read at delivery under the dice lock, which is only ever held briefly; the
    // listeners run after it is released.
    bool flag = false;
    // Just one of flag, range and count is filled, according to the kind; both switches must agree
    // on which.
    juce::Range<int> range;
    uint8_t count = 0;

    {
        const juce::ScopedLock sl (lock);

        switch ((Notice) kind)
        {
            case lockPitchNotice:       flag = lockPitch; break;
            case lockDurationNotice:    flag = lockDuration; break;
            case lockVolumeNotice:      flag = lockVolume; break;
            case lockDensityNotice:     flag = lockDensity; break;
            case rootNotesOnNotice:     flag = rootNotesOn; break;
            case pitchNotice:           range = pitch; break;
            case durationNotice:        range = duration; break;
            case volumeNotice:          range = volume; break;
            case densityNotice:         range = density; break;
            case activeNotesNotice:     count = activeNotes; break;
            case rootNotesNotice:       count = rootNotes; break;
            case densityStepsNotice:    count = densitySteps; break;
            case numNotices:
            // An unknown kind ends here, before any listener is called.
            default:                    return;
        }
    }

    // With the lock released, a listener can call a setter without nesting inside this read.
    listeners.call ([&] (Listener& l)
    {
        switch ((Notice) kind)
        {
            case lockPitchNotice:       l.lockPitchChanged (flag); break;
            case lockDurationNotice:    l.lockDurationChanged (flag); break;
            case lockVolumeNotice:      l.lockVolumeChanged (flag); break;
            case lockDensityNotice:     l.lockDensityChanged (flag); break;
            case pitchNotice:           l.pitchChanged (range); break;
            case durationNotice:        l.durationChanged (range); break;
            case volumeNotice:          l.volumeChanged (range); break;
            case densityNotice:         l.densityChanged (range); break;
            case activeNotesNotice:     l.activeNotesChanged (count); break;
            case rootNotesNotice:       l.rootNotesChanged (count); break;
            case rootNotesOnNotice:     l.rootNotesOnChanged (flag); break;
            case densityStepsNotice:    l.densityStepsChanged (count); break;
            case numNotices:
            default:                    break;
        }
    });
}

void KTDice::setLockPitch (bool on)        { changeField (&KTDice::lockPitch, on, lockPitchNotice); }
void KTDice::setLockDuration (bool on)     { changeField (&KTDice::lockDuration, on, lockDurationNotice); }
void KTDice::setLockVolume (bool on)       { changeField (&KTDice::lockVolume, on, lockVolumeNotice); }
void KTDice::setLockDensity (bool on)      { changeField (&KTDice::lockDensity, on, lockDensityNotice); }
void KTDice::setRootNotesOn (bool on)      { changeField (&KTDice::rootNotesOn, on, rootNotesOnNotice); }

void KTDice::setPitch (const juce::Range<int>& r)
{
    changeField (&KTDice::pitch, limited (r, pitchMin, pitchMax), pitchNotice);
}

void KTDice::setDuration (const juce::Range<int>& r)
{
    changeField (&KTDice::duration, limited (r, durationMin, durationMax), durationNotice);
}

void KTDice::setVolume (const juce::Range<int>& r)
{
    changeField (&KTDice::volume, limited (r, volumeMin, volumeMax), volumeNotice);
}

void KTDice::setDensity (const juce::Range<int>& r)
{
    changeField (&KTDice::density, limited (r, densityMin, densityMax), densityNotice);
}

void KTDice::setActiveNotes (uint8_t count)
{
    changeField (&KTDice::activeNotes, limitedCount (count), activeNotesNotice);
}

void KTDice::setDensitySteps (uint8_t count)
{
    changeField (&KTDice::densitySteps, limitedCount (count), densityStepsNotice);
}

void KTDice::setRootNotes (uint8_t count)
{
    // Counts are not checked against each other: 20 root notes are kept even with 16 active.
    changeField (&KTDice::rootNotes, limitedCount (count), rootNotesNotice);
}

//==============================================================================
void KTDice::setSeedSource (std::function<juce::int64()> source)
{
    const juce::ScopedLock sl (lock);
    seedSource = std::move (source);
}

int KTDice::draw (juce::Random& r, int k) noexcept
{
    // For k <= 0 nothing is taken from r, so its sequence does not advance.
    return k > 0 ? r.nextInt (k) : 0;
}

int KTDice::drawIn (juce::Random& r, int a, int b) noexcept
{
    // The + 1 makes b reachable: 60 and 72 give draw (13), 0 to 12, hence 60 to 72.
    return a + draw (r, b + 1 - a);
}

void KTDice::reseed (juce::Random& r)
{
    // Takes no lock itself; the caller must hold the dice lock, under which setSeedSource replaces
    // this function.
    if (seedSource)
        r.setSeed (seedSource());
    else
        r.setSeedRandomly();
}
