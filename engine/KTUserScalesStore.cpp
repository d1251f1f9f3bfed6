#include "KTUserScalesStore.h"
#include "KTFileLock.h"
#include "KTXml.h"
#include "KTSharedPerFile.h"

#include <algorithm>
#include <bitset>

namespace
{
    constexpr const char* highestIdAttribute = "highest-id";
}

std::shared_ptr<KTUserScalesStore> KTUserScalesStore::forFile (const juce::File& scalesFile)
{
    return sharedPerFile<KTUserScalesStore> (scalesFile, [&scalesFile] { return new KTUserScalesStore (scalesFile); });
}

KTUserScalesStore::KTUserScalesStore (const juce::File& scalesFile)
    : KTSharedStore (scalesFile)
{
}

bool KTUserScalesStore::refresh()
{
    const juce::ScopedLock sl (changeLock);

    if (! file.hasChanged() || ! readFile())
        return false;

    tellListChanged();
    return true;
}

bool KTUserScalesStore::readFile()
{
    const auto document = file.read();

    if (document == nullptr)
        return false;

    auto& list = KTUserScales::getInstance();
    auto scales = scalesFrom (*document);

    // Ids this process gave stay given, whatever the file now says.
    highestIdHeld = std::max (highestIdHeld, highestIdFrom (*document));
    giveFreshIds (scales, highestIdHeld);
    list.replaceAll (scales);
    highestIdHeld = std::max (highestIdHeld, (int) list.getHighestId());
    return true;
}

void KTUserScalesStore::giveFreshIds (std::vector<KTScaleType>& scales, int highestHeld)
{
    auto highest = std::max (highestHeld, KTGlobal::firstUserScaleId - 1);

    for (const auto& scale : scales)
        highest = std::max (highest, (int) scale.id);

    // A scale that names no id of its own (none, a factory id, or one an earlier scale of
    // the file has) takes one that no scale has held: the file may have held every id up
    // to its highest, and a preset may still name the removed ones. Once none is left, the
    // list's own rule gives it the lowest free id: the user's scale is kept, though a
    // removed scale may have had that id.
    std::bitset<KTGlobal::lastScaleId + 1> taken;

    for (auto& scale : scales)
    {
        if (scale.id >= KTGlobal::firstUserScaleId && ! taken[scale.id])
            taken.set (scale.id);
        else
            scale.id = highest < KTGlobal::lastScaleId ? (uint16_t) ++highest : (uint16_t) 0;
    }
}

juce::Result KTUserScalesStore::addScale (const juce::String& name, const KTPitchClassSet& notes, uint16_t& newId)
{
    newId = 0;

    return change ([&]
    {
        const auto id = nextId();

        // Ids are never given twice, so they can run out; then nothing is added, rather
        // than a removed scale's id being given again.
        if (id == 0)
            return juce::Result::fail (("Could not add the scale " + name).trimEnd() + ": every scale id from "
                                       + juce::String (KTGlobal::firstUserScaleId) + " to " + juce::String (KTGlobal::lastScaleId)
                                       + " has been given, and none is given twice, so that presets and projects keep their own scales");

        newId = KTUserScales::addUserScale (name, notes, id);
        highestIdHeld = std::max (highestIdHeld, (int) newId);
        return juce::Result::ok();
    },
    WhenRefused::tellNothing);
}

juce::Result KTUserScalesStore::removeScale (const KTScaleType& seen)
{
    return change ([&seen]
    {
        if (KTUserScales::getInstance().removeUserScale (seen))
            return juce::Result::ok();

        return juce::Result::fail (("The scale " + seen.name).trimEnd() + " was just changed by another copy of Zotune: nothing was removed");
    },
    WhenRefused::tellList);
}

juce::Result KTUserScalesStore::write()
{
    return change ([] { return juce::Result::ok(); }, WhenRefused::tellList);
}

juce::Result KTUserScalesStore::change (const std::function<juce::Result()>& apply, WhenRefused whenRefused)
{
    const juce::ScopedLock sl (changeLock);
    auto& list = KTUserScales::getInstance();
    const KTFileLock lock (file.getFile());

    if (! lock.isHeld())
        return lock.getResult();

    const auto readAgain = file.hasChanged() && readFile();
    const auto before = list.getScales();
    const auto highestBefore = highestIdHeld;
    auto result = apply();

    if (result.wasOk())
    {
        const auto document = createDocument();
        result = file.write ([&document] (juce::OutputStream& out)
        {
            KTXml::writeTo (*document, out);
            return true;
        },
        [&lock] { return lock.checkStillHeld(); });

        // A scale that was not saved is not listed, and one that could not be removed stays.
        if (result.failed())
        {
            list.replaceAll (before);
            highestIdHeld = highestBefore;
        }
    }

    // Also when the change was refused, if the list was read again or the menu the user
    // acted on may show what is no longer there. Otherwise nothing is told, so that no
    // menu is built again for nothing (for tens of thousands of scales, that takes seconds).
    if (result.wasOk() || readAgain || whenRefused == WhenRefused::tellList)
        tellListChanged();

    return result;
}

uint16_t KTUserScalesStore::nextId() const
{
    const auto next = std::max (highestIdKnown(), KTGlobal::firstUserScaleId - 1) + 1;
    return next <= KTGlobal::lastScaleId ? (uint16_t) next : (uint16_t) 0;
}

int KTUserScalesStore::highestIdKnown() const
{
    return std::max (highestIdHeld, (int) KTUserScales::getInstance().getHighestId());
}

void KTUserScalesStore::tellListChanged()
{
    tellClients ([] (Client& client) { client.userScalesChanged(); });
}

std::vector<KTScaleType> KTUserScalesStore::scalesFrom (const juce::XmlElement& document)
{
    std::vector<KTScaleType> scales;

    // The file may have been edited by hand: classes outside 0..11 are dropped (a set
    // never holds them), an id past the last one is the last one (as a preset naming it
    // reads it), and ids that are missing, below 58 or already used are replaced by fresh
    // ones (giveFreshIds).
    for (auto* scaleElement : document.getChildIterator())
    {
        if ((int) scales.size() >= maxScales)
            break;

        if (scaleElement->isTextElement())
            continue;

        KTScaleType scale;
        scale.name = scaleElement->getStringAttribute ("name");

        scale.id = (uint16_t) KTXml::getInt (*scaleElement, "id", 0, 0, KTGlobal::lastScaleId);

        for (auto* classElement : scaleElement->getChildIterator())
        {
            if (classElement->isTextElement())
                continue;

            const auto pitchClass = classElement->getAllSubText().getLargeIntValue();

            if (pitchClass >= 0 && pitchClass < 12)
                scale.notes.add ((int) pitchClass);
        }

        scales.push_back (std::move (scale));
    }

    return scales;
}

int KTUserScalesStore::highestIdFrom (const juce::XmlElement& document)
{
    // Outside input: a missing or bad value reads as 0, and the ids in the file count
    // anyway (the caller takes the highest of both). A value past the last id says that
    // every id may have been given.
    return KTXml::getInt (document, highestIdAttribute, 0, 0, KTGlobal::lastScaleId);
}

std::unique_ptr<juce::XmlElement> KTUserScalesStore::createDocument() const
{
    auto root = std::make_unique<juce::XmlElement> (KTGlobal::scalesTagName);
    root->setAttribute (highestIdAttribute, highestIdKnown());

    const auto scales = KTUserScales::getInstance().getScales();

    // Put in from the last, each in front: the framework walks all its children to add one
    // at the end, which made writing tens of thousands of scales take seconds.
    for (auto scale = scales.rbegin(); scale != scales.rend(); ++scale)
    {
        auto* element = new juce::XmlElement ("Scale");
        element->setAttribute ("id", (int) scale->id);
        element->setAttribute ("name", scale->name);

        for (auto pitchClass : scale->notes.toVector())
            element->createNewChildElement ("I")->addTextElement (juce::String (pitchClass));

        root->prependChildElement (element);
    }

    return root;
}
