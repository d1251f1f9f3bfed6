#include "KTMidiCommandDispatcher.h"
// STUB: to be implemented (dispatcher issue)
void KTMidiCommandDispatcher::run (KTManager&, uint8_t, uint8_t) {}
