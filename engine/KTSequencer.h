#pragma once

#include "KTGlobal.h"
#include "KTNoticeQueue.h"
#include "KTScale.h"
#include "KTDice.h"
#include "KTPlayhead.h"
#include "KTRiffClock.h"
#include "KTSavedRiff.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class KTMidiManager;

/** One riff: 64 steps of which the first stepsCount are in use, a loop range, note
    length, shuffle, direction, tie and sustain, the infinity re-roll, an octave state,
    its scale and its dice.

    Every change goes through the operations below: they take the riff's recursive
    lock, change the fields, and post their notification to the message thread.
    Playback (getNextAudioBlock) holds the same lock for a whole block.
*/
class KTSequencer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void activeStateChanged (bool)                         {}
        virtual void modeChanged (uint8_t riffIndex, KTMode)           { juce::ignoreUnused (riffIndex); }
        virtual void patternUpdated()                                  {}
        virtual void stepChanged (uint8_t step)                        { juce::ignoreUnused (step); }
        virtual void stepsCountChanged (uint8_t)                       {}
        virtual void rangeChanged (const KTSequencerRange&)            {}
        virtual void quantizationChanged (KTNoteLength)                {}
        virtual void shuffleChanged (double)                           {}
        virtual void motionChanged (KTMotion)                          {}
        virtual void sustainChanged (bool)                             {}
        virtual void tieChanged (bool)                                 {}
        virtual void infinityChanged (bool)                            {}
        virtual void infinityTimesChanged (uint8_t)                    {}
        virtual void octaveStateChanged (uint8_t)                      {}
        virtual void pitchChanged (uint8_t)                            {}
        virtual void durationChanged (uint8_t)                         {}
        virtual void volumeChanged (uint8_t)                           {}
    };

    /** held: a note that only a later step start ends. */
    static constexpr uint64_t heldNoteLength = KTRiffClock::heldNoteLength;

    KTSequencer (KTPlayhead& playhead, KTMidiManager* midiManager, uint8_t riffIndex);
    ~KTSequencer();

    //==============================================================================
    // Edit operations (message thread and audio thread).
    //
    // Values from outside (files, MIDI, undo) cannot break the riff: step indices stay
    // below 64 (below stepsCount for setStep), a step's values are held where playback
    // can use them (a note's pitch 0..127, duration 1..100, velocity 0..100, density
    // 1..8), stepsCount stays 1..64, the range inside the steps in use with start <= end,
    // quantization 0..11, shuffle finite and 0..100 (NaN is ignored), key 0..11 (taken
    // modulo 12), octave state 0..4, mode 0..3, motion 0..2, loops per re-roll >= 1.
    void erase();
    void reverse();
    void fitToScale();
    void transpose (int semitones);
    void shift (int direction);
    void setStep (uint8_t index, const KTStep& step);
    void setPitchForAllSteps (uint8_t pitch, bool notify);
    void setDurationForAllSteps (uint8_t percent, bool notify);
    void setVolumeForAllSteps (uint8_t percent, bool notify);
    void setDurationForOneStep (uint8_t step, uint8_t percent);
    void setVolumeForOneStep (uint8_t step, uint8_t percent);
    void setDensityForOneStep (uint8_t step, uint8_t density);
    void resetAllDensitySteps();
    void resetLocks();
    void setStepsCount (uint8_t count);
    void setRange (const KTSequencerRange& newRange);
    void setRangeStart (uint8_t start);
    void setRangeEnd (uint8_t end);
    void setInfinity (bool on, bool notify);
    void setInfinityTimes (uint8_t loops);
    void setQuantization (KTNoteLength length, bool notify);
    void setShuffle (double percent, bool notify);
    void setMotion (KTMotion newMotion);
    void setSustain (bool on);
    void setTie (bool on);
    void setOctaveState (uint8_t state, bool moveNotes);
    void setKey (uint8_t key);
    void setActive (bool on);
    void setMode (KTMode newMode);
    void setSelected (bool on);                       // the manager keeps the selection flags
    void copyFromOther (const KTSequencer* other);

    /** Steps 0..63 written at once (undo restore, state loading), then one
        patternUpdated. */
    void setAllSteps (const std::array<KTStep, KTGlobal::maxSteps>& newSteps);

    /** The for-all values written without notification (state loading). */
    void setValuesForAll (uint8_t pitch, uint8_t duration, uint8_t volume);

    /** The generator: rolls the first stepsCount steps inside the dice, the scale and the
        step locks, then posts patternUpdated. */
    void randomizeAll();

    //==============================================================================
    /** Playback of one block (audio thread): writes note events at info.startSample ..
        info.startSample + info.numSamples - 1. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& out);

    /** Expected block length (processor's prepareToPlay). */
    void setBlockSize (int samples) noexcept                  { clock.setBlockSize (samples); }

    /** Places the riff anew at its next processed sample (standalone keyboard transport). */
    void requestRestart() noexcept                            { clock.requestRestart(); }

    /** The note-off of the note this riff sounds (built from the last note-on). */
    juce::MidiMessage getNoteOffForSoundingNote() const;
    bool isNoteSounding() const noexcept                      { return clock.isNoteSounding(); }
    void clearNoteSounding() noexcept                         { clock.clearNoteSounding(); }

    /** The riff's playback (tests drive it sample by sample to check it). */
    KTRiffClock& getClock() noexcept                          { return clock; }

    //==============================================================================
    // XML form of the riff (both do nothing for a null element).
    void saveToXml (juce::XmlElement* element) const;
    void loadFromXml (const juce::XmlElement* element);

    /** The riff's values as saving writes them, copied under its lock and its dice's. */
    KTSavedRiff captureSaved() const;

    /** Sets the riff from read values, as loading their XML does. Allocates nothing:
        the audio thread runs it for fast presets. */
    void applySaved (const KTSavedRiff& saved);

    //==============================================================================
    // Accessors.
    uint8_t getRiffIndex() const noexcept                     { return riffIndex; }
    const KTStep& getStep (int index) const noexcept          { return steps[(size_t) juce::jlimit (0, KTGlobal::maxSteps - 1, index)]; }
    const std::array<KTStep, KTGlobal::maxSteps>& getSteps() const noexcept   { return steps; }
    KTMode getMode() const noexcept                           { return mode; }
    uint8_t getPitchForAll() const noexcept                   { return pitchForAll; }
    uint8_t getDurationForAll() const noexcept                { return durationForAll; }
    uint8_t getVolumeForAll() const noexcept                  { return volumeForAll; }
    bool isActive() const noexcept                            { return active; }
    bool isSelected() const noexcept                          { return selected.load (std::memory_order_relaxed); }
    uint8_t getStepsCount() const noexcept                    { return stepsCount; }
    KTSequencerRange getRange() const noexcept                { return range; }
    KTNoteLength getQuantization() const noexcept             { return quantization; }
    double getShuffle() const noexcept                        { return shuffle; }
    double getSwing() const noexcept                          { return swing; }
    KTMotion getMotion() const noexcept                       { return motion; }
    bool getSustain() const noexcept                          { return sustain; }
    bool getTie() const noexcept                              { return tie; }
    bool getInfinity() const noexcept                         { return infinity; }
    uint8_t getInfinityTimes() const noexcept                 { return infinityTimes; }
    uint8_t getLoopCount() const noexcept                     { return loopCount; }
    uint8_t getOctaveState() const noexcept                   { return octaveState; }
    uint8_t getDisplayStep() const noexcept                   { return clock.getDisplayStep(); }
    int8_t getCurrentStep() const noexcept                    { return clock.getCurrentStep(); }

    /** 0 on the forward leg of ping-pong playback (and in forward motion), 1 on the
        backward leg (and in backwards motion). */
    int getPingPongLeg() const noexcept                       { return clock.getPingPongLeg(); }

    KTScale& getScale() noexcept                              { return scale; }
    const KTScale& getScale() const noexcept                  { return scale; }
    KTDice& getDice() noexcept                                { return dice; }
    const KTDice& getDice() const noexcept                    { return dice; }
    KTPlayhead& getPlayhead() noexcept                        { return playhead; }
    KTMidiManager* getMidiManager() const noexcept            { return midiManager; }

    juce::CriticalSection& getLock() const noexcept           { return lock; }

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    //==============================================================================
    // Edit fields.
    KTMode mode = modePitch;
    std::array<KTStep, KTGlobal::maxSteps> steps {};
    uint8_t pitchForAll = 60, durationForAll = 100, volumeForAll = 80;
    KTPlayhead& playhead;
    KTMidiManager* midiManager;
    uint8_t riffIndex;
    KTScale scale;
    KTDice dice;
    bool active = true;
    std::atomic<bool> selected { false };   // read without the riff lock by MIDI commands on the audio thread
    uint8_t stepsCount = 16;
    KTSequencerRange range { 0, 15 };
    KTNoteLength quantization = noteLength1_16;
    double shuffle = 0.0;
    KTMotion motion = motionForward;
    bool sustain = false;
    bool tie = false;
    bool infinity = false;
    uint8_t infinityTimes = 1;
    uint8_t loopCount = 0;
    uint8_t octaveState = 2;

    mutable juce::CriticalSection lock;
    juce::ListenerList<Listener> listeners;

    // Playback (audio thread, under the riff lock). It reads the fields above and
    // raises the riff's notices; the edits that reach into playback call it.
    friend class KTRiffClock;
    double swing = 0.5;
    KTRiffClock clock { *this };

    //==============================================================================
    // Notices. Each listener callback is one kind; stepChanged has one kind per step, so
    // that every changed step is heard even when several wait at once.
    enum Notice
    {
        activeNotice, modeNotice, patternNotice, stepsCountNotice, rangeNotice,
        quantizationNotice, shuffleNotice, motionNotice, sustainNotice, tieNotice,
        infinityNotice, infinityTimesNotice, octaveStateNotice,
        pitchNotice, durationNotice, volumeNotice,   // the value given to the setter
        loadedValuesNotice,                          // the three for-all values a load stored
        copiedNotice,                                // a copy: pattern, then the for-all values
        firstStepNotice,
        numNotices = firstStepNotice + KTGlobal::maxSteps
    };

    /** The fields a notice reports, read together under the riff lock at delivery. */
    struct NoticeValues;
    NoticeValues readNoticeValues() const;
    void deliverNotice (int kind, juce::int64 value);
    void post (Notice kind, juce::int64 value = 0)    { notices.post (kind, value); }

    void postPatternUpdated();
    void postStepChanged (uint8_t index);
    void postRangeChanged();
    void applyPingPongEdgeFix (const KTSequencerRange& newRange, bool testStart, bool testEnd);

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { numNotices, [this] (int kind, juce::int64 value) { deliverNotice (kind, value); } };

    JUCE_DECLARE_NON_COPYABLE (KTSequencer)
};
