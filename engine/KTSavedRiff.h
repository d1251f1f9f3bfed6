#pragma once

#include "KTGlobal.h"

#include <juce_core/juce_core.h>

/** The saved form of one riff: everything its XML holds, as plain values.

    A riff fills one under its locks (KTSequencer::captureSaved) and sets itself from one
    (KTSequencer::applySaved); in between the values can be written as the riff's XML, or
    be read from it and kept ready, as a riff's part of a fast preset is for the audio
    thread. A part the XML lacks is flagged missing and leaves the riff's own value when
    applied. */
struct KTSavedRiff
{
    KTMode mode = modePitch;
    uint8_t pitchForAll = 60, durationForAll = 100, volumeForAll = 80;
    uint8_t stepsCount = 16;
    bool hasRange = false;
    KTSequencerRange range;
    bool hasScale = false;
    uint8_t key = 0;
    uint16_t scaleType = (uint16_t) KTGlobal::defaultScaleId;
    bool hasSteps = false;
    std::array<KTStep, KTGlobal::maxSteps> steps {};
    bool hasDice = false;
    bool lockPitch = false, lockDuration = false, lockVolume = false, lockDensity = false;
    juce::Range<int> pitch, duration, volume, density;
    uint8_t activeNotes = 16, rootNotes = 4, densitySteps = 2;
    bool rootNotesOn = true;
    KTNoteLength quantization = noteLength1_16;
    double shuffle = 0.0;
    KTMotion motion = motionForward;
    bool tie = false, sustain = false, infinity = false;
    uint8_t infinityTimes = 1, octaveState = 2;
    bool hasActive = false, active = true;

    /** Reads a riff's XML. It comes from outside (a host project, a presets file, an
        imported preset), so every value is forced into the range the riff accepts.
        Allocates nothing: fast-preset commands read presets on the audio thread. */
    static KTSavedRiff readFromXml (const juce::XmlElement& element);

    /** Writes the values as the riff's attributes and child elements. */
    void writeToXml (juce::XmlElement& element) const;
};
