#include "KTSequencer.h"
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
void KTSequencer::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    element->setAttribute ("mode", (int) mode);
    element->setAttribute ("steps-count", (int) stepsCount);
    element->setAttribute ("quantization", (int) quantization);
    element->setAttribute ("shuffle", shuffle);
    element->setAttribute ("infinity", infinity ? 1 : 0);
    element->setAttribute ("infinity-times", (int) infinityTimes);
    element->setAttribute ("motion", (int) motion);
    element->setAttribute ("pitch", (int) pitchForAll);
    element->setAttribute ("duration", (int) durationForAll);
    element->setAttribute ("volume", (int) volumeForAll);
    element->setAttribute ("tie", tie ? 1 : 0);
    element->setAttribute ("sustain", sustain ? 1 : 0);
    element->setAttribute ("octave-state", (int) octaveState);
    element->setAttribute ("sequencer-Active", active ? 1 : 0);

    auto* rangeElement = element->createNewChildElement ("Range");
    rangeElement->setAttribute ("start", (int) range.start);
    rangeElement->setAttribute ("end", (int) range.end);

    // All 64 steps, whatever the steps count: a shorter riff keeps the notes beyond its
    // end, and they come back when it is lengthened again.
    auto* stepsElement = element->createNewChildElement ("Steps");

    for (const auto& step : steps)
        writeStep (*stepsElement->createNewChildElement ("S"), step);

    auto* diceElement = element->createNewChildElement ("Dice");
    diceElement->setAttribute ("lock-pitch", dice.getLockPitch() ? 1 : 0);
    diceElement->setAttribute ("lock-duration", dice.getLockDuration() ? 1 : 0);
    diceElement->setAttribute ("lock-volume", dice.getLockVolume() ? 1 : 0);
    diceElement->setAttribute ("lock-density", dice.getLockDensity() ? 1 : 0);
    diceElement->setAttribute ("pitch-start", dice.getPitch().getStart());
    diceElement->setAttribute ("pitch-end", dice.getPitch().getEnd());
    diceElement->setAttribute ("duration-start", dice.getDuration().getStart());
    diceElement->setAttribute ("duration-end", dice.getDuration().getEnd());
    diceElement->setAttribute ("volume-start", dice.getVolume().getStart());
    diceElement->setAttribute ("volume-end", dice.getVolume().getEnd());
    diceElement->setAttribute ("density-start", dice.getDensity().getStart());
    diceElement->setAttribute ("density-end", dice.getDensity().getEnd());
    diceElement->setAttribute ("active-notes", (int) dice.getActiveNotes());
    diceElement->setAttribute ("root-notes", (int) dice.getRootNotes());
    diceElement->setAttribute ("root-notes-on", dice.getRootNotesOn() ? 1 : 0);
    diceElement->setAttribute ("density-steps", (int) dice.getDensitySteps());

    auto* scaleElement = element->createNewChildElement ("Scale");
    scaleElement->setAttribute ("key", (int) scale.getKey());
    scaleElement->setAttribute ("type", (int) scale.getType() - 1);
}

//==============================================================================
void KTSequencer::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // Held for the whole load, so playback never sees a half-loaded riff; the setters
    // below take the same (recursive) lock again.
    const juce::ScopedLock sl (lock);
    const auto& e = *element;

    setMode ((KTMode) KTXml::getInt (e, "mode", modePitch, modePitch, modeDensity));

    setValuesForAll ((uint8_t) KTXml::getInt (e, "pitch", 60, 0, maxPitch),
                     (uint8_t) KTXml::getInt (e, "duration", 100, KTDice::durationMin, KTDice::durationMax),
                     (uint8_t) KTXml::getInt (e, "volume", 80, 0, maxPercent));

    setStepsCount ((uint8_t) KTXml::getInt (e, "steps-count", 16, 1, KTGlobal::maxSteps));
    const int count = stepsCount;

    if (auto* r = KTXml::findChild (element, "Range"))
    {
        // A missing end means the riff's last step; both ends stay inside the steps count.
        const auto start = KTXml::getInt (*r, "start", 0, 0, count - 1);
        const auto end   = KTXml::getInt (*r, "end", count - 1, 0, count - 1);
        setRange ({ (uint8_t) start, (uint8_t) juce::jmax (start, end) });
    }

    if (auto* s = KTXml::findChild (element, "Scale"))
    {
        setKey ((uint8_t) KTXml::getInt (*s, "key", 0, 0, 11));

        // The file holds the id minus 1. An id that names no scale (-1 + 1 = 0 included)
        // falls back to the default scale inside setType.
        const auto type = KTXml::getInt (*s, "type", KTGlobal::defaultScaleId - 1, -1, 0xfffe);
        scale.setType ((uint16_t) (type + 1), true);
    }

    if (auto* stepsElement = KTXml::findChild (element, "Steps"))
    {
        if (stepsElement->getNumChildElements() == KTGlobal::maxSteps)
        {
            std::array<KTStep, KTGlobal::maxSteps> newSteps;
            size_t i = 0;

            for (auto* s : stepsElement->getChildIterator())
                newSteps[i++] = readStep (*s);

            setAllSteps (newSteps);
        }
    }

    if (auto* d = KTXml::findChild (element, "Dice"))
    {
        dice.setLockPitch    (KTXml::getBool (*d, "lock-pitch", false));
        dice.setLockDuration (KTXml::getBool (*d, "lock-duration", false));
        dice.setLockVolume   (KTXml::getBool (*d, "lock-volume", false));
        dice.setLockDensity  (KTXml::getBool (*d, "lock-density", false));
        dice.setPitch    (readRange (*d, "pitch-start", "pitch-end", 60, 72, KTDice::pitchMin, KTDice::pitchMax));
        dice.setDuration (readRange (*d, "duration-start", "duration-end", 50, 100, KTDice::durationMin, KTDice::durationMax));
        dice.setVolume   (readRange (*d, "volume-start", "volume-end", 60, 100, KTDice::volumeMin, KTDice::volumeMax));
        dice.setDensity  (readRange (*d, "density-start", "density-end", 1, 8, KTDice::densityMin, KTDice::densityMax));

        // The counts never exceed the riff's steps count, as if set by hand. A missing
        // root-notes count takes the value a new riff starts with.
        dice.setActiveNotes  ((uint8_t) KTXml::getInt (*d, "active-notes", 16, 0, count));
        dice.setRootNotes    ((uint8_t) KTXml::getInt (*d, "root-notes", 4, 0, count));
        dice.setRootNotesOn  (KTXml::getBool (*d, "root-notes-on", true));
        dice.setDensitySteps ((uint8_t) KTXml::getInt (*d, "density-steps", 2, 0, count));
    }

    setQuantization ((KTNoteLength) KTXml::getInt (e, "quantization", noteLength1_16, 0, KTGlobal::numNoteLengths - 1), true);
    setShuffle (KTXml::getDouble (e, "shuffle", 0.0, 0.0, 100.0), true);
    setMotion ((KTMotion) KTXml::getInt (e, "motion", motionForward, motionForward, motionPingPong));
    setTie (KTXml::getBool (e, "tie", false));
    setSustain (KTXml::getBool (e, "sustain", false));
    setInfinity (KTXml::getBool (e, "infinity", false), true);
    setInfinityTimes ((uint8_t) KTXml::getInt (e, "infinity-times", 1, 0, maxInfinityTimes));
    setOctaveState ((uint8_t) KTXml::getInt (e, "octave-state", 2, 0, KTGlobal::numOctaveStates - 1), false);
    setActive (KTXml::getBool (e, "sequencer-Active", active));

    // The for-all values were stored silently above; their boxes hear of them here, with
    // the values loaded.
    const auto p = pitchForAll, v = volumeForAll, d = durationForAll;

    post ([p, v, d] (KTSequencer& s)
    {
        s.listeners.call ([p] (Listener& l) { l.pitchChanged (p); });
        s.listeners.call ([v] (Listener& l) { l.volumeChanged (v); });
        s.listeners.call ([d] (Listener& l) { l.durationChanged (d); });
    });
}
