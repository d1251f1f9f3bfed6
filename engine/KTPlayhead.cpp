#include "KTPlayhead.h"
// STUB: to be implemented (playback issue)
int KTPlayhead::fillFromHost (juce::AudioPlayHead*, int, double) { return 0; }
void KTPlayhead::updateLengths (double) {}
