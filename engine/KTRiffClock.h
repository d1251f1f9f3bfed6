#pragma once

#include "KTGlobal.h"
#include "KTMidiAppender.h"
#include "KTStepClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

class KTSequencer;

/** A riff's playback: turns its steps into timed note events, block by block, in time
    with the transport.

    The rules are those of a clock that looks at every sample of the block (playSample
    says what happens at one sample). Most samples change nothing but counters, so a
    block jumps from one sample at which something can happen to the next: a note's
    end, a step start, a density repeat, the transport reaching position 0, the block's
    first sample when the transport may have jumped. The step clock (KTStepClock) finds
    the next step start or repeat from where its formula puts them, never later than
    the first sample at which one can happen, and playSample then decides there with
    the very arithmetic of the sample-by-sample rules, so every event comes out exactly
    as if every sample had been visited.

    Owned by its riff; every call is made with the riff's lock held. */
class KTRiffClock
{
public:
    /** held: a note that only a later step start ends. */
    static constexpr uint64_t heldNoteLength = ~(uint64_t) 0;

    /** A riff writes at most this many events at one sample: the note-off of the note
        that ends there and the note-on of the next (a note sounds alone, so every
        note-on follows the note-off of the note before). */
    static constexpr int maxEventsPerSample = 2;

    explicit KTRiffClock (KTSequencer& riff);

    /** Plays one block: events at info.startSample .. info.startSample + numSamples - 1. */
    void playBlock (const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& out);

    //==============================================================================
    /** What a block reads once at its start: the transport, the riff's range and
        shuffle, the keyboard state and the output channel. */
    struct Block
    {
        bool playing = false;
        juce::int64 position = 0;
        double pairLength = 0.0;
        double swing = 0.5;
        int rangeStart = 0;
        int rangeEnd = 0;
        bool keyboardGateClosed = false;
        bool keyboardTranspose = false;
        int heldNote = 60;
        int channel = 1;
        bool restartRequested = false;
    };

    // The parts of a block, for a caller that steps through every sample itself (the
    // tests' sample-by-sample reference): readBlock, playSample for each sample, then
    // finishBlock, all writing through one appender.
    Block readBlock() const noexcept;
    void playSample (const Block&, int sample, KTMidiAppender& out);
    void finishBlock (const Block&, int firstSample, int numSamples, KTMidiAppender& out);

    //==============================================================================
    // The riff's edits that reach into playback.
    void setBlockSize (int samples) noexcept                  { blockSize = samples; }
    void requestRestart() noexcept                            { restartRequest = true; }

    /** The sounding note ends at the next processed sample and its repeats stay silent. */
    void endSoundingNote() noexcept                           { noteLength = 0; noteDensity = 1; }

    /** The sounding note lasts until a step start decides (sustain switched on). */
    void holdSoundingNote() noexcept                          { noteLength = heldNoteLength; }

    void setDirection (int8_t newDirection, int leg) noexcept { direction = newDirection; pingPongLeg = leg; }
    int8_t getDirection() const noexcept                      { return direction; }

    /** 0 on the forward leg of ping-pong playback (and in forward motion), 1 on the
        backward leg (and in backwards motion). */
    int getPingPongLeg() const noexcept                       { return pingPongLeg.load (std::memory_order_relaxed); }
    int8_t getCurrentStep() const noexcept                    { return currentStep; }
    uint8_t getDisplayStep() const noexcept                   { return displayStep.load (std::memory_order_relaxed); }

    juce::MidiMessage buildNoteOff() const noexcept;
    bool isNoteSounding() const noexcept                      { return noteSounding; }
    void clearNoteSounding() noexcept                         { noteSounding = false; }

private:
    KTSequencer& riff;

    bool started = false;
    int32_t blockSize = 0;
    bool noteSounding = false;
    std::array<juce::uint8, 3> lastNoteOff { 0x80, 0, 0 };   // the sounding note's note-off, made with its note-on
    uint64_t noteLength = 0;
    uint64_t samplesSinceNoteOn = 0;
    int8_t direction = 1;
    std::atomic<int32_t> pingPongLeg { 0 };   // read without the riff lock by the step grid's tie connectors
    int8_t currentStep = 0;
    int8_t previousStep = 0;
    KTStepClock stepClock;
    uint64_t samplesIntoStep = 0;
    std::atomic<uint8_t> displayStep { 0 };
    uint8_t notePitch = 60;
    juce::uint8 noteVelocity = 127;           // the note-on's velocity byte
    uint8_t noteDensity = 1;
    std::atomic<bool> restartRequest { false };

    int nextEventSample (const Block&, int from, int end) const noexcept;
    int repeatingDensity (const Block&) const noexcept;
    void skipTo (const Block&, int from, int to) noexcept;

    void placeFromTransport (const Block&, uint64_t stepCounter);
    void advance (const Block&);
    int stepAfterAdvance (const Block&) const noexcept;
    void startStep (const Block&, const KTStepClock::Reading&, int sample, KTMidiAppender& out);
    void startNewNote (const Block&, const KTStep& cur, const KTStepClock::Reading&, int sample, KTMidiAppender& out);
    bool nextStepContinuesTie (const Block&, const KTStep& cur) const noexcept;
    void sendNote (const Block&, int channel, int sample, KTMidiAppender& out);
    int noteNumberToSend (const Block&) const noexcept;
    void repeatForDensity (const Block&, const KTStepClock::Reading&, int sample, KTMidiAppender& out);
    void writeNoteOff (int sample, KTMidiAppender& out);
    void stopAtEndOfBlock (const Block&, int lastSample, KTMidiAppender& out);
    void updateDisplayStep (const Block&) noexcept;
    const KTStep& stepAt (int index) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (KTRiffClock)
};
