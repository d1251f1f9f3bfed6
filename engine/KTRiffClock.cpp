#include "KTRiffClock.h"
#include "KTSequencer.h"
#include "KTMidiManager.h"

#include <cmath>

KTRiffClock::KTRiffClock (KTSequencer& owner)
    : riff (owner)
{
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
            return KTRiffClock::heldNoteLength;

        return (uint64_t) samples;
    }
}

//==============================================================================
void KTRiffClock::playBlock (const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& buffer)
{
    KTMidiAppender out (buffer);
    const Block block = readBlock();
    const int first = info.startSample;
    const int end = first + juce::jmax (0, info.numSamples);

    // The first sample is played, as the transport may have jumped since the last block,
    // unless it simply runs on at the same pair length and shuffle. After each played
    // sample the clock jumps to the next one at which anything can happen; the samples
    // in between only count.
    int k = first;

    if (first < end && stepClock.continuesAt (block.position + first, block.pairLength, block.swing))
    {
        k = nextEventSample (block, first, end);
        skipTo (block, first, k);
    }

    while (k < end)
    {
        playSample (block, k, out);

        const int next = nextEventSample (block, k + 1, end);
        skipTo (block, k + 1, next);
        k = next;
    }

    finishBlock (block, first, info.numSamples, out);
}

void KTRiffClock::finishBlock (const Block& block, int first, int count, KTMidiAppender& out)
{
    if (count <= 0)
    {
        // A host that stops and jumps into its pre-roll gives the riff no samples; the
        // stop must still end the note, on the block's last sample.
        if ((! block.playing || ! riff.active) && first > 0)
            stopAtEndOfBlock (block, first - 1, out);

        return;
    }

    if (riff.active && block.playing)
    {
        if (started)
            updateDisplayStep (block);
    }
    else
    {
        stopAtEndOfBlock (block, first + count - 1, out);
    }
}

//==============================================================================
int KTRiffClock::nextEventSample (const Block& block, int from, int end) const noexcept
{
    if (from >= end)
        return end;

    auto next = end;

    if (noteSounding)
    {
        // Playing a sample counts it first, then compares: the note ends at the sample
        // where the count reaches its length.
        if (block.keyboardGateClosed || noteLength <= samplesSinceNoteOn + 1)
            return from;

        const auto remaining = noteLength - samplesSinceNoteOn - 1;

        if (remaining < (uint64_t) (end - from))
            next = from + (int) remaining;
    }

    if (! riff.active || ! block.playing)
        return next;

    const auto p = block.position + from;

    // Before transport position 0 nothing plays; the sample that reaches it places the
    // riff or moves its clock.
    if (p < 0)
        return (int) juce::jmin ((juce::int64) next, -block.position);

    if (! started || (block.restartRequested && restartRequest.load (std::memory_order_relaxed)))
        return from;

    return (int) (stepClock.nextChange (block.pairLength, block.swing, repeatingDensity (block),
                                        p, block.position + next) - block.position);
}

int KTRiffClock::repeatingDensity (const Block& block) const noexcept
{
    return noteDensity >= 2 && ! block.keyboardGateClosed ? noteDensity : 0;
}

void KTRiffClock::skipTo (const Block& block, int from, int to) noexcept
{
    // What playSample does at a sample where nothing happens: the sounding note's age
    // grows, and the clock moves on.
    if (to <= from)
        return;

    if (noteSounding)
        samplesSinceNoteOn += (uint64_t) (to - from);

    if (! riff.active || ! block.playing)
        return;

    const auto p = block.position + to - 1;

    if (p >= 0)
        stepClock.skip (p, block.pairLength, block.swing, repeatingDensity (block));
}

//==============================================================================
KTRiffClock::Block KTRiffClock::readBlock() const noexcept
{
    Block block;

    const auto quantizationIndex = (size_t) juce::jlimit (0, KTGlobal::numNoteLengths - 1, (int) riff.quantization);
    block.pairLength = riff.playhead.pairLengths[quantizationIndex];

    // Without usable length tables the clock cannot run: the riff counts as stopped.
    block.playing = riff.playhead.playing.load (std::memory_order_relaxed)
                     && std::isfinite (block.pairLength) && block.pairLength > 0.0;
    block.position = riff.playhead.position.load (std::memory_order_relaxed);

    // Shuffle is 0..100 %; a value from outside (a damaged state) is limited so that
    // neither step of a pair becomes empty.
    block.swing = riff.swing >= 0.5 ? juce::jmin (riff.swing, 0.75) : 0.5;

    block.rangeEnd = juce::jlimit (0, KTGlobal::maxSteps - 1, (int) riff.range.end);
    block.rangeStart = juce::jmin ((int) riff.range.start, block.rangeEnd);

    if (riff.midiManager != nullptr)
    {
        const bool keyboardMode = riff.isSelected() && riff.midiManager->getMidiKeyboardMode();
        block.keyboardTranspose = keyboardMode;
        block.keyboardGateClosed = keyboardMode && ! riff.midiManager->isKeyHeld();
        block.heldNote = riff.midiManager->getHeldNote();
        block.channel = riff.midiManager->getOutputMidiChannel (riff.riffIndex);
    }
    else
    {
        block.channel = riff.riffIndex + 1;
    }

    block.channel = juce::jlimit (1, 16, block.channel);
    block.restartRequested = restartRequest.load (std::memory_order_relaxed);
    return block;
}

void KTRiffClock::playSample (const Block& block, int k, KTMidiAppender& out)
{
    if (noteSounding)
    {
        ++samplesSinceNoteOn;

        if (samplesSinceNoteOn >= noteLength || block.keyboardGateClosed)
            writeNoteOff (k, out);
    }

    if (! riff.active || ! block.playing)
        return;

    const auto p = block.position + k;

    // Before transport position 0 (a caller that did not skip the pre-roll) there is
    // no step to play.
    if (p < 0)
        return;

    const auto clock = KTStepClock::readingAt (p, block.pairLength, block.swing);

    const bool placing = ! started || (block.restartRequested && restartRequest.load (std::memory_order_relaxed));
    const bool wrapped = ! placing && clock.counter != stepClock.getPreviousCounter()
                           && stepClock.previousPhaseAbove (clock.phase);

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
        repeatForDensity (block, clock, k, out);
    }

    stepClock.remember (p, block.pairLength, block.swing, clock);
}

//==============================================================================
void KTRiffClock::placeFromTransport (const Block& block, uint64_t counter)
{
    const int len = block.rangeEnd - block.rangeStart + 1;
    const auto offset = (int) (counter % (uint64_t) len);

    if (riff.motion == motionBackwards)
    {
        currentStep = (int8_t) (block.rangeEnd - offset);
    }
    else
    {
        currentStep = (int8_t) (block.rangeStart + offset);

        if (riff.motion == motionPingPong)
        {
            pingPongLeg = 0;
            direction = 1;
        }
    }

    previousStep = (int8_t) (block.rangeStart + ((currentStep - block.rangeStart - direction + 2 * len) % len));
    restartRequest.store (false, std::memory_order_relaxed);
}

void KTRiffClock::advance (const Block& block)
{
    previousStep = currentStep;
    int c = currentStep + direction;
    bool loopComplete = false;

    if (riff.motion == motionPingPong)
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
                pingPongLeg = pingPongLeg.load() == 0 ? 1 : 0;
                direction = pingPongLeg.load() == 0 ? 1 : -1;
                loopComplete = true;

                riff.post (KTSequencer::motionNotice);
            }
        }
    }
    else
    {
        const int wrapTo = riff.motion == motionBackwards ? block.rangeEnd : block.rangeStart;

        if (c < block.rangeStart || c > block.rangeEnd)
            c = wrapTo;

        loopComplete = c == wrapTo;
    }

    currentStep = (int8_t) c;

    if (riff.infinity && loopComplete)
    {
        ++riff.loopCount;

        if (riff.loopCount >= riff.infinityTimes)
        {
            riff.randomizeAll();
            riff.loopCount = 0;
        }
    }
}

int KTRiffClock::stepAfterAdvance (const Block& block) const noexcept
{
    const int c = currentStep + direction;

    if (riff.motion == motionPingPong)
        return juce::jlimit (block.rangeStart, block.rangeEnd, c);

    if (c < block.rangeStart || c > block.rangeEnd)
        return riff.motion == motionBackwards ? block.rangeEnd : block.rangeStart;

    return c;
}

//==============================================================================
void KTRiffClock::startStep (const Block& block, const KTStepClock::Reading& clock, int k, KTMidiAppender& out)
{
    samplesIntoStep = truncateToSamples (clock.share * clock.phase * block.pairLength);

    const auto& cur = stepAt (currentStep);
    const auto& prev = stepAt (previousStep);

    const bool hold = riff.sustain && ! cur.sounds() && noteLength != 0;

    // A tie joins cur to the note that actually sounds. With nothing sounding (the
    // transport just started, a restart, a note that ended early) or with another pitch
    // sounding (the previous step was edited or a restart placed the riff), equal
    // neighbours would otherwise leave cur silent or ring the wrong pitch through it.
    const bool tied = riff.tie && noteSounding && notePitch == (cur.pitch & 0x7f)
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

void KTRiffClock::startNewNote (const Block& block, const KTStep& cur, const KTStepClock::Reading& clock,
                                int k, KTMidiAppender& out)
{
    // The byte keeps the low 7 bits of a pitch from outside 0..127 (a damaged state).
    notePitch = (uint8_t) (cur.pitch & 0x7f);
    noteDensity = cur.density;
    noteVelocity = (juce::uint8) velocityByte ((float) cur.volume * 0.01f);

    if (noteDensity > 1 || riff.sustain || (riff.tie && nextStepContinuesTie (block, cur)))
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

bool KTRiffClock::nextStepContinuesTie (const Block& block, const KTStep& cur) const noexcept
{
    const int len = block.rangeEnd - block.rangeStart + 1;
    const int next = block.rangeStart + ((currentStep - block.rangeStart + direction + 2 * len) % len);
    const auto& nextStep = stepAt (next);
    return nextStep.sounds() && nextStep.pitch == cur.pitch;
}

void KTRiffClock::sendNote (const Block& block, int channel, int k, KTMidiAppender& out)
{
    const juce::uint8 noteOn[] { (juce::uint8) (0x90 + juce::jlimit (1, 16, channel) - 1),
                                 (juce::uint8) noteNumberToSend (block),
                                 noteVelocity };
    out.add (noteOn, 3, k);

    // The note ends on the channel and note it started with.
    lastNoteOff = { (juce::uint8) (0x80 | (noteOn[0] & 0x0f)), noteOn[1], 0 };
    samplesSinceNoteOn = 0;
    noteSounding = true;
}

int KTRiffClock::noteNumberToSend (const Block& block) const noexcept
{
    int note = notePitch;

    if (block.keyboardTranspose)
    {
        note = juce::jlimit (0, 127, note + block.heldNote - 60);
        note = riff.scale.nearestPitch (note, 1, 0, 127);
    }

    return note & 0x7f;
}

void KTRiffClock::repeatForDensity (const Block& block, const KTStepClock::Reading& clock, int k, KTMidiAppender& out)
{
    // A step whose length is a whole number of samples reaches phase 1 exactly on its
    // last sample (the clock's f > w is strict); that is the end of the step, not
    // another repeat, which would sound for one sample only.
    if (noteDensity < 2 || clock.phase >= 1.0)
        return;

    if (! stepClock.entersNextSegment (block.position + k, block.pairLength, block.swing, clock, noteDensity))
        return;

    if (noteSounding)
        writeNoteOff (k, out);

    noteLength = heldNoteLength;
    sendNote (block, (lastNoteOff[0] & 0x0f) + 1, k, out);     // the channel the note started on
}

//==============================================================================
void KTRiffClock::writeNoteOff (int k, KTMidiAppender& out)
{
    out.add (lastNoteOff.data(), (int) lastNoteOff.size(), k);
    noteSounding = false;
}

juce::MidiMessage KTRiffClock::buildNoteOff() const noexcept
{
    return juce::MidiMessage (lastNoteOff[0], lastNoteOff[1], lastNoteOff[2]);
}

void KTRiffClock::stopAtEndOfBlock (const Block& block, int lastSample, KTMidiAppender& out)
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
        riff.loopCount = 0;
        started = false;
    }
}

void KTRiffClock::updateDisplayStep (const Block& block) noexcept
{
    // The step the grid shows is the one sounding two blocks ahead, which hides the
    // host's output latency.
    const auto ahead = (juce::int64) (blockSize > 0 ? blockSize : 0);
    const auto p = juce::jmax ((juce::int64) 0, block.position + 2 * ahead);
    const auto clock = KTStepClock::readingAt (p, block.pairLength, block.swing);

    int shown = currentStep;

    if (clock.counter != stepClock.getPreviousCounter() && stepClock.previousPhaseAbove (clock.phase))
        shown = stepAfterAdvance (block);

    displayStep.store ((uint8_t) juce::jlimit (0, KTGlobal::maxSteps - 1, shown), std::memory_order_relaxed);
}

const KTStep& KTRiffClock::stepAt (int index) const noexcept
{
    return riff.steps[(size_t) juce::jlimit (0, KTGlobal::maxSteps - 1, index)];
}
