#if ZOTUNE_HAS_UI

#include "StandaloneHolderFixture.h"
#include "KTStandaloneWindow.h"
#include "UiTestHelpers.h"
#include "OtherCopy.h"

using zotune::test::StandaloneHolderTest;
using zotune::test::drainMessages;
using zotune::test::pumpUntil;
using zotune::test::windowSystemReady;

namespace
{
    /** An editor that tells, as it is deleted, whether something still held it. */
    class RecordingEditor : public juce::AudioProcessorEditor
    {
    public:
        RecordingEditor (KTProcessor& p, std::shared_ptr<bool> heldAtDeletion)
            : juce::AudioProcessorEditor (p), held (std::move (heldAtDeletion))
        {
            setSize (640, 480);
        }

        ~RecordingEditor() override
        {
            *held = getParentComponent() != nullptr;
        }

    private:
        std::shared_ptr<bool> held;
    };

    class StandaloneWindowTest : public StandaloneHolderTest {};
}

TEST_F (StandaloneWindowTest, ShowsTheEditorInItsOwnTitleBarAndFollowsItsSize)
{
    start();
    auto* editor = holder->getEditor();
    KTStandaloneWindow window (std::move (holder), false);

    EXPECT_EQ (window.getName(), "Zotune");
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff29303a));
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_NE (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);

    EXPECT_EQ (window.getContentComponent(), editor);
    const auto border = window.getContentComponentBorder();
    EXPECT_EQ (window.getWidth(), editor->getWidth() + border.getLeftAndRight());

    editor->setSize (800, 600);
    EXPECT_EQ (window.getWidth(), 800 + border.getLeftAndRight());
    EXPECT_EQ (window.getHeight(), 600 + border.getTopAndBottom());
}

/** The window opens on a display's usable area, whatever size the state file holds:
    the nearest size the editor allows that fits the area with the window's title bar
    and borders, centred on it. That size is the one kept at quit: the window opens on
    the same display next time. */
TEST_F (StandaloneWindowTest, OpensWithinTheDisplaysUsableAreaAtTheNearestSizeThatFits)
{
    struct Case
    {
        const char* name;
        int storedWidth, storedHeight;
        juce::Rectangle<int> area;
        int editorWidth, editorHeight;
        juce::Point<int> windowPosition;
    };

    // The window's frame here: a border of 1 on every side and a title bar of 26.
    const Case cases[] {
        { "5000 x 100 on 1600 x 1200",                 5000, 100,  { 0, 0, 1600, 1200 },      1562, 1172, { 18, 0 } },
        { "a size that fits stays",                    1024, 768,  { 0, 0, 1600, 1200 },      1024, 768,  { 287, 202 } },
        { "a second display below a task bar",         1600, 1200, { 1600, 40, 1280, 984 },   1274, 956,  { 1602, 40 } },
        { "a screen below the editor's minimum",       1024, 768,  { 0, 0, 200, 150 },        256,  192,  { 200 - 258, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (stateFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (stateFile().replaceWithText ("<KobaltoneZotune_StandaloneState editor-width=\"" + juce::String (c.storedWidth)
                                     + "\" editor-height=\"" + juce::String (c.storedHeight) + "\"/>"));
        start();
        auto* editor = holder->getEditor();
        auto& kept = manager();

        {
            KTStandaloneWindow window (std::move (holder), false);
            const auto frame = window.getFrameAroundEditor();
            ASSERT_EQ (frame, juce::BorderSize<int> (27, 1, 1, 1));

            window.placeWithin (c.area);

            // The size the state file asked for was on its way to the editor: it must not
            // come back over the fitted one.
            drainMessages();

            EXPECT_EQ (editor->getWidth(), c.editorWidth);
            EXPECT_EQ (editor->getHeight(), c.editorHeight);
            EXPECT_EQ (window.getPosition(), c.windowPosition);
            EXPECT_EQ (window.getWidth(), c.editorWidth + frame.getLeftAndRight());

            if (c.area.getWidth() >= window.getWidth() && c.area.getHeight() >= window.getHeight())
            {
                EXPECT_TRUE (c.area.contains (window.getBounds()));
                EXPECT_LE (std::abs (window.getBounds().getCentreX() - c.area.getCentreX()), 1);
            }
            else
            {
                // Its title bar's right end, with the close button, is on the area.
                EXPECT_EQ (window.getY(), c.area.getY());
                EXPECT_EQ (window.getRight(), c.area.getRight());
            }

            EXPECT_EQ (kept.getEditorSize(), (KTEditorSize { c.editorWidth, c.editorHeight }));
            window.getHolder().saveState();
        }

        const auto saved = juce::XmlDocument::parse (stateFile());
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getIntAttribute ("editor-width"), c.editorWidth);
        EXPECT_EQ (saved->getIntAttribute ("editor-height"), c.editorHeight);
        drainMessages();
    }
}

TEST_F (StandaloneWindowTest, EditorIsNoLongerTheContentWhenTheHolderDeletesIt)
{
    auto heldAtDeletion = std::make_shared<bool> (true);
    editorFactory = [heldAtDeletion] (KTProcessor& p) { return new RecordingEditor (p, heldAtDeletion); };
    start();

    auto window = std::make_unique<KTStandaloneWindow> (std::move (holder), false);
    ASSERT_NE (window->getContentComponent(), nullptr);

    window.reset();
    EXPECT_FALSE (*heldAtDeletion);
}

TEST_F (StandaloneWindowTest, ComingBackToTheWindowReadsPresetsAnotherInstanceSaved)
{
    if (! windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    start();
    auto& manager = holder->getProcessor().getManager();
    KTStandaloneWindow window (std::move (holder));
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.isActiveWindow(); }));

    // The user turns to another program, where a plug-in instance saves a preset.
    juce::DocumentWindow elsewhere ("Elsewhere", juce::Colours::black, 0);
    elsewhere.setBounds (0, 0, 200, 100);
    elsewhere.setVisible (true);
    elsewhere.toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! window.isActiveWindow(); }));

    zotune::test::OtherCopy::run ({ "save-preset", "Saved in the host" });
    EXPECT_EQ (manager.getNumPresets(), 0);

    window.toFront (true);
    EXPECT_TRUE (pumpUntil ([&] { return manager.getNumPresets() == 1; }));
    EXPECT_EQ (manager.getPresetName (0), "Saved in the host");
}

#endif
