#include "KTPresetsTree.h"
#include "KTFileReader.h"
#include "KTFileWriter.h"
#include "KTXml.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr const char* presetTag = "Preset";
    constexpr const char* nameAttribute = "name";
    constexpr const char* importedPresetName = "Imported Preset";

    juce::String fastSlotAttribute (int slot)
    {
        return "f-" + juce::String (slot);
    }

    std::unique_ptr<juce::XmlElement> createEmptyRoot()
    {
        auto root = std::make_unique<juce::XmlElement> (KTGlobal::presetsTagName);

        for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
            root->setAttribute (fastSlotAttribute (slot), juce::String());

        return root;
    }

    /** An element of its start tag alone, or nullptr. */
    std::unique_ptr<juce::XmlElement> parseStartTag (const char* tag, size_t length)
    {
        std::string text (tag, length);

        if (text.size() < 2 || text.compare (text.size() - 2, 2, "/>") != 0)
            text.insert (text.size() - 1, "/");

        return KTXml::parseOutsideText (text.data(), text.size());
    }

    /** A child's text starts on a line of its own, two spaces in. */
    const juce::String childIndent ("  ");

    juce::String newLineOf (const juce::XmlElement::TextFormat& format)
    {
        return format.newLineChars;
    }

    /** The framework's text of the root with one child: what comes before the child's
        line (declaration and the root's start tag) and what comes after the child (the
        root's end tag). */
    std::pair<juce::String, juce::String> textAroundChildren (const juce::XmlElement& root,
                                                              const juce::XmlElement::TextFormat& format)
    {
        juce::XmlElement wrapper (root);
        wrapper.deleteAllChildElements();
        wrapper.createNewChildElement ("x");

        const auto text = KTXml::toText (wrapper, format);
        const juce::String markerText ("<x/>");
        const auto at = text.lastIndexOf (markerText);
        const auto lineStart = at - childIndent.length() - newLineOf (format).length();
        return { text.substring (0, lineStart), text.substring (at + markerText.length()) };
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

    /** Opens and parses one import source; nullptr when it cannot be read or parsed. A
        local file that is not a regular file (a named pipe, a device) is refused without
        being opened, and added to refused with what the user is told: the user chose it,
        and waiting on it or reading it without end would hold the editor. */
    std::unique_ptr<juce::XmlElement> readImportSource (const juce::URL& url, juce::StringArray& refused)
    {
        // A preset is a few hundred kilobytes at most; a source far larger than that is
        // not one, and is not read whole into memory.
        if (url.isLocalFile())
        {
            const auto file = url.getLocalFile();
            std::shared_ptr<KTTextBuffer> text;
            const auto error = KTFileReader::readWhole (file, text, (size_t) KTPresetsTree::maxImportBytes);

            if (KTFileReader::isSpecialFileError (error))
                refused.add ("Could not import " + file.getFileName() + ": " + KTFileWriter::describeReason (error));

            return error == 0 ? KTXml::parseOutsideText (text->getData(), text->getSize()) : nullptr;
        }

        auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                 .withConnectionTimeoutMs (10000));

        if (stream == nullptr)
            return {};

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
            // A file's name may hold any character but '/'.
            const auto fileName = KTXml::withoutCharactersXmlCannotHold (url.getLocalFile().getFileNameWithoutExtension()).trim();

            if (fileName.isNotEmpty())
                return fileName;
        }

        return importedPresetName;
    }
}

//==============================================================================
KTPresetsTree::KTPresetsTree()
    : root (createEmptyRoot())
{
    readFastSlotNames();
}

KTPresetsTree::~KTPresetsTree() = default;

int KTPresetsTree::PresetComparator::compareElements (const juce::XmlElement* first, const juce::XmlElement* second)
{
    return compareNames (first->getStringAttribute (nameAttribute), second->getStringAttribute (nameAttribute));
}

int KTPresetsTree::PresetComparator::compareNames (const juce::String& first, const juce::String& second)
{
    // Code point by code point, so upper-case letters sort before lower-case ones.
    const auto result = first.compare (second);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

//==============================================================================
std::unique_ptr<KTPresetsTree> KTPresetsTree::fromText (const std::shared_ptr<const KTTextBuffer>& fileText)
{
    if (fileText == nullptr)
        return {};

    const char* text = fileText->getData();
    auto length = fileText->getSize();
    std::string converted;
    KTXml::DocumentLayout layout;

    // Only the document's layout is read: building every element of a large collection
    // would take a second and several times the file's size in memory.
    if (! KTXml::prepareOutsideText (text, length, converted) || ! KTXml::readLayout (text, length, layout))
        return {};

    auto tree = std::make_unique<KTPresetsTree>();
    tree->root = parseStartTag (text + layout.rootStart, layout.rootTagEnd - layout.rootStart);

    if (tree->root == nullptr)
        return {};

    // The presets point into the text they were read from, which they keep.
    auto source = converted.empty() ? fileText : KTTextBuffer::copyOf (converted.data(), converted.size());
    const auto offset = converted.empty() ? (size_t) (text - fileText->getData()) : 0;
    text = source->getData() + offset;
    tree->presets.reserve (layout.children.size());

    for (const auto& child : layout.children)
    {
        // Written as XML 1.0 writes it, so that every XML tool reads what the program
        // writes back; the file's check let it through, so it parses.
        if (child.needsRewriting)
        {
            if (auto element = KTXml::parseOutsideText (text + child.start, child.end - child.start))
            {
                tree->presets.push_back (presetFrom (std::move (element)));
                continue;
            }
        }

        Preset preset;
        preset.name = KTXml::readAttribute (text + child.start, child.tagEnd - child.start, nameAttribute);
        preset.source = source;
        preset.start = offset + child.start;
        preset.length = child.end - child.start;
        tree->presets.push_back (std::move (preset));
    }

    tree->readFastSlotNames();
    return tree;
}

void KTPresetsTree::writeTo (juce::OutputStream& out) const
{
    const auto format = KTXml::fileFormat();

    if (presets.empty())
    {
        KTXml::writeTo (*root, out, format);
        return;
    }

    // Each preset's text goes where the framework would write its element.
    const auto [before, after] = textAroundChildren (*root, format);
    const auto newLine = newLineOf (format);
    out << before;

    for (const auto& preset : presets)
    {
        out << newLine << childIndent;
        out.write (preset.getText(), preset.length);
    }

    out << after;
}

KTPresetsTree::Preset KTPresetsTree::presetFrom (std::unique_ptr<juce::XmlElement> element)
{
    // Written as the only child of a root, so that its lines wrap and indent as they do
    // among the file's presets.
    const auto format = KTXml::fileFormat().withoutHeader();
    const auto newLine = newLineOf (format);
    juce::XmlElement wrapper ("x");
    wrapper.addChildElement (element.get());
    const auto text = KTXml::toText (wrapper, format);
    wrapper.removeChildElement (element.get(), false);

    const auto before = "<x>" + newLine + childIndent;
    const auto after = newLine + "</x>" + newLine;
    jassert (text.startsWith (before) && text.endsWith (after));

    const auto own = text.substring (before.length(), text.length() - after.length());

    Preset preset;
    preset.name = element->getStringAttribute (nameAttribute);
    preset.source = KTTextBuffer::copyOf (own.toRawUTF8(), own.getNumBytesAsUTF8());
    preset.length = preset.source->getSize();
    preset.parsed = std::move (element);
    return preset;
}

//==============================================================================
const KTPresetsTree::Preset* KTPresetsTree::find (const juce::String& name) const noexcept
{
    for (const auto& preset : presets)
        if (preset.name == name)
            return &preset;

    return nullptr;
}

bool KTPresetsTree::hasPreset (const juce::String& name) const noexcept
{
    return find (name) != nullptr;
}

std::shared_ptr<const juce::XmlElement> KTPresetsTree::parse (const Preset& preset)
{
    if (preset.parsed != nullptr)
        return preset.parsed;

    std::shared_ptr<const juce::XmlElement> element = KTXml::parseOutsideText (preset.getText(), preset.length);

    // The file's check read it by the same rules, so it parses; were it ever refused, it
    // would load as a preset without riffs.
    if (element == nullptr)
        element = createPreset (preset.name);

    return element;
}

std::shared_ptr<const juce::XmlElement> KTPresetsTree::getPreset (const juce::String& name) const
{
    if (auto* preset = find (name))
        return parse (*preset);

    return {};
}

int KTPresetsTree::findPresetIndex (const juce::String& name) const noexcept
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return (int) i;

    return -1;
}

int KTPresetsTree::findFastSlot (const juce::String& name) const noexcept
{
    const auto slot = fastSlotNames.indexOf (name);
    return slot < KTGlobal::numFastPresets ? slot : -1;
}

juce::String KTPresetsTree::getPresetName (int index) const
{
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name : juce::String();
}

int KTPresetsTree::getNumPresets() const noexcept
{
    return (int) presets.size();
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

void KTPresetsTree::storePreset (std::unique_ptr<juce::XmlElement> element)
{
    const auto name = element->getStringAttribute (nameAttribute);
    const auto index = findPresetIndex (name);

    if (index < 0)
    {
        presets.push_back (presetFrom (std::move (element)));
        sortPresets();
        keepSlotPresetsParsed();
        return;
    }

    // In place: the existing preset's tag and attributes stay, the new ones are set over
    // them, and its content is the new one.
    auto& existing = presets[(size_t) index];
    auto merged = std::make_unique<juce::XmlElement> (*parse (existing));
    merged->deleteAllChildElements();

    for (int i = 0; i < element->getNumAttributes(); ++i)
        merged->setAttribute (element->getAttributeName (i), element->getAttributeValue (i));

    while (auto* child = element->getFirstChildElement())
    {
        element->removeChildElement (child, false);
        merged->addChildElement (child);
    }

    existing = presetFrom (std::move (merged));
    keepSlotPresetsParsed();
}

void KTPresetsTree::addImports (std::vector<std::unique_ptr<juce::XmlElement>>& imported)
{
    for (auto& element : imported)
    {
        auto name = element->getStringAttribute (nameAttribute);

        while (hasPreset (name))
            name = nextImportName (name);

        element->setAttribute (nameAttribute, name);
        presets.push_back (presetFrom (std::move (element)));
    }

    imported.clear();
    sortPresets();
    keepSlotPresetsParsed();
}

bool KTPresetsTree::removePreset (const juce::String& name)
{
    const auto index = findPresetIndex (name);

    if (index < 0)
        return false;

    presets.erase (presets.begin() + index);
    return true;
}

void KTPresetsTree::setFastSlotName (int slot, const juce::String& name)
{
    if (slot < 0 || slot >= KTGlobal::numFastPresets)
        return;

    fastSlotNames.set (slot, name);
    root->setAttribute (fastSlotAttribute (slot), name);
    keepSlotPresetsParsed();
}

void KTPresetsTree::keepSlotPresetsParsed (const KTPresetsTree* earlier) const
{
    for (const auto& preset : presets)
    {
        const auto inSlot = preset.name.isNotEmpty() && findFastSlot (preset.name) >= 0;

        if (! inSlot)
        {
            preset.parsed.reset();
            continue;
        }

        if (preset.parsed != nullptr)
            continue;

        // Another copy's save changes one preset or two: the others need no new parse.
        if (const auto* before = earlier != nullptr ? earlier->find (preset.name) : nullptr)
            if (before->parsed != nullptr && before->hasTextOf (preset))
                preset.parsed = before->parsed;

        if (preset.parsed == nullptr)
            preset.parsed = parse (preset);
    }
}

bool KTPresetsTree::Preset::hasTextOf (const Preset& other) const noexcept
{
    return length == other.length && std::memcmp (getText(), other.getText(), length) == 0;
}

void KTPresetsTree::sortPresets()
{
    std::stable_sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b)
    {
        return PresetComparator::compareNames (a.name, b.name) < 0;
    });
}

void KTPresetsTree::readFastSlotNames()
{
    fastSlotNames.clear();

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        fastSlotNames.add (root->getStringAttribute (fastSlotAttribute (slot)));
}

//==============================================================================
std::vector<std::unique_ptr<juce::XmlElement>> KTPresetsTree::readImports (const juce::Array<juce::URL>& urls,
                                                                           juce::StringArray& refused)
{
    std::vector<std::unique_ptr<juce::XmlElement>> incoming;

    for (const auto& url : urls)
    {
        auto document = readImportSource (url, refused);

        if (document == nullptr || ! isAcceptedExport (*document))
            continue;

        auto* found = KTXml::findChild (document.get(), presetTag);

        if (found == nullptr)
            continue;

        document->removeChildElement (found, false);
        std::unique_ptr<juce::XmlElement> preset (found);
        preset->setTagName (presetTag);

        auto name = KTXml::withoutCharactersXmlCannotHold (preset->getStringAttribute (nameAttribute));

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

    const auto preset = getPreset (name);

    if (preset == nullptr)
        return {};

    auto exported = std::make_unique<juce::XmlElement> (KTGlobal::presetTagName);
    exported->setAttribute ("v", KTGlobal::versionString);
    exported->addChildElement (new juce::XmlElement (*preset));
    return exported;
}
