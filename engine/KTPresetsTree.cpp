#include "KTPresetsTree.h"
#include "KTXml.h"

namespace
{
    constexpr const char* presetTag = "Preset";
    constexpr const char* nameAttribute = "name";
    constexpr const char* importedPresetName = "Imported Preset";

    juce::String fastSlotAttribute (int slot)
    {
        return "f-" + juce::String (slot);
    }

    std::unique_ptr<juce::XmlElement> createEmptyPresetsTree()
    {
        auto tree = std::make_unique<juce::XmlElement> (KTGlobal::presetsTagName);

        for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
            tree->setAttribute (fastSlotAttribute (slot), juce::String());

        return tree;
    }

    bool isDecimalDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    /** The next name to try for an imported preset whose name is taken: a trailing run of
        decimal digits is counted up as text (so it never overflows and a sign before it is
        not part of it: "Bass-5" gives "Bass-6", "Bass 9" gives "Bass 10", "Take 099" gives
        "Take 100"); a name without one gets "_2". */
    juce::String nextImportName (const juce::String& name)
    {
        auto digitsStart = name.length();

        while (digitsStart > 0 && isDecimalDigit (name[digitsStart - 1]))
            --digitsStart;

        if (digitsStart == name.length())
            return name + "_2";

        auto digits = name.substring (digitsStart);
        juce::String counted;
        auto carry = 1;

        for (auto i = digits.length(); --i >= 0;)
        {
            const auto d = (int) (digits[i] - '0') + carry;
            carry = d / 10;
            counted = juce::String::charToString ((juce::juce_wchar) ('0' + d % 10)) + counted;
        }

        if (carry != 0)
            counted = "1" + counted;

        return name.substring (0, digitsStart) + counted;
    }

    /** Opens and parses one import source; nullptr when it cannot be read or parsed. */
    std::unique_ptr<juce::XmlElement> readImportSource (const juce::URL& url)
    {
        std::unique_ptr<juce::InputStream> stream;

        if (url.isLocalFile())
        {
            const auto file = url.getLocalFile();

            if (file.existsAsFile())
                stream = file.createInputStream();
        }
        else
        {
            stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                .withConnectionTimeoutMs (10000));
        }

        if (stream == nullptr)
            return {};

        // A preset is a few hundred kilobytes at most; a source far larger than that is
        // not one, and is not read whole into memory.
        juce::MemoryOutputStream content;
        content.writeFromInputStream (*stream, KTPresetsTree::maxImportBytes + 1);

        if ((juce::int64) content.getDataSize() > KTPresetsTree::maxImportBytes)
            return {};

        return KTXml::parseOutsideText (static_cast<const char*> (content.getData()), content.getDataSize());
    }

    /** An exported preset file: the exact root tag, and a version, compared as text, not
        older than this program's. */
    bool isAcceptedExport (const juce::XmlElement& root)
    {
        return root.getTagName() == KTGlobal::presetTagName
            && root.getStringAttribute ("v").compare (KTGlobal::versionString) >= 0;
    }

    /** A name for an imported preset that has none: an empty name marks a free fast slot,
        so it is never a preset's name. The file's own name is what the user knows it by. */
    juce::String nameForNamelessImport (const juce::URL& url)
    {
        if (url.isLocalFile())
        {
            const auto fileName = url.getLocalFile().getFileNameWithoutExtension().trim();

            if (fileName.isNotEmpty())
                return fileName;
        }

        return importedPresetName;
    }
}

//==============================================================================
KTPresetsTree::KTPresetsTree()
{
    ensureTree();
}

int KTPresetsTree::PresetComparator::compareElements (const juce::XmlElement* first, const juce::XmlElement* second)
{
    // Code point by code point, so upper-case letters sort before lower-case ones.
    const auto result = first->getStringAttribute (nameAttribute).compare (second->getStringAttribute (nameAttribute));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

//==============================================================================
juce::XmlElement* KTPresetsTree::findPreset (const juce::String& name) const noexcept
{
    if (tree == nullptr)
        return nullptr;

    for (auto* preset : tree->getChildIterator())
        if (preset->getStringAttribute (nameAttribute) == name)
            return preset;

    return nullptr;
}

int KTPresetsTree::findPresetIndex (const juce::String& name) const noexcept
{
    if (tree == nullptr)
        return -1;

    auto index = 0;

    for (auto* preset : tree->getChildIterator())
    {
        if (preset->getStringAttribute (nameAttribute) == name)
            return index;

        ++index;
    }

    return -1;
}

int KTPresetsTree::findFastSlot (const juce::String& name) const noexcept
{
    const auto slot = fastSlotNames.indexOf (name);
    return slot < KTGlobal::numFastPresets ? slot : -1;
}

juce::String KTPresetsTree::getPresetName (int index) const
{
    if (tree == nullptr || index < 0 || index >= tree->getNumChildElements())
        return {};

    return tree->getChildElement (index)->getStringAttribute (nameAttribute);
}

int KTPresetsTree::getNumPresets() const
{
    return tree != nullptr ? tree->getNumChildElements() : 0;
}

juce::String KTPresetsTree::getFastSlotName (int slot) const
{
    return fastSlotNames[slot];
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KTPresetsTree::createPreset (const juce::String& name)
{
    auto preset = std::make_unique<juce::XmlElement> (presetTag);
    preset->setAttribute (nameAttribute, name);
    return preset;
}

void KTPresetsTree::storePreset (std::unique_ptr<juce::XmlElement>& preset)
{
    ensureTree();

    if (auto* existing = findPreset (preset->getStringAttribute (nameAttribute)))
    {
        existing->deleteAllChildElements();

        while (auto* child = preset->getFirstChildElement())
        {
            preset->removeChildElement (child, false);
            existing->addChildElement (child);
        }

        for (int i = 0; i < preset->getNumAttributes(); ++i)
            existing->setAttribute (preset->getAttributeName (i), preset->getAttributeValue (i));
    }
    else
    {
        tree->addChildElement (preset.release());
    }

    PresetComparator comparator;
    tree->sortChildElements (comparator, true);
}

void KTPresetsTree::addImports (std::vector<std::unique_ptr<juce::XmlElement>>& presets)
{
    ensureTree();

    for (auto& preset : presets)
    {
        auto name = preset->getStringAttribute (nameAttribute);

        while (findPreset (name) != nullptr)
            name = nextImportName (name);

        preset->setAttribute (nameAttribute, name);
        tree->addChildElement (preset.release());
    }

    PresetComparator comparator;
    tree->sortChildElements (comparator, true);
}

std::unique_ptr<juce::XmlElement> KTPresetsTree::removePreset (const juce::String& name)
{
    std::unique_ptr<juce::XmlElement> removed;

    if (auto* preset = findPreset (name))
    {
        tree->removeChildElement (preset, false);
        removed.reset (preset);
    }

    return removed;
}

void KTPresetsTree::setFastSlotName (int slot, const juce::String& name)
{
    if (slot < 0 || slot >= KTGlobal::numFastPresets)
        return;

    ensureTree();
    fastSlotNames.set (slot, name);
    tree->setAttribute (fastSlotAttribute (slot), name);
}

//==============================================================================
std::vector<std::unique_ptr<juce::XmlElement>> KTPresetsTree::readImports (const juce::Array<juce::URL>& urls)
{
    std::vector<std::unique_ptr<juce::XmlElement>> incoming;

    for (const auto& url : urls)
    {
        auto document = readImportSource (url);

        if (document == nullptr || ! isAcceptedExport (*document))
            continue;

        auto* found = KTXml::findChild (document.get(), presetTag);

        if (found == nullptr)
            continue;

        document->removeChildElement (found, false);
        std::unique_ptr<juce::XmlElement> preset (found);
        preset->setTagName (presetTag);

        auto name = preset->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            name = nameForNamelessImport (url);

        preset->setAttribute (nameAttribute, name);
        incoming.push_back (std::move (preset));
    }

    return incoming;
}

std::unique_ptr<juce::XmlElement> KTPresetsTree::createExportedPreset (const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    auto* preset = findPreset (name);

    if (preset == nullptr)
        return {};

    auto exported = std::make_unique<juce::XmlElement> (KTGlobal::presetTagName);
    exported->setAttribute ("v", KTGlobal::versionString);
    exported->addChildElement (new juce::XmlElement (*preset));
    return exported;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KTPresetsTree::replaceTree (std::unique_ptr<juce::XmlElement> document)
{
    if (document == nullptr)
        document = createEmptyPresetsTree();

    juce::StringArray names;

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        names.add (document->getStringAttribute (fastSlotAttribute (slot)));

    std::swap (tree, document);
    fastSlotNames.swapWith (names);
    return document;
}

//==============================================================================
void KTPresetsTree::ensureTree()
{
    if (tree == nullptr)
        tree = createEmptyPresetsTree();

    while (fastSlotNames.size() < KTGlobal::numFastPresets)
        fastSlotNames.add ({});
}
