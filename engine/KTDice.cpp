#include "KTDice.h"
#include "KTScale.h"

namespace
{
    juce::Range<int> limited (const juce::Range<int>& r, int lowest, int highest) noexcept
    {
        const int start = juce::jlimit (lowest, highest, r.getStart());
        const int end = juce::jlimit (start, highest, r.getEnd());
        return { start, end };
    }

    uint8_t limitedCount (uint8_t count) noexcept
    {
        return (uint8_t) std::min ((int) count, KTGlobal::maxSteps);
    }
}

//==============================================================================
KTDice::KTDice (KTStep* stepsToUse, KTScale* scaleToUse)
    : random (juce::Time::currentTimeMillis()),
      steps (stepsToUse),
      scale (scaleToUse)
{
    KTNotify::prime (this);
}

//==============================================================================
template <typename Value, typename Callback>
void KTDice::changeField (Value KTDice::* field, const Value& newValue, Callback callback)
{
    const juce::ScopedLock sl (lock);

    if (this->*field == newValue)
        return;

    this->*field = newValue;

    KTNotify::post (this, [field, callback] (KTDice& d)
    {
        // Read at delivery under the dice lock, which is only ever held briefly.
        Value current;

        {
            const juce::ScopedLock l (d.lock);
            current = d.*field;
        }

        d.listeners.call ([&] (Listener& l) { (l.*callback) (current); });
    });
}

void KTDice::setLockPitch (bool on)        { changeField (&KTDice::lockPitch, on, &Listener::lockPitchChanged); }
void KTDice::setLockDuration (bool on)     { changeField (&KTDice::lockDuration, on, &Listener::lockDurationChanged); }
void KTDice::setLockVolume (bool on)       { changeField (&KTDice::lockVolume, on, &Listener::lockVolumeChanged); }
void KTDice::setLockDensity (bool on)      { changeField (&KTDice::lockDensity, on, &Listener::lockDensityChanged); }
void KTDice::setRootNotesOn (bool on)      { changeField (&KTDice::rootNotesOn, on, &Listener::rootNotesOnChanged); }

void KTDice::setPitch (const juce::Range<int>& r)
{
    changeField (&KTDice::pitch, limited (r, pitchMin, pitchMax), &Listener::pitchChanged);
}

void KTDice::setDuration (const juce::Range<int>& r)
{
    changeField (&KTDice::duration, limited (r, durationMin, durationMax), &Listener::durationChanged);
}

void KTDice::setVolume (const juce::Range<int>& r)
{
    changeField (&KTDice::volume, limited (r, volumeMin, volumeMax), &Listener::volumeChanged);
}

void KTDice::setDensity (const juce::Range<int>& r)
{
    changeField (&KTDice::density, limited (r, densityMin, densityMax), &Listener::densityChanged);
}

void KTDice::setActiveNotes (uint8_t count)
{
    changeField (&KTDice::activeNotes, limitedCount (count), &Listener::activeNotesChanged);
}

void KTDice::setDensitySteps (uint8_t count)
{
    changeField (&KTDice::densitySteps, limitedCount (count), &Listener::densityStepsChanged);
}

void KTDice::setRootNotes (uint8_t count)
{
    changeField (&KTDice::rootNotes, limitedCount (count), &Listener::rootNotesChanged);
}

//==============================================================================
void KTDice::setSeedSource (std::function<juce::int64()> source)
{
    const juce::ScopedLock sl (lock);
    seedSource = std::move (source);
}

int KTDice::draw (juce::Random& r, int k) noexcept
{
    return k > 0 ? r.nextInt (k) : 0;
}

int KTDice::drawIn (juce::Random& r, int a, int b) noexcept
{
    return a + draw (r, b + 1 - a);
}

void KTDice::reseed (juce::Random& r)
{
    if (seedSource)
        r.setSeed (seedSource());
    else
        r.setSeedRandomly();
}
