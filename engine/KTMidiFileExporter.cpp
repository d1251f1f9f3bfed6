#include "KTMidiFileExporter.h"
#include "KTFileWriter.h"

#include "KTManager.h"
#include "KTPlayhead.h"
#include "KTSequencer.h"

#include <cmath>
#include <numeric>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
    constexpr juce::int64 maxLengthInTicks = (juce::int64) KTMidiFileExporter::maxBars * KTMidiFileExporter::ticksPerWholeNote;

    // The copies play at the processor's sample rate and tempo, so the file holds the
    // very sample times of playback, rounded to ticks. A long or slow export would mean
    // tens of millions of samples per riff and a drag that stalls the editor: beyond
    // about two million samples per riff (some 23 bars at 120 BPM and 44100 Hz) the
    // copies play at a coarser rate that still gives at least eight samples per tick, so
    // an event may then land one tick from where the processor's rate would round it.
    // Below one sample per tick (a tempo and rate no host uses) they play at one sample
    // per tick.
    constexpr double maxSamplesPerRiff = 2097152.0;   // 2^21
    constexpr double minRunWholeNote = (double) KTMidiFileExporter::ticksPerWholeNote;

    constexpr int runBlockSize = 4096;
    constexpr double fallbackTempo = 120.0;
    constexpr double fallbackSampleRate = 44100.0;

    // A host that links to a dropped file rather than copying it reads it for as long as
    // the project stays open; a day is the longest an export is kept.
    const juce::RelativeTime oldExportAge = juce::RelativeTime::days (1.0);

    bool isValidRiffIndex (int riff) noexcept     { return riff >= 0 && riff < KTGlobal::numRiffs; }

    bool isActive (const KTSequencer& riff)
    {
        const juce::ScopedLock sl (riff.getLock());
        return riff.isActive();
    }

    /** The step length of each note length in ticks, from the transport's own table. */
    juce::int64 stepLengthInTicks (KTNoteLength quantization)
    {
        KTPlayhead table;
        table.updateLengths ((double) KTMidiFileExporter::ticksPerWholeNote);
        const auto index = (size_t) juce::jlimit (0, KTGlobal::numNoteLengths - 1, (int) quantization);
        return juce::jmax ((juce::int64) 1, (juce::int64) std::llround (table.noteLengths[index]));
    }

    /** The ticks after which one riff plays exactly as from its start again. */
    juce::int64 loopLengthInTicks (const KTSequencer& riff)
    {
        const juce::ScopedLock sl (riff.getLock());

        const auto range = riff.getRange();
        const int rangeEnd = juce::jlimit (0, KTGlobal::maxSteps - 1, (int) range.end);
        const int rangeStart = juce::jmin ((int) range.start, rangeEnd);
        juce::int64 steps = rangeEnd - rangeStart + 1;

        if (riff.getMotion() == motionPingPong)
            steps *= 2;   // there and back: each end step plays twice

        if (riff.getShuffle() > 0.0 && (steps % 2) != 0)
            steps *= 2;

        return steps * stepLengthInTicks (riff.getQuantization());
    }

    juce::int64 commonLength (const std::vector<juce::int64>& loops)
    {
        juce::int64 length = 0;

        for (auto loop : loops)
        {
            if (loop >= maxLengthInTicks)
                return maxLengthInTicks;

            length = length == 0 ? loop : std::lcm (length, loop);

            if (length >= maxLengthInTicks)
                return maxLengthInTicks;
        }

        return length;
    }

    std::vector<int> validRiffs (const std::vector<int>& riffs)
    {
        std::vector<int> result;

        for (auto r : riffs)
            if (isValidRiffIndex (r) && std::find (result.begin(), result.end(), r) == result.end())
                result.push_back (r);

        std::sort (result.begin(), result.end());
        return result;
    }

    double currentTempo (const KTManager& manager)
    {
        const double bpm = manager.getTempo();
        return std::isfinite (bpm) && bpm > 0.0 ? bpm : fallbackTempo;
    }

    double runWholeNote (const KTManager& manager, double bpm, juce::int64 lengthInTicks)
    {
        const double wholeNotes = juce::jmax (1.0, (double) lengthInTicks / KTMidiFileExporter::ticksPerWholeNote);
        const double maxRunWholeNote = juce::jmax (minRunWholeNote, maxSamplesPerRiff / wholeNotes);

        double rate = manager.getMidiManager().getSampleRate();

        if (! std::isfinite (rate) || rate <= 0.0)
            rate = fallbackSampleRate;

        const double wholeNote = 240.0 / bpm * rate;

        if (! std::isfinite (wholeNote))
            return maxRunWholeNote;

        return juce::jlimit (minRunWholeNote, maxRunWholeNote, wholeNote);
    }

    //==============================================================================
    /** Private copies of the exported riffs and the transport they play from. */
    struct Rehearsal
    {
        struct Event
        {
            juce::int64 sample;
            juce::MidiMessage message;
        };

        Rehearsal (KTManager& manager, const std::vector<int>& riffs)
        {
            for (auto r : riffs)
            {
                auto& source = manager.getRiff (r);
                auto copy = std::make_unique<KTSequencer> (transport, nullptr, (uint8_t) r);
                copy->copyFromOther (&source);
                copy->setInfinity (false, false);   // an export never re-rolls
                copy->setActive (isActive (source)); // a switched-off riff plays nothing: its track stays empty
                copies.push_back (std::move (copy));
            }

            events.resize (copies.size());
        }

        void play (double wholeNote, juce::int64 numSamples)
        {
            transport.updateLengths (wholeNote);
            transport.playing.store (true);

            juce::MidiBuffer buffer;

            for (juce::int64 position = 0; position < numSamples; position += runBlockSize)
            {
                const auto n = (int) juce::jmin ((juce::int64) runBlockSize, numSamples - position);
                transport.position.store (position);

                for (size_t i = 0; i < copies.size(); ++i)
                {
                    buffer.clear();
                    copies[i]->setBlockSize (n);
                    copies[i]->getNextAudioBlock (juce::AudioSourceChannelInfo (nullptr, 0, n), buffer);

                    for (const auto meta : buffer)
                        events[i].push_back ({ position + meta.samplePosition, meta.getMessage() });
                }
            }
        }

        KTPlayhead transport;
        std::vector<std::unique_ptr<KTSequencer>> copies;
        std::vector<std::vector<Event>> events;
    };

    /** One riff's track: its name, its events up to the end of the loop, a note-off at
        the end for a note still sounding, and the end of the track there. */
    juce::MidiMessageSequence buildRiffTrack (int riff, int channel, const std::vector<Rehearsal::Event>& events,
                                              double wholeNote, juce::int64 length)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, "Riff " + juce::String (riff + 1)), 0.0);

        const double ticksPerSample = (double) KTMidiFileExporter::ticksPerWholeNote / wholeNote;
        int soundingNote = -1;

        for (const auto& e : events)
        {
            const auto tick = (juce::int64) std::llround ((double) e.sample * ticksPerSample);

            // A note-on at the end belongs to the next loop.
            if (tick > length || (tick == length && e.message.isNoteOn()))
                break;

            auto message = e.message;
            message.setChannel (channel);

            if (message.isNoteOn())
                soundingNote = message.getNoteNumber();
            else if (message.isNoteOff())
                soundingNote = -1;

            message.setTimeStamp ((double) tick);
            track.addEvent (message);
        }

        if (soundingNote >= 0)
            track.addEvent (juce::MidiMessage::noteOff (channel, soundingNote), (double) length);

        track.addEvent (juce::MidiMessage::endOfTrack(), (double) length);
        return track;
    }

    /** 4/4 with the standard metronome values: 24 MIDI clocks per click and 8 notated
        32nd notes per quarter note (the framework's own event writes 1 and 96, which
        notation programs read as a strange beat). */
    juce::MidiMessage fourFourTimeSignature()
    {
        return juce::MidiMessage (0xff, 0x58, 0x04, 4, 2, 24, 8);
    }

    juce::MidiMessageSequence buildTempoTrack (double bpm, juce::int64 length)
    {
        const auto microsecondsPerQuarter = juce::jlimit (1, 0xffffff, juce::roundToInt (60000000.0 / bpm));

        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0.0);
        track.addEvent (fourFourTimeSignature(), 0.0);
        track.addEvent (juce::MidiMessage::endOfTrack(), (double) length);
        return track;
    }

    /** A folder in the shared temporary folder is ours only when no one else made it: a
        link planted there, or a folder we cannot restrict to ourselves, is refused. */
    bool makePrivateFolder (const juce::File& folder)
    {
        if (folder.isSymbolicLink() || ! folder.createDirectory() || ! folder.isDirectory())
            return false;

       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        return ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0;
       #else
        return true;
       #endif
    }
}

//==============================================================================
KTMidiFileExporter::KTMidiFileExporter (KTManager& managerToUse, const juce::File& folder)
    : manager (managerToUse),
      exportFolder (folder == juce::File() ? getDefaultExportFolder() : folder)
{
}

std::vector<int> KTMidiFileExporter::getExportedRiffs() const
{
    const auto allMode = manager.getAllMode();
    const auto selected = (int) manager.getSelectedRiff();
    std::vector<int> riffs;

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        if ((allMode || r == selected) && isActive (manager.getRiff (r)))
            riffs.push_back (r);

    return riffs;
}

bool KTMidiFileExporter::hasRiffsToExport() const
{
    return ! getExportedRiffs().empty();
}

juce::int64 KTMidiFileExporter::getLengthInTicks (const KTManager& manager, const std::vector<int>& riffs)
{
    std::vector<juce::int64> loops;

    for (auto r : validRiffs (riffs))
        loops.push_back (loopLengthInTicks (manager.getRiff (r)));

    return commonLength (loops);
}

juce::MidiFile KTMidiFileExporter::createMidiFile() const
{
    return createMidiFile (getExportedRiffs());
}

juce::MidiFile KTMidiFileExporter::createMidiFile (const std::vector<int>& requested) const
{
    const auto riffs = validRiffs (requested);
    const double bpm = currentTempo (manager);

    // The length is read from the copies, so a riff edited meanwhile cannot give a
    // length that does not fit the notes.
    Rehearsal rehearsal (manager, riffs);
    std::vector<juce::int64> loops;

    for (const auto& copy : rehearsal.copies)
        loops.push_back (loopLengthInTicks (*copy));

    const auto length = commonLength (loops);
    const double wholeNote = runWholeNote (manager, bpm, length);

    // One sample past the end, so that a note-off falling on the end is in.
    const auto numSamples = (juce::int64) std::ceil ((double) length * wholeNote / (double) ticksPerWholeNote) + 1;
    rehearsal.play (wholeNote, numSamples);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (buildTempoTrack (bpm, length));

    for (size_t i = 0; i < riffs.size(); ++i)
    {
        const int channel = manager.getMidiManager().getOutputMidiChannel (riffs[i]);
        file.addTrack (buildRiffTrack (riffs[i], channel, rehearsal.events[i], wholeNote, length));
    }

    return file;
}

//==============================================================================
juce::Result KTMidiFileExporter::writeTo (const juce::File& destination) const
{
    if (! hasRiffsToExport())
        return juce::Result::fail ("No riff to save: every riff of the export is switched off.");

    const auto file = createMidiFile();
    return KTFileWriter::write (destination, [&file] (juce::OutputStream& out) { return file.writeTo (out, 1); });
}

juce::Result KTMidiFileExporter::writeToTemporaryFile (const juce::String& name, juce::File& written) const
{
    written = juce::File();
    const auto fileName = makeLegalFileName (name) + ".mid";

    if (! makePrivateFolder (exportFolder))
        return juce::Result::fail ("Could not save " + fileName + ": the folder " + exportFolder.getFullPathName()
                                   + " could not be made private to this user");

    removeOldExports();

    // A file of its own for every export, never written again: a host that links to a
    // dropped file must not see it change. The name comes first, as the host shows it.
    const auto stem = makeLegalFileName (name) + " " + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    const auto target = exportFolder.getNonexistentChildFile (stem, ".mid", true);
    auto result = writeTo (target);

    if (result.wasOk())
        written = target;

    return result;
}

void KTMidiFileExporter::removeOldExports() const
{
    const auto cutoff = juce::Time::getCurrentTime() - oldExportAge;

    for (const auto& entry : juce::RangedDirectoryIterator (exportFolder, false, "*.mid", juce::File::findFiles))
        if (entry.getModificationTime() < cutoff)
            entry.getFile().deleteFile();
}

juce::String KTMidiFileExporter::getSuggestedName() const
{
    const auto riffs = getExportedRiffs();
    const auto riffPart = riffs.size() == 1 ? " Riff " + juce::String (riffs.front() + 1) : juce::String();

    return makeLegalFileName (manager.getLoadedPreset(), maxFileNameLength - riffPart.length()) + riffPart;
}

juce::String KTMidiFileExporter::makeLegalFileName (const juce::String& name, int maxLength)
{
    juce::String cleaned;

    for (auto c : name)
        if (c >= 0x20 && c != 0x7f)
            cleaned << juce::String::charToString (c);

    // Leading dots hide a file, trailing dots and spaces are dropped by Windows.
    auto legal = juce::File::createLegalFileName (cleaned).trimCharactersAtStart (". ").substring (0, maxLength)
                    .trimCharactersAtEnd (". ");

    return legal.isEmpty() ? juce::String (KTGlobal::productName) : legal;
}

juce::File KTMidiFileExporter::getDefaultExportFolder()
{
    const auto user = makeLegalFileName (juce::SystemStats::getLogonName());
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
             .getChildFile (juce::String (KTGlobal::makerName) + " " + KTGlobal::productName + " MIDI " + user);
}
