/*
 * Creates the plug-in through its entry function, renders its editor to an image without opening a
 * window, and judges the drawing by counting pixel rows that differ from the background.
 */
#if ZOTUNE_HAS_UI

#include "KTPlainEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST (PlainEditor, PluginEntryMakesAProcessorWhoseEditorShowsNameAndVersion)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<KTProcessor*> (processor.get()), nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (dynamic_cast<KTPlainEditor*> (editor.get()), nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    // Something is written across the middle: the name above, the version below.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // Taken near the corner, so a border or gradient there would make plain rows count as text.
    const auto background = image.getPixelAt (2, 2);

    const auto rowHasText = [&] (int y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                return true;

        return false;
    };

    int textRows = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        textRows += rowHasText (y) ? 1 : 0;

    // Integer division: at a height of 200, at least 26 rows must differ.
    EXPECT_GT (textRows, image.getHeight() / 8);
    EXPECT_FALSE (rowHasText (1));
    EXPECT_FALSE (rowHasText (image.getHeight() - 2));

    // The editor refers to its processor, so it must go first.
    editor.reset();
    processor.reset();
    zotune::test::drainMessages();
}

#endif
