#include "KTScale.h"

#include <algorithm>

//==============================================================================
KTUserScales& KTUserScales::getInstance()
{
    static KTUserScales instance;
    return instance;
}

KTUserScales::KTUserScales() = default;

uint16_t KTUserScales::addUserScale (const juce::String& name, const KTPitchClassSet& notes, uint16_t id)
{
    auto& list = getInstance();

    // Built before the lock is taken, so the audio thread never waits on the name's copy.
    KTScaleType newScale (name, notes, id);

    const juce::ScopedLock sl (list.lock);
    return list.contents.add (std::move (newScale));
}

uint16_t KTUserScales::Contents::add (KTScaleType scale)
{
    auto id = scale.id;

    if (id == 0)
        id = scales.empty() ? (uint16_t) KTGlobal::firstUserScaleId
                            : (uint16_t) (scales.back().id + 1);

    // An id below the user range would name a factory scale, and a second scale with an
    // id already taken could never be chosen: either one gets an id of its own.
    if (id < KTGlobal::firstUserScaleId || usedIds[id])
        id = findFreshId();

    if (id == 0)
        return 0;

    scale.id = id;
    scales.push_back (std::move (scale));
    markUsed (id);
    return id;
}

uint16_t KTUserScales::Contents::findFreshId() noexcept
{
    if (highestId < 0xffff)
        return (uint16_t) std::max (highestId + 1, (int) KTGlobal::firstUserScaleId);

    // Every id up to the top is taken by someone: the lowest gap instead. The search
    // resumes where the last one ended, since the ids below it were all taken then.
    firstPossibleGap = std::max (firstPossibleGap, (int) KTGlobal::firstUserScaleId);

    while (firstPossibleGap <= 0xffff && usedIds[(size_t) firstPossibleGap])
        ++firstPossibleGap;

    return firstPossibleGap <= 0xffff ? (uint16_t) firstPossibleGap : (uint16_t) 0;
}

void KTUserScales::Contents::markUsed (uint16_t id) noexcept
{
    usedIds.set (id);
    highestId = std::max (highestId, (int) id);
}

void KTUserScales::Contents::markUnused (uint16_t id) noexcept
{
    usedIds.reset (id);
    firstPossibleGap = std::min (firstPossibleGap, (int) id);

    if (id == highestId)
    {
        highestId = 0;

        for (auto& s : scales)
            highestId = std::max (highestId, (int) s.id);
    }
}

const KTScaleType* KTUserScales::Contents::find (uint16_t id) const noexcept
{
    auto it = std::find_if (scales.begin(), scales.end(), [id] (const KTScaleType& s) { return s.id == id; });
    return it != scales.end() ? &*it : nullptr;
}

bool KTUserScales::Contents::remove (uint16_t id)
{
    auto it = std::find_if (scales.begin(), scales.end(), [id] (const KTScaleType& s) { return s.id == id; });

    if (it == scales.end())
        return false;

    scales.erase (it);
    markUnused (id);
    return true;
}

bool KTUserScales::removeUserScale (uint16_t id)
{
    const juce::ScopedLock sl (lock);
    return contents.remove (id);
}

bool KTUserScales::removeUserScale (const KTScaleType& seen)
{
    const juce::ScopedLock sl (lock);
    const auto* held = contents.find (seen.id);

    // Another copy may have removed the scale and given its id to another one.
    if (held == nullptr || held->name != seen.name || held->notes != seen.notes)
        return false;

    return contents.remove (seen.id);
}

std::optional<KTScaleType> KTUserScales::findScale (uint16_t id) const
{
    const juce::ScopedLock sl (lock);

    if (const auto* held = contents.find (id))
        return *held;

    return std::nullopt;
}

uint16_t KTUserScales::getHighestId() const
{
    const juce::ScopedLock sl (lock);
    return (uint16_t) contents.highestId;
}

void KTUserScales::clear()
{
    replaceAll ({});
}

void KTUserScales::replaceAll (const std::vector<KTScaleType>& newScales)
{
    auto fresh = std::make_unique<Contents>();
    fresh->scales.reserve (newScales.size());

    for (const auto& scale : newScales)
        fresh->add (scale);

    {
        const juce::ScopedLock sl (lock);
        std::swap (contents, *fresh);
    }

    // The old list goes here, outside the lock.
}

bool KTUserScales::getNotesForId (uint16_t id, KTPitchClassSet& notesOut) const
{
    const juce::ScopedLock sl (lock);
    const auto* held = contents.find (id);

    if (held == nullptr)
        return false;

    notesOut = held->notes;
    return true;
}

std::vector<KTScaleType> KTUserScales::getScales() const
{
    const juce::ScopedLock sl (lock);
    return contents.scales;
}

int KTUserScales::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) contents.scales.size();
}

uint16_t KTUserScales::getIdAt (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, (int) contents.scales.size()) ? contents.scales[(size_t) index].id : (uint16_t) 0;
}

//==============================================================================
KTScale::KTScale()
    : notes (KTGlobal::factoryScales()[(size_t) KTGlobal::defaultScaleId - 1].notes)
{
}

void KTScale::deliverNotice (int kind)
{
    if (kind == keyNotice)
    {
        const auto current = getKey();
        listeners.call ([current] (Listener& l) { l.scaleKeyChanged (current); });
    }
    else if (kind == typeNotice)
    {
        const auto current = (uint8_t) (getType() & 0xff);
        listeners.call ([current] (Listener& l) { l.scaleTypeChanged (current); });
    }
}

void KTScale::setKey (uint8_t newKey)
{
    newKey = (uint8_t) (newKey % 12);

    if (newKey == getKey())
        return;

    key.store (newKey, std::memory_order_relaxed);
    notices.post (keyNotice);
}

void KTScale::setType (uint16_t id, bool notify)
{
    KTPitchClassSet chosen;

    if (id >= 1 && id <= KTGlobal::numFactoryScales)
        chosen = KTGlobal::factoryScales()[(size_t) id - 1].notes;
    else if (! KTUserScales::getInstance().getNotesForId (id, chosen))
    {
        id = (uint16_t) KTGlobal::defaultScaleId;
        chosen = KTGlobal::factoryScales()[(size_t) id - 1].notes;
    }

    type.store (id, std::memory_order_relaxed);
    notes = chosen;

    if (notify)
        notices.post (typeNotice);
}

bool KTScale::contains (int pitch) const noexcept
{
    return notes.contains ((((pitch - (int) getKey()) % 12) + 12) % 12);
}

int KTScale::nearestPitch (int p, int firstDirection, int lo, int hi) const noexcept
{
    if (hi < lo)
        std::swap (lo, hi);

    // A start outside lo..hi meets exactly the candidates a start at the nearer end
    // would meet (the clamped ones repeat that end), so start there.
    p = juce::jlimit (lo, hi, p);

    if (notes.isEmpty())
        return p;

    const int step = firstDirection < 0 ? -1 : 1;
    const int widest = std::max (p - lo, hi - p);

    // Every pitch of lo..hi is met within `widest` offsets on each side; past that the
    // candidates only repeat the ends, so the search stops there.
    for (int offset = 0; offset <= widest; ++offset)
    {
        const int first = juce::jlimit (lo, hi, p + offset * step);

        if (contains (first))
            return first;

        const int second = juce::jlimit (lo, hi, p - offset * step);

        if (contains (second))
            return second;
    }

    return p;
}
