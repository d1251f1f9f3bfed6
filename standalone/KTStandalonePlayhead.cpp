/*
 * Stores the tempo given at construction in the transport's position record, where the header's
 * inline accessors read it.
 */
#include "KTStandalonePlayhead.h"
// STUB: to be implemented (undo issue)
KTStandalonePlayhead::KTStandalonePlayhead (double bpm) { info.bpm = bpm; }
KTStandalonePlayhead::~KTStandalonePlayhead() {}
juce::Optional<juce::AudioPlayHead::PositionInfo> KTStandalonePlayhead::getPosition() const { return {}; }
void KTStandalonePlayhead::setBPM (double, bool) {}
