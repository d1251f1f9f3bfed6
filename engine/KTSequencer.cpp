#include "KTSequencer.h"
// STUB: to be implemented (riff model issue)
KTSequencer::KTSequencer (KTPlayhead& p, KTMidiManager* m, uint8_t i)
    : playhead (p), midiManager (m), riffIndex (i), dice (steps.data(), &scale) { KTNotify::prime (this); }
KTSequencer::~KTSequencer() {}
void KTSequencer::erase() {}
void KTSequencer::reverse() {}
void KTSequencer::fitToScale() {}
void KTSequencer::transpose (int) {}
void KTSequencer::shift (int) {}
void KTSequencer::setStep (uint8_t, const KTStep&) {}
void KTSequencer::setPitchForAllSteps (uint8_t, bool) {}
void KTSequencer::setDurationForAllSteps (uint8_t, bool) {}
void KTSequencer::setVolumeForAllSteps (uint8_t, bool) {}
void KTSequencer::setDurationForOneStep (uint8_t, uint8_t) {}
void KTSequencer::setVolumeForOneStep (uint8_t, uint8_t) {}
void KTSequencer::setDensityForOneStep (uint8_t, uint8_t) {}
void KTSequencer::resetAllDensitySteps() {}
void KTSequencer::resetLocks() {}
void KTSequencer::setStepsCount (uint8_t) {}
void KTSequencer::setRange (const KTSequencerRange&) {}
void KTSequencer::setRangeStart (uint8_t) {}
void KTSequencer::setRangeEnd (uint8_t) {}
void KTSequencer::setInfinity (bool, bool) {}
void KTSequencer::setInfinityTimes (uint8_t) {}
void KTSequencer::setQuantization (KTNoteLength, bool) {}
void KTSequencer::setShuffle (double, bool) {}
void KTSequencer::setMotion (KTMotion) {}
void KTSequencer::setSustain (bool) {}
void KTSequencer::setTie (bool) {}
void KTSequencer::setOctaveState (uint8_t, bool) {}
void KTSequencer::setKey (uint8_t) {}
void KTSequencer::setActive (bool) {}
void KTSequencer::setMode (KTMode) {}
void KTSequencer::setSelected (bool) {}
void KTSequencer::copyFromOther (const KTSequencer*) {}
void KTSequencer::setAllSteps (const std::array<KTStep, KTGlobal::maxSteps>&) {}
void KTSequencer::setValuesForAll (uint8_t, uint8_t, uint8_t) {}
void KTSequencer::randomizeAll() {}
void KTSequencer::postPatternUpdated() {}
void KTSequencer::applyPingPongEdgeFix (const KTSequencerRange&, bool, bool) {}
