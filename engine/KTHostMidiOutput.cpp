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
}

void KTHostMidiOutput::prepare (int maxEventsPerRiff) noexcept
{
    const auto mostEvents = (juce::int64) KTGlobal::numRiffs * juce::jmax (0, maxEventsPerRiff) + reservedEvents;
    preparedBytes = (size_t) juce::jmin (mostEvents, (juce::int64) eventLimit) * KTMidiAppender::bytesPerNoteEvent;
}

bool KTHostMidiOutput::hostHeardSoundingNote (int riff) const noexcept
{
    return ! juce::isPositiveAndBelow (riff, KTGlobal::numRiffs) || ! admissions[(size_t) riff].isSoundingNoteLeftOut();
}

void KTHostMidiOutput::addRiffEvents (juce::MidiBuffer& host, const RiffEvents& riffs)
{
    // A riff that does not feed the host has nothing waiting: its cursor is its end.
    std::array<juce::MidiBufferIterator, KTGlobal::numRiffs> next {}, end {};
    int bytesToAdd = 0;

    for (size_t k = 0; k < riffs.size(); ++k)
    {
        if (riffs[k] == nullptr)
            continue;

        next[k] = riffs[k]->cbegin();
        end[k] = riffs[k]->cend();
        bytesToAdd += riffs[k]->data.size();
    }

    if (bytesToAdd == 0)
        return;

    // The host's buffer takes the busiest block's size the first time a block brings
    // events, rather than whenever one outgrows it: after that, playback allocates
    // nothing.
    host.ensureSize (juce::jmax (preparedBytes, (size_t) (host.data.size() + bytesToAdd)));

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

bool KTHostMidiOutput::admit (int riff, const juce::uint8* bytes, int numEventsSoFar) noexcept
{
    // Once a note-on finds no room no later one of the block does (the count only grows),
    // so the reserve holds every note-off still to come.
    return admissions[(size_t) riff].admit (bytes, (juce::int64) eventLimit - numEventsSoFar, reservedEvents);
}
