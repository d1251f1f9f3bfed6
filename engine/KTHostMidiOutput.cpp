#include "KTHostMidiOutput.h"
#include "KTMidiAppender.h"

namespace
{
    // Room kept at the end of a block: every riff's share (its sounding note's note-off
    // and the panic's events).
    constexpr int reservedEvents = KTGlobal::numRiffs * KTNoteAdmission::reservedEventsPerRiff;
}

int KTHostMidiOutput::eventLimitFor (juce::AudioProcessor::WrapperType wrapper) noexcept
{
    // Only the VST3 wrapper is known to drop what passes a count. The standalone
    // program's buffer goes to its own synthesiser and takes every event.
    return wrapper == juce::AudioProcessor::wrapperType_VST3 ? vst3EventLimit : noEventLimit;
}

void KTHostMidiOutput::setEventLimit (int maxEventsPerBlock) noexcept
{
    eventLimit = juce::jmax (reservedEvents + 1, maxEventsPerBlock);
    updateEventsPerBlock();
}

void KTHostMidiOutput::prepare (int maxEventsPerRiff)
{
    // A block brings each riff's events, at most one note-off a riff that routing changes
    // left, and the panic's events.
    const auto mostEvents = (juce::int64) KTGlobal::numRiffs * (juce::jmax (0, maxEventsPerRiff) + 1) + reservedEvents;
    const auto bytes = (size_t) juce::jmin (mostEvents, (juce::int64) eventLimit) * KTMidiAppender::bytesPerNoteEvent;

    // Storage already sized for this many, wherever it is now, still serves.
    if (sizedStorage != nullptr && bytes <= preparedBytes)
        return;

    spare.ensureSize (bytes);
    sizedStorage = spare.data.begin();
    preparedBytes = bytes;
    updateEventsPerBlock();
}

void KTHostMidiOutput::startBlock (juce::MidiBuffer& host)
{
    // The host's buffer is the host's object, handed in anew each block, so it can't be
    // sized beforehand. The storage sized in prepare() goes to it by a swap, at the first
    // block; a host keeps its buffer, so the storage stays there from then on.
    if (sizedStorage != nullptr && host.data.begin() != sizedStorage)
    {
        if (spare.data.begin() == sizedStorage)
            host.swapWith (spare);
        else
            host.ensureSize (preparedBytes);    // a host that changed its buffer: each is sized once
    }

    host.clear();
}

void KTHostMidiOutput::addNoteOffAheadOfRiff (juce::MidiBuffer& host, int riff, const juce::MidiMessage& noteOff, int sample)
{
    if (juce::isPositiveAndBelow (riff, KTGlobal::numRiffs) && noteOff.getRawDataSize() > 0
         && admit (riff, noteOff.getRawData(), host.getNumEvents()))
        host.addEvent (noteOff, sample);
}

void KTHostMidiOutput::addRiffEvents (juce::MidiBuffer& host, const RiffEvents& riffs)
{
    // A riff that does not feed the host has nothing waiting: its cursor is its end.
    std::array<juce::MidiBufferIterator, KTGlobal::numRiffs> next {}, end {};

    for (size_t k = 0; k < riffs.size(); ++k)
    {
        if (riffs[k] == nullptr)
            continue;

        next[k] = riffs[k]->cbegin();
        end[k] = riffs[k]->cend();
    }

    KTMidiAppender out (host);
    auto numEvents = host.getNumEvents();

    for (;;)
    {
        // The earliest waiting event; at equal positions the lowest riff.
        int riff = -1;

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            if (next[(size_t) k] != end[(size_t) k]
                 && (riff < 0 || (*next[(size_t) k]).samplePosition < (*next[(size_t) riff]).samplePosition))
                riff = k;

        if (riff < 0)
            return;

        const auto event = *next[(size_t) riff]++;

        if (event.numBytes < 1 || ! admit (riff, event.data, numEvents))
            continue;

        out.add (event.data, event.numBytes, event.samplePosition);
        ++numEvents;
    }
}

void KTHostMidiOutput::updateEventsPerBlock() noexcept
{
    // The storage sized in prepare() holds every event a block of the prepared length can
    // bring, so only a longer block (a host that sends more than it prepared for) meets
    // it: that one leaves out later notes rather than grow the storage on the audio thread.
    eventsPerBlock = sizedStorage == nullptr
                       ? eventLimit
                       : (int) juce::jmin ((size_t) eventLimit, preparedBytes / KTMidiAppender::bytesPerNoteEvent);
}

bool KTHostMidiOutput::admit (int riff, const juce::uint8* bytes, int numEventsSoFar) noexcept
{
    // Once a note-on finds no room no later one of the block does (the count only grows),
    // so the reserve holds every note-off still to come.
    return admissions[(size_t) riff].admit (bytes, (juce::int64) eventsPerBlock - numEventsSoFar, reservedEvents);
}
