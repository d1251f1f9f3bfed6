#if ZOTUNE_HAS_UI

#include "StandaloneHolderFixture.h"
#include "KTStandaloneWindow.h"
#include "UiTestHelpers.h"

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

    {
        zotune::test::FakeMidiDevices otherDevices;
        KTProcessor other (KTProcessor::EditorFactory(), &otherDevices);
        other.getManager().savePreset ("Saved in the host");
    }

    EXPECT_EQ (manager.getNumPresets(), 0);

    window.toFront (true);
    EXPECT_TRUE (pumpUntil ([&] { return manager.getNumPresets() == 1; }));
    EXPECT_EQ (manager.getPresetName (0), "Saved in the host");
}

#endif
