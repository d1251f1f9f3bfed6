#include "KTSavedRiff.h"
#include "KTDice.h"
#include "KTXml.h"

// The XML form of one riff. Everything read here comes from outside (a host project, a
// presets file, an imported preset), so every value is forced into the range the model
// accepts before it reaches a setter.
//
// The reader runs on the audio thread too (fast-preset MIDI commands load a preset
// inside block processing), so it allocates nothing of its own: tags and attribute names
// are plain literals and the steps are built on the stack.

namespace
{
    constexpr int maxPitch = 127;
    constexpr int maxPercent = 100;
    constexpr int maxInfinityTimes = 32;

    void writeStep (juce::XmlElement& s, const KTStep& step)
    {
        s.setAttribute ("initialized", step.initialized ? 1 : 0);
        s.setAttribute ("active", step.active ? 1 : 0);
        s.setAttribute ("pitch", (int) step.pitch);
        s.setAttribute ("duration", (int) step.duration);
        s.setAttribute ("volume", (int) step.volume);
        s.setAttribute ("density", (int) step.density);
        s.setAttribute ("lock-pitch", step.lockPitch ? 1 : 0);
        s.setAttribute ("lock-duration", step.lockDuration ? 1 : 0);
        s.setAttribute ("lock-volume", step.lockVolume ? 1 : 0);
        s.setAttribute ("lock-density", step.lockDensity ? 1 : 0);
    }

    KTStep readStep (const juce::XmlElement& s)
    {
        KTStep step;
        step.initialized  = KTXml::getExactlyOne (s, "initialized");
        step.active       = KTXml::getExactlyOne (s, "active");
        step.pitch        = KTXml::getInt (s, "pitch", 60, 0, maxPitch);
        step.duration     = (uint8_t) KTXml::getInt (s, "duration", 100, KTDice::durationMin, KTDice::durationMax);
        step.volume       = (uint8_t) KTXml::getInt (s, "volume", 100, 0, maxPercent);
        step.density      = (uint8_t) KTXml::getInt (s, "density", 1, KTDice::densityMin, KTDice::densityMax);
        step.lockPitch    = KTXml::getBool (s, "lock-pitch", false);
        step.lockDuration = KTXml::getBool (s, "lock-duration", false);
        step.lockVolume   = KTXml::getBool (s, "lock-volume", false);
        step.lockDensity  = KTXml::getBool (s, "lock-density", false);
        return step;
    }

    /** A dice range: both ends inside lo..hi, the end raised to the start when smaller. */
    juce::Range<int> readRange (const juce::XmlElement& e, const char* startName, const char* endName,
                                int defaultStart, int defaultEnd, int lo, int hi)
    {
        const auto start = KTXml::getInt (e, startName, defaultStart, lo, hi);
        const auto end   = KTXml::getInt (e, endName, defaultEnd, lo, hi);
        return { start, juce::jmax (start, end) };
    }
}

//==============================================================================
KTSavedRiff KTSavedRiff::readFromXml (const juce::XmlElement& e)
{
    KTSavedRiff r;

    r.mode = (KTMode) KTXml::getInt (e, "mode", modePitch, modePitch, modeDensity);
    r.pitchForAll = (uint8_t) KTXml::getInt (e, "pitch", 60, 0, maxPitch);
    r.durationForAll = (uint8_t) KTXml::getInt (e, "duration", 100, KTDice::durationMin, KTDice::durationMax);
    r.volumeForAll = (uint8_t) KTXml::getInt (e, "volume", 80, 0, maxPercent);
    r.stepsCount = (uint8_t) KTXml::getInt (e, "steps-count", 16, 1, KTGlobal::maxSteps);
    const int count = r.stepsCount;

    if (auto* range = KTXml::findChild (&e, "Range"))
    {
        // A missing end means the riff's last step; both ends stay inside the steps count.
        const auto start = KTXml::getInt (*range, "start", 0, 0, count - 1);
        const auto end   = KTXml::getInt (*range, "end", count - 1, 0, count - 1);
        r.hasRange = true;
        r.range = { (uint8_t) start, (uint8_t) juce::jmax (start, end) };
    }

    if (auto* s = KTXml::findChild (&e, "Scale"))
    {
        r.hasScale = true;
        r.key = (uint8_t) KTXml::getInt (*s, "key", 0, 0, 11);

        // The file holds the id minus 1. An id that names no scale (-1 + 1 = 0 included)
        // falls back to the default scale inside setType.
        r.scaleType = (uint16_t) (KTXml::getInt (*s, "type", KTGlobal::defaultScaleId - 1, -1, 0xfffe) + 1);
    }

    if (auto* stepsElement = KTXml::findChild (&e, "Steps"))
    {
        if (stepsElement->getNumChildElements() == KTGlobal::maxSteps)
        {
            size_t i = 0;

            for (auto* s : stepsElement->getChildIterator())
                r.steps[i++] = readStep (*s);

            r.hasSteps = true;
        }
    }

    if (auto* d = KTXml::findChild (&e, "Dice"))
    {
        r.hasDice = true;
        r.lockPitch    = KTXml::getBool (*d, "lock-pitch", false);
        r.lockDuration = KTXml::getBool (*d, "lock-duration", false);
        r.lockVolume   = KTXml::getBool (*d, "lock-volume", false);
        r.lockDensity  = KTXml::getBool (*d, "lock-density", false);
        r.pitch    = readRange (*d, "pitch-start", "pitch-end", 60, 72, KTDice::pitchMin, KTDice::pitchMax);
        r.duration = readRange (*d, "duration-start", "duration-end", 50, 100, KTDice::durationMin, KTDice::durationMax);
        r.volume   = readRange (*d, "volume-start", "volume-end", 60, 100, KTDice::volumeMin, KTDice::volumeMax);
        r.density  = readRange (*d, "density-start", "density-end", 1, 8, KTDice::densityMin, KTDice::densityMax);

        // The active-notes count never exceeds the steps count, as the model keeps it. The
        // root-notes count and the density steps may exceed it (fewer steps leave them
        // as they were), so they are read within their own limits: a riff saved that way
        // comes back as it was. A missing root-notes count takes a new riff's value.
        r.activeNotes = (uint8_t) KTXml::getInt (*d, "active-notes", 16, 0, count);
        r.rootNotes = (uint8_t) KTXml::getInt (*d, "root-notes", 4, 0, KTGlobal::maxSteps);
        r.rootNotesOn = KTXml::getBool (*d, "root-notes-on", true);
        r.densitySteps = (uint8_t) KTXml::getInt (*d, "density-steps", 2, 0, KTGlobal::maxSteps);
    }

    r.quantization = (KTNoteLength) KTXml::getInt (e, "quantization", noteLength1_16, 0, KTGlobal::numNoteLengths - 1);
    r.shuffle = KTXml::getDouble (e, "shuffle", 0.0, 0.0, 100.0);
    r.motion = (KTMotion) KTXml::getInt (e, "motion", motionForward, motionForward, motionPingPong);
    r.tie = KTXml::getBool (e, "tie", false);
    r.sustain = KTXml::getBool (e, "sustain", false);
    r.infinity = KTXml::getBool (e, "infinity", false);
    r.infinityTimes = (uint8_t) KTXml::getInt (e, "infinity-times", 1, 0, maxInfinityTimes);
    r.octaveState = (uint8_t) KTXml::getInt (e, "octave-state", 2, 0, KTGlobal::numOctaveStates - 1);

    // A missing flag keeps the riff's own.
    r.hasActive = e.hasAttribute ("sequencer-Active");
    r.active = KTXml::getBool (e, "sequencer-Active", true);
    return r;
}

void KTSavedRiff::writeToXml (juce::XmlElement& element) const
{
    element.setAttribute ("mode", (int) mode);
    element.setAttribute ("steps-count", (int) stepsCount);
    element.setAttribute ("quantization", (int) quantization);
    element.setAttribute ("shuffle", shuffle);
    element.setAttribute ("infinity", infinity ? 1 : 0);
    element.setAttribute ("infinity-times", (int) infinityTimes);
    element.setAttribute ("motion", (int) motion);
    element.setAttribute ("pitch", (int) pitchForAll);
    element.setAttribute ("duration", (int) durationForAll);
    element.setAttribute ("volume", (int) volumeForAll);
    element.setAttribute ("tie", tie ? 1 : 0);
    element.setAttribute ("sustain", sustain ? 1 : 0);
    element.setAttribute ("octave-state", (int) octaveState);
    element.setAttribute ("sequencer-Active", active ? 1 : 0);

    auto* rangeElement = element.createNewChildElement ("Range");
    rangeElement->setAttribute ("start", (int) range.start);
    rangeElement->setAttribute ("end", (int) range.end);

    // All 64 steps, whatever the steps count: a shorter riff keeps the notes beyond its
    // end, and they come back when it is lengthened again.
    auto* stepsElement = element.createNewChildElement ("Steps");

    for (const auto& step : steps)
        writeStep (*stepsElement->createNewChildElement ("S"), step);

    auto* diceElement = element.createNewChildElement ("Dice");
    diceElement->setAttribute ("lock-pitch", lockPitch ? 1 : 0);
    diceElement->setAttribute ("lock-duration", lockDuration ? 1 : 0);
    diceElement->setAttribute ("lock-volume", lockVolume ? 1 : 0);
    diceElement->setAttribute ("lock-density", lockDensity ? 1 : 0);
    diceElement->setAttribute ("pitch-start", pitch.getStart());
    diceElement->setAttribute ("pitch-end", pitch.getEnd());
    diceElement->setAttribute ("duration-start", duration.getStart());
    diceElement->setAttribute ("duration-end", duration.getEnd());
    diceElement->setAttribute ("volume-start", volume.getStart());
    diceElement->setAttribute ("volume-end", volume.getEnd());
    diceElement->setAttribute ("density-start", density.getStart());
    diceElement->setAttribute ("density-end", density.getEnd());
    diceElement->setAttribute ("active-notes", (int) activeNotes);
    diceElement->setAttribute ("root-notes", (int) rootNotes);
    diceElement->setAttribute ("root-notes-on", rootNotesOn ? 1 : 0);
    diceElement->setAttribute ("density-steps", (int) densitySteps);

    auto* scaleElement = element.createNewChildElement ("Scale");
    scaleElement->setAttribute ("key", (int) key);
    scaleElement->setAttribute ("type", (int) scaleType - 1);
}
