#include "KTScale.h"
// STUB: to be implemented (riff model issue)
KTUserScales& KTUserScales::getInstance() { static KTUserScales instance; return instance; }
KTUserScales::KTUserScales() {}
uint16_t KTUserScales::addUserScale (const juce::String&, const KTPitchClassSet&, uint16_t id) { return id; }
bool KTUserScales::removeUserScale (uint16_t) { return false; }
void KTUserScales::clear() {}
bool KTUserScales::getNotesForId (uint16_t, KTPitchClassSet&) const { return false; }
std::vector<KTScaleType> KTUserScales::getScales() const { return {}; }
int KTUserScales::size() const { return 0; }
uint16_t KTUserScales::getIdAt (int) const { return 0; }
KTScale::KTScale() { KTNotify::prime (this); }
void KTScale::setKey (uint8_t) {}
void KTScale::setType (uint16_t, bool) {}
bool KTScale::contains (int) const noexcept { return false; }
int KTScale::nearestPitch (int p, int, int, int) const noexcept { return p; }
