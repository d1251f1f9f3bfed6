#include "KTSequencer.h"
#include "KTMidiManager.h"

#include <cmath>

/** What a block reads once at its start: the transport data (the play head's atomics),
    the keyboard state and the output channel. None of these change inside a block:
    the play head is filled and MIDI input is handled before the riffs run. */
struct KTSequencer::BlockContext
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

struct KTSequencer::StepClock
{
    uint64_t counter = 0;   // two steps per pair
    double phase = 0.0;     // 0 up to just below 1 inside the step
    double share = 0.5;     // the step's share of its pair
};

/** Where transport sample p lies. The comparison f > w is strict, so a sample exactly
    on the shuffle point still belongs to the first step of the pair. */
KTSequencer::StepClock KTSequencer::stepClockAt (juce::int64 p, double pairLength, double w) noexcept
{
    const double x = (double) p / pairLength;
    const double pairs = std::floor (x);
    const double f = x - pairs;
    const auto pairCounter = 2 * (uint64_t) pairs;

    if (f > w)
        return { pairCounter + 1, (f - w) / (1.0 - w), 1.0 - w };

    return { pairCounter, f / w, w };
}

namespace
{
    /** Round half to even without depending on the floating-point rounding mode that the
        host may have left set, then limited to a MIDI data byte. */
    int velocityByte (float velocity) noexcept
    {
        const double v = (double) velocity * 127.0;

        if (! (v > 0.0))
            return 0;

        if (v >= 127.0)
            return 127;

        const double whole = std::floor (v);
        const double rest = v - whole;
        auto result = (int) whole;

        if (rest > 0.5 || (rest == 0.5 && (result % 2) != 0))
            ++result;

        return juce::jlimit (0, 127, result);
    }

    uint64_t truncateToSamples (double samples) noexcept
    {
        if (! (samples > 0.0))
            return 0;

        // The clock's limits keep lengths far below this; anything above is held.
        if (samples >= 1.8e19)
            return KTSequencer::heldNoteLength;

        return (uint64_t) samples;
    }
}

//==============================================================================
void KTSequencer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& out)
{
    const juce::ScopedLock sl (lock);

    const BlockContext block = readBlockContext();
    const int first = info.startSample;
    const int count = info.numSamples;

    if (count <= 0)
    {
        // A host that stops and jumps into its pre-roll gives the riff no samples; the
        // stop must still end the note, on the block's last sample.
        if ((! block.playing || ! active) && first > 0)
            stopAtEndOfBlock (block, first - 1, out);

        return;
    }

    for (int k = first; k < first + count; ++k)
        playSample (block, k, out);

    if (active && block.playing)
    {
        if (started)
            updateDisplayStep (block);
    }
    else
    {
        stopAtEndOfBlock (block, first + count - 1, out);
    }
}

juce::MidiMessage KTSequencer::getNoteOffForSoundingNote() const
{
    const juce::ScopedLock sl (lock);
    return buildNoteOff();
}

//==============================================================================
KTSequencer::BlockContext KTSequencer::readBlockContext() const noexcept
{
    BlockContext block;

    const auto quantizationIndex = (size_t) juce::jlimit (0, KTGlobal::numNoteLengths - 1, (int) quantization);
    block.pairLength = playhead.pairLengths[quantizationIndex];

    // Without usable length tables the clock cannot run: the riff counts as stopped.
    block.playing = playhead.playing.load (std::memory_order_relaxed)
                     && std::isfinite (block.pairLength) && block.pairLength > 0.0;
    block.position = playhead.position.load (std::memory_order_relaxed);

    // Shuffle is 0..100 %; a value from outside (a damaged state) is limited so that
    // neither step of a pair becomes empty.
    block.swing = swing >= 0.5 ? juce::jmin (swing, 0.75) : 0.5;

    block.rangeEnd = juce::jlimit (0, KTGlobal::maxSteps - 1, (int) range.end);
    block.rangeStart = juce::jmin ((int) range.start, block.rangeEnd);

    if (midiManager != nullptr)
    {
        const bool keyboardMode = isSelected() && midiManager->getMidiKeyboardMode();
        block.keyboardTranspose = keyboardMode;
        block.keyboardGateClosed = keyboardMode && ! midiManager->isKeyHeld();
        block.heldNote = midiManager->getHeldNote();
        block.channel = midiManager->getOutputMidiChannel (riffIndex);
    }
    else
    {
        block.channel = riffIndex + 1;
    }

    block.channel = juce::jlimit (1, 16, block.channel);
    block.restartRequested = restartRequest.load (std::memory_order_relaxed);
    return block;
}

void KTSequencer::playSample (const BlockContext& block, int k, juce::MidiBuffer& out)
{
    if (noteSounding)
    {
        ++samplesSinceNoteOn;

        if (samplesSinceNoteOn >= noteLength || block.keyboardGateClosed)
            writeNoteOff (k, out);
    }

    if (! active || ! block.playing)
        return;

    const auto p = block.position + k;

    // Before transport position 0 (a caller that did not skip the pre-roll) there is
    // no step to play.
    if (p < 0)
        return;

    const auto clock = stepClockAt (p, block.pairLength, block.swing);

    const bool placing = ! started || (block.restartRequested && restartRequest.load (std::memory_order_relaxed));
    const bool wrapped = clock.counter != lastStepCounter && clock.phase < lastPhase;

    if (placing || wrapped)
    {
        if (placing)
            placeFromTransport (block, clock.counter);
        else
            advance (block);

        startStep (block, clock, k, out);
        started = true;
    }
    else if (! block.keyboardGateClosed)
    {
        repeatForDensity (block, clock.phase, k, out);
    }

    lastPhase = clock.phase;
    lastStepCounter = clock.counter;
}

//==============================================================================
void KTSequencer::placeFromTransport (const BlockContext& block, uint64_t counter)
{
    const int len = block.rangeEnd - block.rangeStart + 1;
    const auto offset = (int) (counter % (uint64_t) len);

    if (motion == motionBackwards)
    {
        currentStep = (int8_t) (block.rangeEnd - offset);
    }
    else
    {
        currentStep = (int8_t) (block.rangeStart + offset);

        if (motion == motionPingPong)
        {
            pingPongLeg = 0;
            direction = 1;
        }
    }

    previousStep = (int8_t) (block.rangeStart + ((currentStep - block.rangeStart - direction + 2 * len) % len));
    restartRequest.store (false, std::memory_order_relaxed);
}

void KTSequencer::advance (const BlockContext& block)
{
    previousStep = currentStep;
    int c = currentStep + direction;
    bool loopComplete = false;

    if (motion == motionPingPong)
    {
        c = juce::jlimit (block.rangeStart, block.rangeEnd, c);

        if (c == block.rangeStart || c == block.rangeEnd)
        {
            if (direction != 0)
            {
                direction = 0;
            }
            else
            {
                pingPongLeg = pingPongLeg == 0 ? 1 : 0;
                direction = pingPongLeg == 0 ? 1 : -1;
                loopComplete = true;

                post ([] (KTSequencer& riff)
                {
                    riff.listeners.call ([&riff] (Listener& l) { l.motionChanged (riff.motion); });
                });
            }
        }
    }
    else
    {
        const int wrapTo = motion == motionBackwards ? block.rangeEnd : block.rangeStart;

        if (c < block.rangeStart || c > block.rangeEnd)
            c = wrapTo;

        loopComplete = c == wrapTo;
    }

    currentStep = (int8_t) c;

    if (infinity && loopComplete)
    {
        ++loopCount;

        if (loopCount >= infinityTimes)
        {
            randomizeAll();
            loopCount = 0;
        }
    }
}

int KTSequencer::stepAfterAdvance (const BlockContext& block) const noexcept
{
    const int c = currentStep + direction;

    if (motion == motionPingPong)
        return juce::jlimit (block.rangeStart, block.rangeEnd, c);

    if (c < block.rangeStart || c > block.rangeEnd)
        return motion == motionBackwards ? block.rangeEnd : block.rangeStart;

    return c;
}

//==============================================================================
void KTSequencer::startStep (const BlockContext& block, const StepClock& clock, int k, juce::MidiBuffer& out)
{
    samplesIntoStep = truncateToSamples (clock.share * clock.phase * block.pairLength);

    const auto& cur = stepAt (currentStep);
    const auto& prev = stepAt (previousStep);

    const bool hold = sustain && ! cur.sounds() && noteLength != 0;

    // A tie joins cur to the note that actually sounds. With nothing sounding (the
    // transport just started, a restart, a note that ended early) or with another pitch
    // sounding (the previous step was edited or a restart placed the riff), equal
    // neighbours would otherwise leave cur silent or ring the wrong pitch through it.
    const bool tied = tie && noteSounding && notePitch == (cur.pitch & 0x7f)
                        && cur.sounds() && prev.sounds() && cur.pitch == prev.pitch;
    const bool carriedOver = hold || tied;

    if (noteSounding)
    {
        if (! (carriedOver && noteDensity < 2))
        {
            writeNoteOff (k, out);

            if (! carriedOver)
                noteDensity = 1;
        }
    }
    else if (! carriedOver)
    {
        noteDensity = 1;
    }

    // A transport started inside a step waits for the next step start.
    if ((! started && samplesIntoStep != 0) || block.keyboardGateClosed)
        return;

    const bool curStarts = cur.sounds() && ! tied;

    if (curStarts)
        startNewNote (block, cur, clock, k, out);
    else if (noteDensity > 1)
        sendNote (block, block.channel, k, out);
}

void KTSequencer::startNewNote (const BlockContext& block, const KTStep& cur, const StepClock& clock,
                                int k, juce::MidiBuffer& out)
{
    // The byte keeps the low 7 bits of a pitch from outside 0..127 (a damaged state).
    notePitch = (uint8_t) (cur.pitch & 0x7f);
    noteDensity = cur.density;
    noteVelocity = (float) cur.volume * 0.01f;

    if (noteDensity > 1 || sustain || (tie && nextStepContinuesTie (block, cur)))
    {
        noteLength = heldNoteLength;
    }
    else
    {
        const auto stepLength = (float) (clock.share * block.pairLength);
        const auto durationShare = (float) cur.duration * 0.01f;
        const float product = stepLength * durationShare;
        noteLength = truncateToSamples ((double) product);
    }

    sendNote (block, block.channel, k, out);
}

bool KTSequencer::nextStepContinuesTie (const BlockContext& block, const KTStep& cur) const noexcept
{
    const int len = block.rangeEnd - block.rangeStart + 1;
    const int next = block.rangeStart + ((currentStep - block.rangeStart + direction + 2 * len) % len);
    const auto& nextStep = stepAt (next);
    return nextStep.sounds() && nextStep.pitch == cur.pitch;
}

void KTSequencer::sendNote (const BlockContext& block, int channel, int k, juce::MidiBuffer& out)
{
    const juce::MidiMessage noteOn (0x90 + juce::jlimit (1, 16, channel) - 1,
                                    noteNumberToSend (block),
                                    velocityByte (noteVelocity));
    out.addEvent (noteOn, k);
    lastNoteOn = noteOn;
    samplesSinceNoteOn = 0;
    noteSounding = true;
}

int KTSequencer::noteNumberToSend (const BlockContext& block) const noexcept
{
    int note = notePitch;

    if (block.keyboardTranspose)
    {
        note = juce::jlimit (0, 127, note + block.heldNote - 60);
        note = scale.nearestPitch (note, 1, 0, 127);
    }

    return note & 0x7f;
}

void KTSequencer::repeatForDensity (const BlockContext& block, double phase, int k, juce::MidiBuffer& out)
{
    // A step whose length is a whole number of samples reaches phase 1 exactly on its
    // last sample (the clock's f > w is strict); that is the end of the step, not
    // another repeat, which would sound for one sample only.
    if (noteDensity < 2 || phase >= 1.0)
        return;

    const double segment = 1.0 / (double) noteDensity;

    if (! (std::fmod (lastPhase, segment) > std::fmod (phase, segment)))
        return;

    if (noteSounding)
        writeNoteOff (k, out);

    noteLength = heldNoteLength;
    sendNote (block, lastNoteOn.getChannel(), k, out);
}

//==============================================================================
void KTSequencer::writeNoteOff (int k, juce::MidiBuffer& out)
{
    out.addEvent (buildNoteOff(), k);
    noteSounding = false;
}

juce::MidiMessage KTSequencer::buildNoteOff() const noexcept
{
    // Built from the last note-on so that a note ends on the channel and note it
    // started with; a message that is no channel message counts as channel 1.
    const int channel = juce::jlimit (1, 16, lastNoteOn.getChannel());
    const int note = lastNoteOn.getRawDataSize() >= 2 ? (lastNoteOn.getRawData()[1] & 0x7f) : 0;
    return juce::MidiMessage (0x80 + channel - 1, note, 0);
}

void KTSequencer::stopAtEndOfBlock (const BlockContext& block, int lastSample, juce::MidiBuffer& out)
{
    if (noteSounding)
        writeNoteOff (lastSample, out);

    // The note is over: nothing may be held, tied or repeated from it when playback
    // resumes, or its pitch would come back after the next start.
    noteLength = 0;
    noteDensity = 1;
    samplesSinceNoteOn = 0;

    if (! block.playing)
    {
        loopCount = 0;
        started = false;
    }
}

void KTSequencer::updateDisplayStep (const BlockContext& block) noexcept
{
    // The step the grid shows is the one sounding two blocks ahead, which hides the
    // host's output latency.
    const auto ahead = (juce::int64) (blockSize > 0 ? blockSize : 0);
    const auto p = juce::jmax ((juce::int64) 0, block.position + 2 * ahead);
    const auto clock = stepClockAt (p, block.pairLength, block.swing);

    int shown = currentStep;

    if (clock.counter != lastStepCounter && lastPhase > clock.phase)
        shown = stepAfterAdvance (block);

    displayStep.store ((uint8_t) juce::jlimit (0, KTGlobal::maxSteps - 1, shown), std::memory_order_relaxed);
}

const KTStep& KTSequencer::stepAt (int index) const noexcept
{
    return steps[(size_t) juce::jlimit (0, KTGlobal::maxSteps - 1, index)];
}
