#pragma once

#include "KTGlobal.h"
#include "KTNoticeQueue.h"

#include <functional>

class KTScale;

/** A riff's generator settings: the ranges inside which the riff is rolled, the whole-
    riff locks, the active- and root-note counts, the density spread, and the random
    source. The generator itself is KTRiffGenerator. All ranges are inclusive
    at both ends (juce::Range is only used as a pair here). */
class KTDice
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void lockPitchChanged (bool)                         {}
        virtual void lockDurationChanged (bool)                      {}
        virtual void lockVolumeChanged (bool)                        {}
        virtual void lockDensityChanged (bool)                       {}
        virtual void pitchChanged (const juce::Range<int>&)          {}
        virtual void durationChanged (const juce::Range<int>&)       {}
        virtual void volumeChanged (const juce::Range<int>&)         {}
        virtual void densityChanged (const juce::Range<int>&)        {}
        virtual void activeNotesChanged (uint8_t)                    {}
        virtual void rootNotesChanged (uint8_t)                      {}
        virtual void rootNotesOnChanged (bool)                       {}
        virtual void densityStepsChanged (uint8_t)                   {}
    };

    /** Limits of the four ranges. */
    static constexpr int pitchMin = 0,    pitchMax = 127;
    static constexpr int durationMin = 1, durationMax = 100;
    static constexpr int volumeMin = 0,   volumeMax = 100;
    static constexpr int densityMin = 1,  densityMax = 8;

    KTDice (KTStep* stepsToUse, KTScale* scaleToUse);

    //==============================================================================
    // Setters: compare first, then store under the dice lock and post the callback.
    // Ranges are forced inside their limits with the end not below the start;
    // counts inside 0..64.
    void setLockPitch (bool);
    void setLockDuration (bool);
    void setLockVolume (bool);
    void setLockDensity (bool);
    void setPitch (const juce::Range<int>&);
    void setDuration (const juce::Range<int>&);
    void setVolume (const juce::Range<int>&);
    void setDensity (const juce::Range<int>&);
    void setActiveNotes (uint8_t);
    void setDensitySteps (uint8_t);
    void setRootNotes (uint8_t);
    void setRootNotesOn (bool);

    //==============================================================================
    bool getLockPitch() const noexcept                  { return lockPitch; }
    bool getLockDuration() const noexcept               { return lockDuration; }
    bool getLockVolume() const noexcept                 { return lockVolume; }
    bool getLockDensity() const noexcept                { return lockDensity; }
    juce::Range<int> getPitch() const noexcept          { return pitch; }
    juce::Range<int> getDuration() const noexcept       { return duration; }
    juce::Range<int> getVolume() const noexcept         { return volume; }
    juce::Range<int> getDensity() const noexcept        { return density; }
    uint8_t getActiveNotes() const noexcept             { return activeNotes; }
    uint8_t getRootNotes() const noexcept               { return rootNotes; }
    uint8_t getDensitySteps() const noexcept            { return densitySteps; }
    bool getRootNotesOn() const noexcept                { return rootNotesOn; }

    juce::CriticalSection& getLock() noexcept           { return lock; }
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

    //==============================================================================
    /** Where each roll takes its seed from. Empty (the default): the clock, as
        juce::Random::setSeedRandomly does. Tests install a sequence of seeds here to
        check the generator's properties over many rolls. */
    void setSeedSource (std::function<juce::int64()> source);

    /** The framework random source's next integer below k; 0 when k <= 0. */
    static int draw (juce::Random& random, int k) noexcept;

    /** a + draw (b + 1 - a): a when b < a. */
    static int drawIn (juce::Random& random, int a, int b) noexcept;

private:
    friend class KTRiffGenerator;   // rolls with the dice's fields and random source under its lock

    juce::Random random;
    KTStep* steps;
    KTScale* scale;
    std::array<KTStep, KTGlobal::maxSteps> work {};

    juce::Range<int> pitch    { 60, 72 };
    juce::Range<int> duration { 50, 100 };
    juce::Range<int> volume   { 60, 100 };
    juce::Range<int> density  { 1, 8 };

    bool lockPitch = false, lockDuration = false, lockVolume = false, lockDensity = false;
    uint8_t activeNotes = 16;
    uint8_t rootNotes = 4;
    uint8_t densitySteps = 2;
    bool rootNotesOn = false;

    std::function<juce::int64()> seedSource;

    juce::CriticalSection lock;
    juce::ListenerList<Listener> listeners;

    /** Seeds a random source for one roll (the clock, or the installed seed source). */
    void reseed (juce::Random& r);

    // One notice kind per listener callback, in the listener's order.
    enum Notice
    {
        lockPitchNotice, lockDurationNotice, lockVolumeNotice, lockDensityNotice,
        pitchNotice, durationNotice, volumeNotice, densityNotice,
        activeNotesNotice, rootNotesNotice, rootNotesOnNotice, densityStepsNotice,
        numNotices
    };

    /** Stores a new value under the lock and raises its notice, which reads the field
        when it is delivered. Does nothing when the value is unchanged. */
    template <typename Value>
    void changeField (Value KTDice::* field, const Value& newValue, Notice notice);

    void deliverNotice (int kind);

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { numNotices, [this] (int kind, juce::int64) { deliverNotice (kind); } };

    JUCE_DECLARE_NON_COPYABLE (KTDice)
};
