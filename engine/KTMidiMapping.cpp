#include "KTMidiMapping.h"
#include "KTManager.h"
#include "KTMidiCommandDispatcher.h"
#include "KTXml.h"

namespace
{
    constexpr uint8_t noCommand = KTGlobal::noCommand;

    bool isController (int controller) noexcept
    {
        return controller >= 0 && controller < KTMidiMapping::numControllers;
    }

    /** A "CC" child's controller number: the digits after "CC" ("CC" alone is
        controller 0). Anything else, or a number past 127, names no controller. */
    int parseControllerTag (const juce::String& tag)
    {
        const auto digits = tag.substring (2);

        if (digits.isEmpty())
            return 0;

        if (digits.length() > 3 || ! digits.containsOnly ("0123456789"))
            return -1;

        const auto controller = digits.getIntValue();
        return isController (controller) ? controller : -1;
    }

    /** An id read from outside that names no command is taken as "no command". */
    uint8_t toCommandId (int value) noexcept
    {
        return KTGlobal::findMidiCommand (value) != nullptr ? (uint8_t) value : noCommand;
    }
}

KTMidiMapping::KTMidiMapping (KTManager& m)
    : manager (m)
{
    for (auto& entry : controllerMap)
        entry.store (noCommand);
}

//==============================================================================
bool KTMidiMapping::setCCForCommandId (uint8_t commandId, uint8_t controller)
{
    // A learn target or a panel entry that names no command would fill a controller
    // with an id nothing acts on.
    if (KTGlobal::findMidiCommand (commandId) == nullptr || ! isController (controller))
        return false;

    const juce::ScopedLock sl (mapLock);
    auto& entry = controllerMap[controller];

    if (entry.load() == commandId)
        return false;

    removeMappingForCC (controller);
    removeMappingForCommandId (commandId);

    entry.store (commandId);
    postMappingUpdated (commandId);
    return true;
}

void KTMidiMapping::removeMappingForCommandId (uint8_t commandId)
{
    if (commandId == noCommand)
        return;

    // Only a loaded file can give a command two controllers; the command is meant to
    // have one, so every one of them goes.
    const juce::ScopedLock sl (mapLock);
    bool removed = false;

    for (auto& entry : controllerMap)
    {
        if (entry.load() == commandId)
        {
            entry.store (noCommand);
            removed = true;
        }
    }

    if (removed)
        postMappingUpdated (commandId);
}

void KTMidiMapping::removeMappingForCC (uint8_t controller)
{
    if (! isController (controller))
        return;

    const juce::ScopedLock sl (mapLock);
    const auto previous = controllerMap[controller].exchange (noCommand);

    if (previous != noCommand)
        postMappingUpdated (previous);
}

void KTMidiMapping::clear()
{
    const juce::ScopedLock sl (mapLock);
    learnCommandId.exchange (noCommand);

    for (auto& entry : controllerMap)
        entry.store (noCommand);

    postMapUpdated();
}

//==============================================================================
void KTMidiMapping::handleControlMessage (const juce::MidiMessage& controllerMessage)
{
    if (controllerMessage.getRawDataSize() < 3)
        return;

    const auto* data = controllerMessage.getRawData();
    const auto controller = (uint8_t) (data[1] & 0x7f);
    const auto value      = (uint8_t) (data[2] & 0x7f);

    const auto target = learnCommandId.load();

    // The message that teaches a controller runs nothing; the learn target stays, so
    // the same controller's next message finds its assignment and runs the command.
    if (target != noCommand && setCCForCommandId (target, controller))
        return;

    const auto commandId = controllerMap[controller].load();

    if (commandId != noCommand)
        KTMidiCommandDispatcher::run (manager, commandId, value);
}

uint8_t KTMidiMapping::getCCForCommandId (uint8_t commandId) const noexcept
{
    if (commandId == noCommand)
        return noCommand;

    for (int controller = 0; controller < numControllers; ++controller)
        if (controllerMap[(size_t) controller].load() == commandId)
            return (uint8_t) controller;

    return noCommand;
}

uint8_t KTMidiMapping::getCommandIdForCC (uint8_t controller) const noexcept
{
    return isController (controller) ? controllerMap[controller].load() : noCommand;
}

//==============================================================================
void KTMidiMapping::saveToXml (juce::XmlElement* mapping) const
{
    if (mapping == nullptr)
        return;

    for (int controller = 0; controller < numControllers; ++controller)
    {
        const auto commandId = controllerMap[(size_t) controller].load();

        if (commandId != noCommand)
            mapping->createNewChildElement ("CC" + juce::String (controller))
                   ->setAttribute ("cId", (int) commandId);
    }
}

void KTMidiMapping::loadFromXml (const juce::XmlElement* mapping)
{
    if (mapping == nullptr)
        return;

    {
        // The audio thread reads and learns the map under this lock.
        const juce::ScopedLock sl (manager.getCallbackLock());
        const juce::ScopedLock ml (mapLock);

        learnCommandId.exchange (noCommand);

        for (auto& entry : controllerMap)
            entry.store (noCommand);

        for (auto* child : mapping->getChildIterator())
        {
            const auto& tag = child->getTagName();

            if (! tag.startsWith ("CC"))
                continue;

            const auto controller = parseControllerTag (tag);

            if (controller < 0)
                continue;

            // A later child for the same controller replaces the earlier one.
            const auto commandId = KTXml::getInt (*child, "cId", noCommand, -1, 256);
            controllerMap[(size_t) controller].store (toCommandId (commandId));
        }
    }

    postMapUpdated();
}

//==============================================================================
void KTMidiMapping::postMappingUpdated (uint8_t commandId)
{
    notices.post (commandId);
}

void KTMidiMapping::postMapUpdated()
{
    notices.post (mapNotice);
}

void KTMidiMapping::deliverNotice (int kind)
{
    if (kind == mapNotice)
    {
        listeners.call ([] (Listener& l) { l.midiMapUpdated(); });
        return;
    }

    const auto commandId = (uint8_t) kind;
    listeners.call ([commandId] (Listener& l) { l.midiMappingUpdated (commandId); });
}
