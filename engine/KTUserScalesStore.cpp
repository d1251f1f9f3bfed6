#include "KTUserScalesStore.h"
#include "KTFileLock.h"
#include "KTXml.h"
#include "KTSharedPerFile.h"

#include <algorithm>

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
    list.replaceAll (scalesFrom (*document));

    // Ids this process gave stay given, whatever the file now says.
    highestIdHeld = std::max ({ highestIdHeld, highestIdFrom (*document), (int) list.getHighestId() });
    return true;
}

juce::Result KTUserScalesStore::addScale (const juce::String& name, const KTPitchClassSet& notes, uint16_t& newId)
{
    newId = 0;

    return change ([&]
    {
        newId = KTUserScales::addUserScale (name, notes, nextId());
        highestIdHeld = std::max (highestIdHeld, (int) newId);
        return juce::Result::ok();
    });
}

juce::Result KTUserScalesStore::removeScale (const KTScaleType& seen)
{
    return change ([&seen]
    {
        if (KTUserScales::getInstance().removeUserScale (seen))
            return juce::Result::ok();

        return juce::Result::fail (("The scale " + seen.name).trimEnd() + " was just changed by another copy of Zotune: nothing was removed");
    });
}

juce::Result KTUserScalesStore::write()
{
    return change ([] { return juce::Result::ok(); });
}

juce::Result KTUserScalesStore::change (const std::function<juce::Result()>& apply)
{
    const juce::ScopedLock sl (changeLock);
    auto& list = KTUserScales::getInstance();
    const KTFileLock lock (file.getFile());

    if (! lock.isHeld())
        return lock.getResult();

    if (file.hasChanged())
        readFile();

    const auto before = list.getScales();
    const auto highestBefore = highestIdHeld;
    auto result = apply();

    if (result.wasOk())
    {
        const auto document = createDocument();
        result = file.write ([&document] (juce::OutputStream& out)
        {
            document->writeTo (out, KTXml::fileFormat());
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

    // Also when the change was refused: the list may have been read again, and the menu
    // shows what the user acted on.
    tellListChanged();
    return result;
}

uint16_t KTUserScalesStore::nextId() const
{
    const auto next = std::max (highestIdKnown(), KTGlobal::firstUserScaleId - 1) + 1;
    return next <= 0xffff ? (uint16_t) next : (uint16_t) 0;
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
    // never holds them), ids outside the id range count as missing, and ids below 58 or
    // already used are replaced by fresh ones when the scale is added.
    for (auto* scaleElement : document.getChildIterator())
    {
        if ((int) scales.size() >= maxScales)
            break;

        if (scaleElement->isTextElement())
            continue;

        KTScaleType scale;
        scale.name = scaleElement->getStringAttribute ("name");

        const auto id = scaleElement->getStringAttribute ("id").getLargeIntValue();
        scale.id = (id > 0 && id <= 65535) ? (uint16_t) id : (uint16_t) 0;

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
    // anyway (the caller takes the highest of both).
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) 0xffff,
                               document.getStringAttribute (highestIdAttribute).getLargeIntValue());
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
