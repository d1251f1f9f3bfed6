#include "KTDice.h"
#include "KTScale.h"
// STUB: to be implemented (riff model issue)
KTDice::KTDice (KTStep* s, KTScale* sc) : steps (s), scale (sc) { KTNotify::prime (this); }
void KTDice::setLockPitch (bool) {}
void KTDice::setLockDuration (bool) {}
void KTDice::setLockVolume (bool) {}
void KTDice::setLockDensity (bool) {}
void KTDice::setPitch (const juce::Range<int>&) {}
void KTDice::setDuration (const juce::Range<int>&) {}
void KTDice::setVolume (const juce::Range<int>&) {}
void KTDice::setDensity (const juce::Range<int>&) {}
void KTDice::setActiveNotes (uint8_t) {}
void KTDice::setDensitySteps (uint8_t) {}
void KTDice::setRootNotes (uint8_t) {}
void KTDice::setRootNotesOn (bool) {}
void KTDice::setSeedSource (std::function<juce::int64()> s) { seedSource = std::move (s); }
int KTDice::draw (juce::Random&, int) noexcept { return 0; }
int KTDice::drawIn (juce::Random&, int a, int) noexcept { return a; }
void KTDice::reseed (juce::Random&) {}
