#pragma once

#include "KTGlobal.h"
#include "KTNoticeQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class KTManager;

/** The MIDI-learn map: controller number -> command id, the learn target, and the
    hand-over of learned controllers to the command dispatcher.

    The map is a fixed table indexed by controller number, so learning on the audio
    thread allocates nothing and every reader sees whole entries without a lock. Every
    change (learning on the audio thread, the settings panel, the learn overlay, the
    state reader) is made under the map's own lock, held only while a few entries are
    rewritten, so that no two changes interleave and no command ever ends on two
    controllers, whichever locks the caller holds. Lock order: the processor's
    callback lock, then the map's lock. */
class KTMidiMapping
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiMappingUpdated (uint8_t commandId)   { juce::ignoreUnused (commandId); }
        virtual void midiMapUpdated()                         {}
    };

    static constexpr int numControllers = 128;

    explicit KTMidiMapping (KTManager& manager);

    /** Assigns controller to commandId; false when that assignment already exists. */
    bool setCCForCommandId (uint8_t commandId, uint8_t controller);
    void removeMappingForCommandId (uint8_t commandId);
    void removeMappingForCC (uint8_t controller);
    void clear();

    /** Learns an assignment, or runs the assigned command (audio thread). */
    void handleControlMessage (const juce::MidiMessage& controllerMessage);

    /** The controller of a command (the lowest controller number mapped to it), or 255. */
    uint8_t getCCForCommandId (uint8_t commandId) const noexcept;

    /** The command of a controller, or 255. */
    uint8_t getCommandIdForCC (uint8_t controller) const noexcept;

    void setLearnCommandId (uint8_t commandId) noexcept       { learnCommandId.exchange (commandId); }
    uint8_t getLearnCommandId() const noexcept                { return learnCommandId.load(); }

    void saveToXml (juce::XmlElement* mapping) const;
    void loadFromXml (const juce::XmlElement* mapping);

    KTManager& getManager() noexcept                          { return manager; }

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    std::atomic<uint8_t> learnCommandId { KTGlobal::noCommand };
    KTManager& manager;
    std::array<std::atomic<uint8_t>, numControllers> controllerMap;
    juce::CriticalSection mapLock;
    juce::ListenerList<Listener> listeners;

    void postMappingUpdated (uint8_t commandId);
    void postMapUpdated();

    // Kinds 0..255: midiMappingUpdated of that command id, each heard on its own; then
    // midiMapUpdated.
    static constexpr int mapNotice = 256;
    void deliverNotice (int kind);

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { mapNotice + 1, [this] (int kind, juce::int64) { deliverNotice (kind); } };

    JUCE_DECLARE_NON_COPYABLE (KTMidiMapping)
};
