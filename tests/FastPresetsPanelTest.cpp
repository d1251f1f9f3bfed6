/*
 * Drives the fast preset strip with simulated mouse gestures and checks what clicks, long presses
 * and changes made from elsewhere do to slots, presets and the riff. The riff's steps count serves
 * as the fingerprint of a preset: each is saved with a known count, the riff is then changed, and
 * the count read back shows whether something was loaded, saved over or left alone. The fixture
 * builds a fresh harness for each test, while presets must be assigned before the panel is shown
 * if a test is about its first state. Messages are drained before results are read, so that
 * pending notifications have arrived.
 */
#include "KTFastPresetsPanel.h"
#include "KTMidiMappingPanel.h"
#include "KTColours.h"
#include "StateTestSupport.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    // Counts loaded-preset notices. Saving raises one as well as loading, so tests compare against
    // a count taken beforehand instead of expecting an absolute number.
    struct Notices : public KTManager::Listener
    {
        void loadedPresetChanged (juce::String) override    { ++loadedPreset; }
        int loadedPreset = 0;
    };


    class FastPresetsPanel : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Presets live in files that outlast a harness, so leftovers from an earlier run are
            // removed before the harness is made.
            removePresetFiles();
            h = std::make_unique<Harness>();
            drainMessages();
        }

        void TearDown() override
        {
            // The listener is added only in showPanel, so a panel that exists is the sign that
            // there is one to remove, and the manager must still be alive for it. The panel then
            // goes before the harness, since it was built on the harness's manager.
            if (panel != nullptr)
                manager().removeListener (&notices);

            panel.reset();
            h.reset();
            drainMessages();
            removePresetFiles();
        }

        KTManager& manager()        { return h->manager; }
        KTSequencer& riff()         { return manager().getRiff (0); }

        void showPanel()
        {
            panel = std::make_unique<KTFastPresetsPanel> (manager());
            // The slot buttons need their layout before any gesture, because centreOfSlot reads
            // its position from their bounds.
            panel->setBounds (0, 0, 756, 75);
            panel->setVisible (true);
            manager().addListener (&notices);
        }

        /** A preset named name with the riff at this many steps, in this slot. */
        void givenSlot (int slot, const juce::String& name, int steps)
        {
            // Slots count from 0 here and from 1 on the buttons, so slot 6 reads "7". The preset
            // saved last is also the loaded one, which several tests rely on when they call this
            // twice.
            riff().setStepsCount ((uint8_t) steps);
            manager().savePreset (name);
            manager().setAssignedFastPresetForPreset (presetIndex (name), slot);
            drainMessages();
        }

        int presetIndex (const juce::String& name)
        {
            // Gives the first preset with that name, or -1 when there is none.
            for (int i = 0; i < manager().getNumPresets(); ++i)
                if (manager().getPresetName (i) == name)
                    return i;

            return -1;
        }

        /** The riff's steps count that the preset holds. */
        int stepsIn (const juce::String& name)
        {
            // Reads the count by really loading the preset, then puts back only the riff's steps
            // count. The preset stays loaded and a notice may be raised, so checks on notices, the
            // loaded preset or lit buttons have to come before this call.
            const auto before = riff().getStepsCount();
            manager().loadPreset (name);
            const auto steps = riff().getStepsCount();
            riff().setStepsCount (before);
            return steps;
        }

        /** Shows the panel, then changes the riff away from every preset; returns the
            count of loaded-preset notices so far. */
        int showPanelWithRiffChanged()
        {
            showPanel();
            riff().setStepsCount (3);
            // Draining first lets notices from the setup arrive, so they are part of the returned
            // baseline and not mistaken for an effect of the gesture.
            drainMessages();
            return notices.loadedPreset;
        }

        KTPresetButton& slotButton (int slot)    { return *panel->slotButtons[(size_t) slot]; }

        juce::Point<float> centreOfSlot (int slot)
        {
            return slotButton (slot).getBounds().getCentre().toFloat();
        }

        /** A gesture on the strip whose events also reach the panel, which listens to
            its slot buttons' mouse events. */
        MouseGesture gesture()    { return std::move (MouseGesture (*panel).alsoDeliverTo (*panel)); }

        /** Holds the press until the long press has taken effect. */
        void holdPastLongPress (int slot)
        {
            // The flash is the visible sign that the long press acted, so the wait ends as soon as
            // it shows. A failed assertion here leaves only this helper; the calling test goes on.
            ASSERT_TRUE (pumpUntil ([&] { return slotButton (slot).isFlashing(); }, 3000));
        }

        std::unique_ptr<Harness> h;
        std::unique_ptr<KTFastPresetsPanel> panel;
        Notices notices;
    };
}

TEST_F (FastPresetsPanel, SlotsShowTheirNumberWhenUsedAndPlusWhenFreeWithTheLoadedOneOn)
{
    givenSlot (3, "Verse", 16);
    givenSlot (9, "Chorus", 8);
    // Saving "Chorus" left it as the loaded preset, so "Verse" is loaded explicitly to make slot 3
    // the lit one.
    manager().loadPreset ("Verse");
    drainMessages();
    showPanel();

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        const auto used = slot == 3 || slot == 9;
        EXPECT_EQ (slotButton (slot).getButtonText(), used ? juce::String (slot + 1) : "+") << slot;
        EXPECT_EQ (slotButton (slot).getToggleState(), slot == 3) << slot;
        EXPECT_EQ (slotButton (slot).getComponentID(), "FP" + juce::String (slot));
        EXPECT_FALSE (slotButton (slot).getWantsKeyboardFocus());
    }
}

TEST_F (FastPresetsPanel, AClickOnAFreeSlotSavesANewPresetIntoIt)
{
    // "Preset 1" is taken, so the preset made by the click has to be named "Preset 2". The 5 steps
    // set after the panel is shown prove that it holds the riff as it was at the click.
    givenSlot (0, "Preset 1", 16);
    showPanel();
    riff().setStepsCount (5);

    auto g = gesture();
    g.click (centreOfSlot (6));
    drainMessages();

    EXPECT_EQ (manager().getFastPresetName (6), "Preset 2");
    EXPECT_EQ (slotButton (6).getButtonText(), "7");
    EXPECT_TRUE (slotButton (6).getToggleState());
    EXPECT_EQ (stepsIn ("Preset 2"), 5);
}

TEST_F (FastPresetsPanel, AClickOnAUsedSlotLoadsItsPresetAndSwitchesTheButtonsOver)
{
    givenSlot (2, "Verse", 12);
    givenSlot (5, "Chorus", 8);
    showPanel();
    ASSERT_TRUE (slotButton (5).getToggleState());
    ClickCounter clicks (slotButton (2));

    auto g = gesture();
    g.click (centreOfSlot (2));
    drainMessages();

    EXPECT_EQ (manager().getLoadedPreset(), "Verse");
    EXPECT_EQ (riff().getStepsCount(), 12);
    EXPECT_TRUE (slotButton (2).getToggleState());
    EXPECT_FALSE (slotButton (5).getToggleState());
    // Exactly one click must be counted, although the gesture's events are delivered to the panel
    // as well as to the button.
    EXPECT_EQ (clicks.clicks, 1);
}

TEST_F (FastPresetsPanel, APressHeldForASecondSavesOverTheSlotAndItsReleaseLoadsNothing)
{
    givenSlot (4, "Verse", 12);
    const auto loadsBefore = showPanelWithRiffChanged();

    auto g = gesture();
    g.press (centreOfSlot (4));
    holdPastLongPress (4);
    g.release (centreOfSlot (4));
    drainMessages();

    EXPECT_EQ (notices.loadedPreset, loadsBefore + 1);     // the save's notice, no load after it
    EXPECT_EQ (manager().getFastPresetName (4), "Verse");
    // Had the release loaded the preset as it was first saved, the riff would be back at 12 steps;
    // a load after the save would also show as a second notice.
    EXPECT_EQ (riff().getStepsCount(), 3);
    EXPECT_EQ (stepsIn ("Verse"), 3);

    // The flash fades out.
    EXPECT_TRUE (pumpUntil ([&] { return ! slotButton (4).isFlashing(); }, 3000));
}

TEST_F (FastPresetsPanel, ALongPressThatTurnsIntoADragIsStillOnePressAndNoClick)
{
    givenSlot (4, "Verse", 12);
    givenSlot (5, "Chorus", 8);
    const auto loadsBefore = showPanelWithRiffChanged();
    ClickCounter clicks (slotButton (4));

    auto g = gesture();
    const auto from = centreOfSlot (4);
    g.press (from);
    holdPastLongPress (4);
    // A small movement, a trip over the neighbouring slot and a return: the release lands on the
    // pressed button again, where it would otherwise count as a click. "Chorus" keeping its 8
    // steps shows that passing over slot 5 saved nothing there.
    g.drag (from + juce::Point<float> (3.0f, 2.0f));
    g.drag (centreOfSlot (5));
    g.drag (from);
    g.release (from);
    drainMessages();

    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_EQ (notices.loadedPreset, loadsBefore + 1);
    EXPECT_EQ (stepsIn ("Verse"), 3);
    EXPECT_EQ (stepsIn ("Chorus"), 8);
}

TEST_F (FastPresetsPanel, ASlotThatChangesUnderThePressIsNeitherLoadedNorSavedOver)
{
    struct Case { const char* what; bool holdPastLongPress; bool freeTheSlot; const char* told; };

    const Case cases[] = {
        { "another preset arrives, then a click", false, false, "nothing was loaded" },
        { "another preset arrives, then a long press", true, false, "nothing was saved" },
        { "the slot is freed, then a click", false, true, "nothing was loaded" },
        { "the slot is freed, then a long press", true, true, "nothing was saved" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removePresetFiles();
        // Each case gets a new harness and panel within the one test. The notice counter belongs
        // to the fixture and keeps its value across this, which is why the baseline is taken anew
        // for every case.
        TearDown();
        SetUp();

        givenSlot (4, "Verse", 12);
        givenSlot (7, "Chorus", 8);
        const auto loadsBefore = showPanelWithRiffChanged();
        juce::StringArray told;
        panel->onNotice = [&told, this] (juce::Component& near, const juce::String& text)
        {
            EXPECT_EQ (&near, &slotButton (4));
            told.add (text);
        };

        auto g = gesture();
        g.press (centreOfSlot (4));

        // While the button is held, something else changes the slot.
        if (c.freeTheSlot)
            manager().setAssignedFastPresetForPreset (presetIndex ("Verse"), -1);
        else
            manager().setAssignedFastPresetForPreset (presetIndex ("Chorus"), 4);

        // The condition never holds, so this waits out the full long-press time plus a margin.
        // Waiting for the flash would not do, as the save is expected to be refused.
        if (c.holdPastLongPress)
            pumpUntil ([] { return false; }, KTFastPresetsPanel::longPressMs + 200);

        g.release (centreOfSlot (4));
        drainMessages();

        EXPECT_EQ (notices.loadedPreset, loadsBefore);
        EXPECT_EQ (riff().getStepsCount(), 3);
        // "Chorus" was saved last and is the loaded preset, so the button may rightly be lit once
        // that preset has moved into slot 4. The manager's answer is compared for that reason, not
        // a fixed value.
        EXPECT_EQ (slotButton (4).getToggleState(), manager().getLoadedFastPreset() == 4);
        EXPECT_EQ (stepsIn ("Verse"), 12);
        EXPECT_EQ (stepsIn ("Chorus"), 8);
        EXPECT_EQ (told, juce::StringArray ("Fast preset 5 was just changed by another copy of Zotune: " + juce::String (c.told)));
        EXPECT_EQ (slotButton (4).getButtonText(), c.freeTheSlot ? KTPresetButton::freeSlotText : "5");
    }
}

TEST_F (FastPresetsPanel, SlotTextsFollowTheAssignmentsMadeElsewhere)
{
    givenSlot (1, "Verse", 12);
    showPanel();

    // Moving the loaded preset from slot 1 to slot 10 must free the old slot and carry the lit
    // state along with it.
    manager().setAssignedFastPresetForPreset (presetIndex ("Verse"), 10);
    drainMessages();

    EXPECT_EQ (slotButton (1).getButtonText(), "+");
    EXPECT_EQ (slotButton (10).getButtonText(), "11");
    EXPECT_TRUE (slotButton (10).getToggleState());
    EXPECT_FALSE (slotButton (1).getToggleState());
}

TEST_F (FastPresetsPanel, TheLoadedSlotPulsesWithTheBeat)
{
    givenSlot (0, "Verse", 12);
    showPanel();
    auto& playhead = manager().getPlayhead();

    struct Case { double phase; juce::Colour colour; };

    // Mid-beat comes first, so the second case has to see the colour change back and can't pass on
    // a button that never pulsed.
    const Case cases[] = {
        { 0.5, KTColours::fastPresetsBlinking },     // the top of the swell, mid-beat
        { 0.0, KTColours::activePresetButton },      // on the beat, and while stopped
    };

    for (const auto& c : cases)
    {
        playhead.phase.store (c.phase);
        EXPECT_TRUE (pumpUntil ([&] { return slotButton (0).getPulseColour() == c.colour; }, 500)) << c.phase;
    }
}

TEST_F (FastPresetsPanel, TheSlotsAreLearnableWithTheirBoxesHiddenUntilTheStripShows)
{
    KTMidiMappingPanel overlay (manager().getMidiManager().getMapping());
    showPanel();

    // The slots' ids run on from 100, so slot 3 is looked up as 103. The panel is marked visible
    // but has no parent that is on screen, hence the boxes exist and stay hidden.
    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        auto* box = overlay.getBox ((uint8_t) (100 + slot));
        ASSERT_NE (box, nullptr) << slot;
        EXPECT_FALSE (box->isVisible());
    }
}
