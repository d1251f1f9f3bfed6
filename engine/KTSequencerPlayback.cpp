#include "KTSequencer.h"
// STUB: to be implemented (playback issue)
void KTSequencer::getNextAudioBlock (const juce::AudioSourceChannelInfo&, juce::MidiBuffer&) {}
juce::MidiMessage KTSequencer::getNoteOffForSoundingNote() const { return {}; }
