#pragma once

#include "KTGlobal.h"

#include <juce_core/juce_core.h>

/** The editor's size as the program keeps and restores it: always 4:3 and within the
    editor's limits (width 256..4096, height 144..2304), 1024 x 768 by default.

    A window resized from outside (an X server without a window manager, or one that
    ignores the editor's size hints) can give the editor any shape; the shape kept is
    the nearest one the editor allows, so the next start never opens a squashed or
    stretched editor. Every size stored or restored (the host's state, the standalone
    program's "state.xml", the size-reset button, the editor's own resizes) passes
    through nearestAllowed. */
struct KTEditorSize
{
    /** Width over height. */
    static constexpr double aspectRatio = 4.0 / 3.0;

    int width = KTGlobal::editorDefaultWidth;
    int height = KTGlobal::editorDefaultHeight;

    /** The 4:3 size within the limits nearest to width x height: the closest point of
        the 4:3 line, its width kept where both limits hold (256..3072). Its height is
        the one the editor's own resizing gives that width, so a size the editor took
        itself comes back unchanged. */
    static KTEditorSize nearestAllowed (int width, int height) noexcept;

    /** The same, limited to a space of availableWidth x availableHeight as well (a
        screen smaller than the size asked for): the nearest allowed size that fits it.
        A size that fits comes back as nearestAllowed gives it. Where not even the
        smallest allowed size fits, the smallest. */
    static KTEditorSize nearestAllowedWithin (int width, int height, int availableWidth, int availableHeight) noexcept;

    /** The size in an element's "editor-width" and "editor-height" attributes: a
        missing one takes the default's value, and when either is not a whole number
        (a file edited by hand) the whole size is the default. Always allowed. */
    static KTEditorSize readFromXml (const juce::XmlElement& element);

    /** Sets "editor-width", then "editor-height". */
    void writeToXml (juce::XmlElement& element) const;

    bool operator== (const KTEditorSize& other) const noexcept   { return width == other.width && height == other.height; }
    bool operator!= (const KTEditorSize& other) const noexcept   { return ! operator== (other); }
};
