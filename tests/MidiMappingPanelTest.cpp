/*
 * Simulated mouse clicks pick a command on the learn layer, controller messages sent through a
 * real processor's processBlock get assigned to it, and the checks read both the mapping and the
 * layer's boxes. Controls register through a static call that finds the live layer, so the layer
 * has to exist first, though it may still be unsized. Changes to the mapping reach the boxes by
 * way of the message queue, which is why the helpers and tests drain it before looking. The layer
 * is built on the processor's mapping and is therefore destroyed before the processor.
 */
#if ZOTUNE_HAS_UI

#include "KTMidiMappingPanel.h"
#include "KTProcessor.h"
#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using zotune::test::MouseGesture;

namespace
{
    // Shown while no command is being learned; the tests compare the whole text, so a change of
    // wording in the layer has to be made here too.
    const juce::String chooseText = "Click a control to activate it for MIDI learn mode.";
    // Shown from the moment a box becomes the target until learning ends, the \r\n included in the
    // comparison.
    const juce::String learnText = "Touch controller on your MIDI device to assign it.\r\n"
                                   "Double-click or long tap to remove mapping.";

    /** An editor-sized component with learnable controls and the learn layer over them,
        around a real processor that a host feeds with controller messages. */
    class MidiMappingPanelTest : public ::testing::Test
    {
    public:
        static constexpr int blockSize = 256;

        // Declared ahead of the processor, which holds a plain pointer to it, so that members
        // destroyed in reverse order leave the devices until last.
        zotune::test::FakeMidiDevices devices;
        zotune::test::FakePlayHead head;
        std::unique_ptr<KTProcessor> processor;
        juce::Component editor;
        std::unique_ptr<KTMidiMappingPanel> layer;

        void SetUp() override
        {
            processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
            processor->setPlayHead (&head);
            processor->setRateAndBufferSizeDetails (44100.0, blockSize);
            processor->prepareToPlay (44100.0, blockSize);

            // The height of 600 is what the expected numbers below rest on: a margin of 6 is 1% of
            // it, a label unit of 12 is 2%.
            editor.setBounds (0, 0, 1000, 600);
            editor.setVisible (true);
            // Only constructed here, neither sized nor added to the editor, so a test can register
            // controls first and call showLayer() afterwards.
            layer = std::make_unique<KTMidiMappingPanel> (mapping());
        }

        void TearDown() override
        {
            // The layer refers to the processor's mapping, so it goes first; the drain at the end
            // then delivers what is still posted, before the next test starts.
            layer.reset();
            processor.reset();
            zotune::test::drainMessages();
        }

        KTMidiMapping& mapping()        { return processor->getMidiManager().getMapping(); }

        /** A control of a panel at bounds, registered for commandId. */
        std::shared_ptr<juce::Component> control (uint8_t commandId, juce::Rectangle<int> bounds, bool visible = true)
        {
            auto c = std::make_shared<juce::Component>();
            c->setBounds (bounds);
            // The control itself is shown in either case; the visible argument affects only the
            // box laid over it.
            editor.addAndMakeVisible (*c);
            KTMidiMappingPanel::addMappingBox (commandId, c, visible);
            return c;
        }

        /** Learn mode on: the layer covers the editor. */
        void showLayer()
        {
            // Adding the layer puts it in front of the children already there. Tests that click
            // call control() first, so that the box and not the control gets the mouse.
            editor.addAndMakeVisible (*layer);
            layer->setBounds (editor.getLocalBounds());
        }

        void clickAt (juce::Point<int> p)
        {
            // Positions are in editor coordinates, which are the layer's own too, because
            // showLayer() places it at 0, 0.
            MouseGesture (editor).click (p.toFloat());
            zotune::test::drainMessages();
        }

        /** A host block carrying one controller message on channel 1. */
        void hostSendsController (int controller, int value = 64)
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
            head.set (0, 120.0, false);
            {
                // The block is processed with the callback lock held, as a plugin host's wrapper
                // does it, and the lock is released before any messages are delivered.
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (audio, midi);
            }
            // Without this the mapping would have changed while the boxes still showed the old
            // controller.
            zotune::test::drainMessages();
        }
    };
}

//==============================================================================
TEST_F (MidiMappingPanelTest, ClickingAControlThenMovingAControllerAssignsIt)
{
    const auto steps = control (41, { 100, 100, 60, 30 });
    showLayer();
    EXPECT_EQ (layer->getInfoText(), chooseText);

    // Centre of the control: 100 + 60 / 2 = 130 and 100 + 30 / 2 = 115. The other tests aim at
    // their boxes in the same way.
    clickAt ({ 130, 115 });
    auto* box = layer->getBox (41);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getToggleState());
    EXPECT_EQ (mapping().getLearnCommandId(), 41);
    EXPECT_EQ (layer->getInfoText(), learnText);

    // This first message, with value 64, makes the assignment; the box stays the same object, so
    // the pointer fetched above can be read again afterwards.
    hostSendsController (20);
    EXPECT_EQ (mapping().getCCForCommandId (41), 20);
    EXPECT_EQ (box->getController(), 20);
    EXPECT_TRUE (box->getRemoveButton().isVisible());

    // The same controller now runs the command ("Steps": 127 gives 64 steps).
    hostSendsController (20, 127);
    EXPECT_EQ (processor->getManager().getRiff (0).getStepsCount(), 64);
}

TEST_F (MidiMappingPanelTest, PressingAnotherBoxMovesTheTargetAndTheBackgroundEndsLearning)
{
    const auto a = control (40, { 100, 100, 60, 30 });
    const auto b = control (41, { 300, 100, 60, 30 });
    showLayer();

    clickAt ({ 130, 115 });
    clickAt ({ 330, 115 });
    EXPECT_FALSE (layer->getBox (40)->getToggleState());
    EXPECT_TRUE (layer->getBox (41)->getToggleState());
    EXPECT_EQ (mapping().getLearnCommandId(), 41);

    // A point outside both boxes, which reach no further than x 360 and y 130, so the click lands
    // on the layer's background.
    clickAt ({ 700, 500 });
    EXPECT_FALSE (layer->getBox (40)->getToggleState());
    EXPECT_FALSE (layer->getBox (41)->getToggleState());
    EXPECT_EQ (mapping().getLearnCommandId(), KTGlobal::noCommand);
    EXPECT_EQ (layer->getInfoText(), chooseText);
}

TEST_F (MidiMappingPanelTest, DoubleClickRemovesAnAssignmentAndEndsItsLearning)
{
    const auto c = control (41, { 100, 100, 60, 30 });
    showLayer();
    clickAt ({ 130, 115 });
    hostSendsController (20);
    // Makes sure there is an assignment to remove; otherwise the checks after the double-click
    // could pass without it having done anything.
    ASSERT_EQ (layer->getBox (41)->getController(), 20);

    MouseGesture (editor).doubleClick ({ 130.0f, 115.0f });
    zotune::test::drainMessages();

    auto* box = layer->getBox (41);
    // noCommand also stands for "no controller", both in the mapping and in the box.
    EXPECT_EQ (mapping().getCCForCommandId (41), KTGlobal::noCommand);
    EXPECT_EQ (box->getController(), KTGlobal::noCommand);
    EXPECT_FALSE (box->getRemoveButton().isVisible());
    EXPECT_FALSE (box->getToggleState());
    EXPECT_EQ (mapping().getLearnCommandId(), KTGlobal::noCommand);
    EXPECT_EQ (layer->getInfoText(), chooseText);
}

TEST_F (MidiMappingPanelTest, HoldingABoxForASecondRemovesItsAssignment)
{
    const auto c = control (41, { 100, 100, 60, 30 });
    const auto other = control (42, { 300, 100, 60, 30 });
    // Assigned directly and not by learning, so the press below starts with no target; the drain
    // lets the box take over the controller.
    mapping().setCCForCommandId (41, 20);
    zotune::test::drainMessages();
    showLayer();

    MouseGesture gesture (editor);
    gesture.press ({ 130.0f, 115.0f });
    // The hold is timed while messages are pumped, with the button still down. The loop ends as
    // soon as the mapping is gone, and 3000 ms is only the limit for a failing run.
    zotune::test::pumpUntil ([this] { return mapping().getCCForCommandId (41) == KTGlobal::noCommand; }, 3000);
    gesture.release ({ 130.0f, 115.0f });
    zotune::test::drainMessages();
    EXPECT_EQ (mapping().getCCForCommandId (41), KTGlobal::noCommand);
    EXPECT_FALSE (layer->getBox (41)->getRemoveButton().isVisible());

    // Holding a box without a controller changes nothing (and the box stays the target).
    gesture.press ({ 330.0f, 115.0f });
    // The condition never becomes true, so this pumps for the full 1200 ms, longer than the
    // one-second hold.
    zotune::test::pumpUntil ([] { return false; }, 1200);
    gesture.release ({ 330.0f, 115.0f });
    EXPECT_EQ (mapping().getLearnCommandId(), 42);
    EXPECT_TRUE (layer->getBox (42)->getToggleState());
}

TEST_F (MidiMappingPanelTest, RemovingAnotherBoxsAssignmentKeepsTheTargetBeingLearned)
{
    const auto a = control (40, { 100, 100, 60, 30 });
    const auto b = control (41, { 300, 100, 60, 30 });
    mapping().setCCForCommandId (40, 10);
    zotune::test::drainMessages();
    showLayer();

    clickAt ({ 330, 115 });                               // learning 41
    // triggerClick() posts the click instead of running it at once, so the removal happens during
    // the drain that follows.
    layer->getBox (40)->getRemoveButton().triggerClick(); // box 40's remove button
    zotune::test::drainMessages();

    EXPECT_EQ (mapping().getCCForCommandId (40), KTGlobal::noCommand);
    EXPECT_EQ (mapping().getLearnCommandId(), 41);
    EXPECT_TRUE (layer->getBox (41)->getToggleState());
    EXPECT_EQ (layer->getInfoText(), learnText);
}

TEST_F (MidiMappingPanelTest, ClearMappingsEmptiesTheMapAndUntogglesEveryBox)
{
    const auto a = control (40, { 100, 100, 60, 30 });
    const auto b = control (41, { 300, 100, 60, 30 });
    mapping().setCCForCommandId (40, 10);
    mapping().setCCForCommandId (41, 11);
    zotune::test::drainMessages();
    showLayer();
    // Gives the clear button a toggled box and a learn target to reset, besides the two
    // assignments.
    clickAt ({ 130, 115 });

    // The button's bounds are relative to the layer, and can serve as an editor position because
    // the layer starts at the editor's origin.
    MouseGesture (editor).click (layer->getClearButton().getBounds().getCentre().toFloat());
    zotune::test::drainMessages();

    for (const uint8_t id : { 40, 41 })
    {
        EXPECT_EQ (mapping().getCCForCommandId (id), KTGlobal::noCommand);
        EXPECT_EQ (layer->getBox (id)->getController(), KTGlobal::noCommand);
        EXPECT_FALSE (layer->getBox (id)->getRemoveButton().isVisible());
        EXPECT_FALSE (layer->getBox (id)->getToggleState());
    }

    EXPECT_EQ (layer->getInfoText(), chooseText);
}

TEST_F (MidiMappingPanelTest, BoxesRegisteredBeforeTheLayerIsSizedTakeItsSizeForTheirLabel)
{
    // Panels register in their constructors, before the editor lays out the layer.
    const auto c = control (60, { 100, 100, 60, 30 });
    mapping().setCCForCommandId (60, 20);
    zotune::test::drainMessages();
    // The layer gets its height only now, when box 60 already exists and has a controller. The
    // button's x follows from the box width, with one pixel left at the edge: 60 - 10 - 1 = 49.
    showLayer();

    // unit = 2% of 600 = 12: the remove button is a square of 12 - 2 in the top right.
    EXPECT_EQ (layer->getBox (60)->getRemoveButton().getBounds(), juce::Rectangle<int> (49, 1, 10, 10));
}

TEST_F (MidiMappingPanelTest, ClosingTheEditorWhileLearningEndsLearning)
{
    const auto c = control (41, { 100, 100, 60, 30 });
    showLayer();
    clickAt ({ 130, 115 });
    ASSERT_EQ (mapping().getLearnCommandId(), 41);

    layer.reset();
    // If the learn target had outlived the layer, this message would assign controller 20 to
    // command 41.
    hostSendsController (20);
    EXPECT_EQ (mapping().getLearnCommandId(), KTGlobal::noCommand);
    EXPECT_EQ (mapping().getCCForCommandId (41), KTGlobal::noCommand);
}

//==============================================================================
TEST_F (MidiMappingPanelTest, RegistrationsNeedALiveLayerAndTakeTheFirstControlOfAnId)
{
    auto first = control (25, { 100, 100, 60, 30 });
    // The same id again, at another place: no second box is made, and the existing one keeps
    // pointing at the first control.
    auto second = control (25, { 300, 100, 60, 30 });
    EXPECT_EQ (layer->getNumBoxes(), 1);
    EXPECT_EQ (layer->getBox (25)->getTarget(), first.get());

    // A box made hidden stays hidden.
    control (26, { 100, 200, 60, 30 }, false);
    EXPECT_FALSE (layer->getBox (26)->isVisible());

    layer.reset();
    EXPECT_EQ (KTMidiMappingPanel::getLivePanel(), nullptr);
    KTMidiMappingPanel::addMappingBox (27, std::make_shared<juce::Component>());    // ignored
}

TEST_F (MidiMappingPanelTest, BoxesArePlacedOverTheirControlsByCommand)
{
    // Here the layer has its size before the controls arrive, so each box is placed as it is
    // registered, without a later resize.
    showLayer();
    // Growing by m adds it on every side: 200 - 6 = 194, 100 - 6 = 94, 100 + 12 = 112, 40 + 12 =
    // 52. Three buttons side by side are 3 * 112 = 336 wide. 0.3% of 600 is 1.8, which becomes 1
    // pixel.
    const juce::Rectangle<int> t (200, 100, 100, 40);    // H = 600: m = 6

    struct Case { uint8_t id; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 0,  { 194, 94, 112, 52 } },     // grown by m
        { 70, { 199, 99, 102, 42 } },     // grown by 0.3% of H
        { 1,  { 200, 100, 100, 24 } },    // top part
        { 5,  { 200, 125, 100, 15 } },    // bottom part
        { 20, { 194, 94, 336, 52 } },     // the three motion buttons
        { 37, { 194, 94, 22, 52 } },      // left end of the range bar
        { 38, { 284, 94, 22, 52 } },      // right end
        { 40, { 200, 79, 100, 67 } },
        { 43, { 200, 88, 100, 52 } },
        { 49, { 200, 97, 100, 46 } },
        { 52, { 197, 100, 106, 40 } },
        { 56, { 4, 100, 492, 40 } },      // the five octave buttons
        { 74, { 194, 100, 112, 40 } },
        { 79, { 200, 94, 100, 40 } },
        { 80, { 200, 94, 100, 52 } },
        { 81, { 200, 132, 100, 8 } },
        { 82, { 200, 100, 100, 8 } },
        { 60, { 200, 100, 100, 40 } },    // every other id: the control's own bounds
    };

    // Keeps the controls alive until their boxes have been compared.
    std::vector<std::shared_ptr<juce::Component>> controls;

    for (const auto& c : cases)
        controls.push_back (control (c.id, t));

    // A separate loop, so that a registration which moved an earlier box would be noticed. The id
    // is cast because a uint8_t would be printed as a character.
    for (const auto& c : cases)
        EXPECT_EQ (layer->getBox (c.id)->getBounds(), c.expected) << (int) c.id;
}

TEST_F (MidiMappingPanelTest, InfinitySwitchBoxRunsUpToTheFactorBoxInEitherRegistrationOrder)
{
    for (const bool switchFirst : { true, false })
    {
        SCOPED_TRACE (switchFirst ? "switch first" : "factor first");
        // The new layer is constructed before the assignment destroys the old one, so the old
        // one's destructor must leave the new one registered as the live panel; the control()
        // calls below depend on that.
        layer = std::make_unique<KTMidiMappingPanel> (mapping());
        showLayer();
        std::shared_ptr<juce::Component> onOff, factor;

        if (switchFirst)
        {
            onOff = control (75, { 100, 300, 30, 30 });
            factor = control (76, { 80, 290, 200, 50 });
        }
        else
        {
            factor = control (76, { 80, 290, 200, 50 });
            onOff = control (75, { 100, 300, 30, 30 });
        }

        // Factor: j = 69, m = 6 -> x 149, y 284, width (200 - 69) - 24 = 107, height 62.
        EXPECT_EQ (layer->getBox (76)->getBounds(), juce::Rectangle<int> (149, 284, 107, 62));
        // The switch box starts a margin left of its own control, 100 - 6 = 94, and ends where the
        // factor box begins, 94 + 55 = 149. Its y and height are the factor's, 290 - 6 = 284 and
        // 50 + 12 = 62, not those of its 30-pixel control.
        EXPECT_EQ (layer->getBox (75)->getBounds(), juce::Rectangle<int> (94, 284, 55, 62));
    }
}

TEST_F (MidiMappingPanelTest, FastPresetBoxesFollowTheirSlidingPanel)
{
    juce::Component fastPresets;
    fastPresets.setBounds (0, 500, 1000, 100);
    editor.addAndMakeVisible (fastPresets);

    auto slot = std::make_shared<juce::Component>();
    slot->setBounds (10, 10, 50, 30);
    fastPresets.addAndMakeVisible (*slot);
    KTMidiMappingPanel::addMappingBox (100, slot);
    auto learnable = control (41, { 100, 100, 60, 30 });
    showLayer();
    // The layer hears of the panel's moves as its component listener, and the test makes that
    // connection itself.
    fastPresets.addComponentListener (layer.get());
    EXPECT_EQ (layer->getBox (100)->getBounds(), juce::Rectangle<int> (10, 510, 50, 30));

    // Moves the panel up by 80, taking the slot's box from 510 to 430. Listeners are called during
    // the move, so no drain is needed; box 41, whose control lies outside the panel, stays put.
    fastPresets.setTopLeftPosition (0, 420);
    EXPECT_EQ (layer->getBox (100)->getBounds(), juce::Rectangle<int> (10, 430, 50, 30));
    EXPECT_EQ (layer->getBox (41)->getBounds(), juce::Rectangle<int> (100, 100, 60, 30));
    // Disconnected while both exist: fastPresets ends with this test body, whereas the layer lives
    // until TearDown().
    fastPresets.removeComponentListener (layer.get());
}

#endif
