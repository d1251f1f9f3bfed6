#pragma once

#include "KTGlobal.h"
#include "KTNoticeQueue.h"

#include <atomic>

#include <bitset>
#include <initializer_list>
#include <optional>
#include <vector>

//==============================================================================
/** An ordered set of pitch classes 0..11, held as a bit mask so that copying it (also
    on the audio thread) never allocates. Classes outside 0..11 cannot be stored: a set
    read from outside simply drops them. */
class KTPitchClassSet
{
public:
    KTPitchClassSet() = default;
    KTPitchClassSet (std::initializer_list<int> classes)     { for (auto c : classes) add (c); }

    void add (int pitchClass) noexcept
    {
        if (pitchClass >= 0 && pitchClass < 12)
            mask = (uint16_t) (mask | (1u << pitchClass));
    }

    bool contains (int pitchClass) const noexcept
    {
        return pitchClass >= 0 && pitchClass < 12 && (mask & (1u << pitchClass)) != 0;
    }

    bool isEmpty() const noexcept        { return mask == 0; }
    int size() const noexcept            { int n = 0; for (int c = 0; c < 12; ++c) n += contains (c) ? 1 : 0; return n; }
    uint16_t getMask() const noexcept    { return mask; }

    /** The classes in ascending order. */
    std::vector<int> toVector() const
    {
        std::vector<int> result;
        for (int c = 0; c < 12; ++c)
            if (contains (c))
                result.push_back (c);
        return result;
    }

    bool operator== (const KTPitchClassSet& other) const noexcept   { return mask == other.mask; }
    bool operator!= (const KTPitchClassSet& other) const noexcept   { return mask != other.mask; }

private:
    uint16_t mask = 0;
};

//==============================================================================
/** A named scale: pitch classes above the key, and its scale id
    (1..57 factory, 58 and above user). */
class KTScaleType
{
public:
    KTScaleType() = default;
    KTScaleType (const juce::String& nameToUse, const KTPitchClassSet& notesToUse, uint16_t idToUse)
        : name (nameToUse), notes (notesToUse), id (idToUse) {}

    juce::String    name;
    KTPitchClassSet notes;
    uint16_t        id = 0;
};

//==============================================================================
/** The process-wide list of user scales, shared by every plug-in instance of the
    process. Every access takes the list's own lock, briefly and without allocating
    on the reading side, so the audio thread (the "Scale Type" command) can read it
    while another instance changes it. */
class KTUserScales
{
public:
    static KTUserScales& getInstance();

    /** Appends a scale. Id 0 takes the last scale's id + 1, or 58 for an empty list.
        An id below 58 or one already in use is replaced by a fresh id, so that every
        user scale stays reachable by its id. Returns the id given. */
    static uint16_t addUserScale (const juce::String& name, const KTPitchClassSet& notes, uint16_t id);

    /** Removes the first scale with this id; returns true if one was removed. */
    bool removeUserScale (uint16_t id);

    /** Removes the scale with the id of the one given when it still is that scale: the
        same name and pitch classes. Returns true if it was removed. */
    bool removeUserScale (const KTScaleType& seen);

    /** The scale with this id, if there is one. */
    std::optional<KTScaleType> findScale (uint16_t id) const;

    /** The highest id in the list, or 0 when it is empty. Never allocates. */
    uint16_t getHighestId() const;

    void clear();

    /** Makes the list these scales, in this order, as if each were added with
        addUserScale. Built aside and swapped in, so a reader waits no longer than the
        swap. */
    void replaceAll (const std::vector<KTScaleType>& newScales);

    /** Copies the pitch classes of the user scale with this id; false when there is none.
        Never allocates. */
    bool getNotesForId (uint16_t id, KTPitchClassSet& notesOut) const;

    /** A copy of the whole list, in insertion order (message thread: menus, files). */
    std::vector<KTScaleType> getScales() const;

    int size() const;

    /** The id of the scale at this list position, or 0. Never allocates. */
    uint16_t getIdAt (int index) const;

private:
    KTUserScales();

    /** The scales with the ids they use. */
    struct Contents
    {
        std::vector<KTScaleType> scales;

        // Which ids are taken, so that adding a scale costs the same however long the
        // list is: a hand-edited file may hold tens of thousands, all loaded at start-up.
        std::bitset<65536> usedIds;
        int highestId = 0;              // 0 while the list is empty
        int firstPossibleGap = 0;       // every user id below this one is taken

        /** Appends the scale under the id rules of addUserScale; the id given, or 0. */
        uint16_t add (KTScaleType scale);
        bool remove (uint16_t id);
        const KTScaleType* find (uint16_t id) const noexcept;
        uint16_t findFreshId() noexcept;
        void markUsed (uint16_t id) noexcept;
        void markUnused (uint16_t id) noexcept;
    };

    mutable juce::CriticalSection lock;
    Contents contents;

    JUCE_DECLARE_NON_COPYABLE (KTUserScales)
};

//==============================================================================
/** A riff's scale: a key and a copy of the chosen scale type's pitch classes.
    It has no lock of its own: it is changed under its riff's lock (or the processor's
    callback lock for the user-scale operations). */
class KTScale
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void scaleKeyChanged (uint8_t key)   { juce::ignoreUnused (key); }
        virtual void scaleTypeChanged (uint8_t type) { juce::ignoreUnused (type); }
    };

    KTScale();

    /** Stores the key (taken modulo 12) and posts scaleKeyChanged. Moves no notes. */
    void setKey (uint8_t newKey);

    /** Chooses the scale type of this id. An id that names no scale (a removed user
        scale, a state from another machine) falls back to the factory "Minor" (id 4),
        so the riff always holds a valid scale and `type` names it. */
    void setType (uint16_t id, bool notify);

    uint8_t getKey() const noexcept                    { return key.load (std::memory_order_relaxed); }
    uint16_t getType() const noexcept                  { return type.load (std::memory_order_relaxed); }
    const KTPitchClassSet& getNotes() const noexcept   { return notes; }

    /** A pitch is in the scale when its class relative to the key is in the set. */
    bool contains (int pitch) const noexcept;

    /** True when pitch mod 12 is the key: the generator's root notes. */
    bool isRoot (int pitch) const noexcept              { return ((pitch % 12) + 12) % 12 == getKey(); }

    /** The nearest-pitch search: candidates p, p + s, p - s, p + 2s, p - 2s ... with
        s = firstDirection (+1 or -1), each clamped to lo..hi, until one is in the scale.
        When no pitch of lo..hi is in the scale (an empty set, or a narrow range) the
        search ends after every candidate was tried and returns p clamped to lo..hi. */
    int nearestPitch (int p, int firstDirection = 1, int lo = 0, int hi = 127) const noexcept;

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    // Key and id are written under the riff lock (MIDI commands, state loads) and read by
    // notices at delivery without it: each is one atomic value.
    std::atomic<uint8_t> key { 0 };
    std::atomic<uint16_t> type { (uint16_t) KTGlobal::defaultScaleId };
    KTPitchClassSet notes;
    juce::ListenerList<Listener> listeners;

    enum Notice { keyNotice, typeNotice, numNotices };
    void deliverNotice (int kind);

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { numNotices, [this] (int kind, juce::int64) { deliverNotice (kind); } };

    JUCE_DECLARE_NON_COPYABLE (KTScale)
};
