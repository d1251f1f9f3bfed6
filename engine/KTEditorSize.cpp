#include "KTEditorSize.h"

#include "KTXml.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr const char* widthAttribute = "editor-width";
    constexpr const char* heightAttribute = "editor-height";

    int heightForWidth (int width) noexcept
    {
        // As the framework's constrainer works it out when the user resizes the editor.
        return juce::roundToInt ((double) width / KTEditorSize::aspectRatio);
    }

    // The widths whose 4:3 height is within the height limits as well: 256..3072.
    constexpr int minWidth = juce::jmax (KTGlobal::editorMinWidth, (KTGlobal::editorMinHeight * 4 + 2) / 3);
    constexpr int maxWidth = juce::jmin (KTGlobal::editorMaxWidth, KTGlobal::editorMaxHeight * 4 / 3);

    /** The widest allowed width whose height is at most this one (below minWidth when
        no allowed size is that low). */
    int widestForHeight (int height) noexcept
    {
        const auto limited = juce::jlimit (0, KTGlobal::editorMaxHeight, height);
        auto w = (int) std::floor ((double) limited * KTEditorSize::aspectRatio);

        while (w > 0 && heightForWidth (w) > limited)
            --w;

        return juce::jmin (w, maxWidth);
    }

    /** The foot of the perpendicular from (width, height) to the line h = 3w / 4 lies at
        w = (16 width + 12 height) / 25; along that line the distance grows both ways, so
        the nearest allowed width is that one kept within minWidth..widest. */
    KTEditorSize nearestOnTheLine (int width, int height, int widest) noexcept
    {
        const auto onTheLine = (16.0 * (double) width + 12.0 * (double) height) / 25.0;
        const auto w = (int) juce::jlimit ((double) minWidth, (double) juce::jmax (minWidth, widest), std::round (onTheLine));

        return { w, juce::jlimit (KTGlobal::editorMinHeight, KTGlobal::editorMaxHeight, heightForWidth (w)) };
    }
}

KTEditorSize KTEditorSize::nearestAllowed (int width, int height) noexcept
{
    return nearestOnTheLine (width, height, maxWidth);
}

KTEditorSize KTEditorSize::nearestAllowedWithin (int width, int height, int availableWidth, int availableHeight) noexcept
{
    return nearestOnTheLine (width, height, juce::jmin (availableWidth, widestForHeight (availableHeight)));
}

KTEditorSize KTEditorSize::readFromXml (const juce::XmlElement& element)
{
    const auto readable = [&element] (const char* name)
    {
        return ! element.hasAttribute (name) || KTXml::holdsWholeNumber (element, name);
    };

    if (! readable (widthAttribute) || ! readable (heightAttribute))
        return {};

    // Read wide: the nearest allowed size of an absurd one is at a limit.
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();

    return nearestAllowed (KTXml::getInt (element, widthAttribute, KTGlobal::editorDefaultWidth, lowest, highest),
                           KTXml::getInt (element, heightAttribute, KTGlobal::editorDefaultHeight, lowest, highest));
}

void KTEditorSize::writeToXml (juce::XmlElement& element) const
{
    element.setAttribute (widthAttribute, width);
    element.setAttribute (heightAttribute, height);
}
