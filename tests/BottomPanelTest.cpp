/*
 * Clicks, holds and drags the bottom panel's controls with simulated mouse gestures and checks
 * what arrives in the riffs, the MIDI mapping overlay, an exported file and the standalone
 * transport. The fixture owns a manager harness, and each test sets up its riffs and modes before
 * or after building the panel on that manager. The panel works on the harness's manager by
 * reference, so it has to go before the harness does. Changes made directly on the manager reach
 * the buttons through the message queue, which is why the tests drain it before reading a button's
 * state.
 */
#include "KTBottomPanel.h"
#include "KTMidiMappingPanel.h"
#include "KTStandalonePlayhead.h"

#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;
using zotune::test::drainMessages;
using zotune::test::pumpUntil;

namespace
{
    KTStep note (int pitch)
    {
        KTStep s;
        s.initialized = true;
        s.pitch = pitch;
        return s;
    }

    class BottomPanelTest : public ::testing::Test
    {
    public:
        zotune::test::FakeMidiDevices devices;
        // Held by pointer so that a test can swap in a fresh manager for each case. It is declared
        // after the devices it is given the address of, so it is destroyed before them.
        std::unique_ptr<zotune::test::ManagerHarness> harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
        std::unique_ptr<KTBottomPanel> panel;
        // Only a unique name is chosen here; nothing exists on disk until something is exported.
        // The export test relies on that when it checks that the folder is absent.
        juce::File folder = juce::File::createTempFile ("bottom-panel");

        KTManager& manager()                { return harness->manager; }
        KTSequencer& riff (int i)           { return manager().getRiff (i); }

        void makePanel()
        {
            panel = std::make_unique<KTBottomPanel> (manager());
            panel->setBounds (0, 0, 1024, 80);   // 10.4 % of a 768 pixel editor
            panel->setVisible (true);
        }

        void TearDown() override
        {
            // The panel goes first, then messages still queued are delivered while the manager is
            // alive, and only then is the harness deleted.
            panel.reset();
            drainMessages();
            harness.reset();
            folder.deleteRecursively();
        }

        /** Every riff holds one note at step 0 with its own pitch. */
        void putNotes()
        {
            // The pitch names the riff: riff 0 holds 60, riff 3 holds 63. A change that lands on
            // the wrong riff therefore shows.
            for (int r = 0; r < KTGlobal::numRiffs; ++r)
                riff (r).setStep (0, note (60 + r));
        }

        // The bounds are relative to the parent, so the point suits a gesture made on the panel
        // only when the component is a direct child of it.
        static juce::Point<float> centreOf (const juce::Component& c)   { return c.getBounds().getCentre().toFloat(); }
    };
}

TEST_F (BottomPanelTest, ShiftAndTransposeActOnTheTargetsWithoutAnUndoStep)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component& (KTBottomPanel&)> button;
        int expectedStep, pitchChange;   // where riff r's note ends, and its new pitch
    };

    // A shift to the left from step 0 wraps round to step 15, the last of the 16 steps; a
    // transposition leaves the note on its step.
    const Case cases[] {
        { "shift right",    [] (KTBottomPanel& p) -> juce::Component& { return *p.shiftRightButton; },    1,  0 },
        { "shift left",     [] (KTBottomPanel& p) -> juce::Component& { return *p.shiftLeftButton; },     15, 0 },
        { "transpose up",   [] (KTBottomPanel& p) -> juce::Component& { return *p.transposeUpButton; },   0,  1 },
        { "transpose down", [] (KTBottomPanel& p) -> juce::Component& { return *p.transposeDownButton; }, 0,  -1 },
    };

    for (const auto& c : cases)
    {
        for (bool allMode : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (allMode ? " all riffs" : " selected riff"));
            // The old panel refers to the old harness's manager, so it must be gone before the
            // harness is replaced.
            panel.reset();
            harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
            putNotes();
            manager().setSelectedRiff (2);
            manager().setAllMode (allMode);
            // Empties whatever the set-up may have recorded, so that the check for an undo step at
            // the end speaks of the click alone.
            manager().getUndoManager().clear();
            makePanel();

            MouseGesture (*panel).click (centreOf (c.button (*panel)));

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                // With riff 2 selected, "transpose up" takes its note from 62 to 63 while riff 1
                // stays at 61; in all-riffs mode riff 1 goes to 62 as well.
                const bool target = allMode || r == 2;
                const int at = target ? c.expectedStep : 0;
                EXPECT_TRUE (riff (r).getStep (at).initialized) << r;
                EXPECT_EQ (riff (r).getStep (at).pitch, 60 + r + (target ? c.pitchChange : 0)) << r;
            }

            EXPECT_FALSE (manager().getUndoManager().canUndo());
        }
    }
}

TEST_F (BottomPanelTest, TransposeRepeatsWhileHeldAndActsOnceMoreOnRelease)
{
    putNotes();
    makePanel();
    const auto pitch = [this] { return riff (0).getStep (0).pitch; };

    for (auto* b : { panel->shiftLeftButton.get(), panel->shiftRightButton.get(),
                     panel->transposeDownButton.get(), panel->transposeUpButton.get() })
    {
        EXPECT_EQ (b->getFirstRepeatMs(), 300);
        EXPECT_EQ (b->getRepeatIntervalMs(), 100);
    }

    // The repeats come from the framework's timers, whose first tick a busy machine
    // may deliver early or late: only the repeats themselves are checked.
    MouseGesture mouse (*panel);
    mouse.press (centreOf (*panel->transposeUpButton));
    EXPECT_EQ (pitch(), 60);   // nothing on the press

    // From 60 to 63 takes three repeats, so the button is shown to go on repeating and not to fire
    // just once.
    ASSERT_TRUE (pumpUntil ([&] { return pitch() >= 63; }));
    // Read after the pumping has ended: the number of repeats depends on timing, so the release is
    // measured against this value and not against a fixed pitch.
    const int held = pitch();
    mouse.release (centreOf (*panel->transposeUpButton));
    EXPECT_EQ (pitch(), held + 1);

    // After the release nothing repeats.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (pitch(), held + 1);

    // A click shorter than the first repeat acts once, on the release.
    mouse.click (centreOf (*panel->transposeUpButton));
    EXPECT_EQ (pitch(), held + 2);
}

TEST_F (BottomPanelTest, ShiftLeftActsOnThePressAndRepeatsButNotOnRelease)
{
    putNotes();
    makePanel();
    // Finds the riff's note by its step: the first initialised one of the 16, or -1 when there is
    // none.
    const auto position = [this]
    {
        for (int i = 0; i < 16; ++i)
            if (riff (0).getStep (i).initialized)
                return i;

        return -1;
    };

    MouseGesture mouse (*panel);
    mouse.press (centreOf (*panel->shiftLeftButton));
    // The shift has already happened on the press, from step 0 round to 15, before any repeat
    // could come.
    EXPECT_EQ (position(), 15);

    ASSERT_TRUE (pumpUntil ([&] { return position() <= 14; }));
    const int held = position();
    mouse.release (centreOf (*panel->shiftLeftButton));
    // Unlike the transpose button, which adds one more action here, the release leaves the note
    // where the last repeat put it.
    EXPECT_EQ (position(), held);
}

TEST_F (BottomPanelTest, OctaveButtonsActOnSelectedRiffsAndShowTheSelectedRiff)
{
    putNotes();
    manager().setSelectedRiff (1);
    makePanel();
    // Index 2 is the octave state of a riff that nobody has changed; the other states are told
    // from it.
    EXPECT_TRUE (panel->octaveButtons[2]->getToggleState());

    MouseGesture mouse (*panel);
    mouse.click (centreOf (*panel->octaveButtons[3]));
    EXPECT_EQ (riff (1).getOctaveState(), 3);
    // One octave button up is 12 semitones: riff 1's note goes from 61 to 73, while riff 0 keeps
    // its state.
    EXPECT_EQ (riff (1).getStep (0).pitch, 61 + 12);
    EXPECT_EQ (riff (0).getOctaveState(), 2);
    EXPECT_TRUE (panel->octaveButtons[3]->getToggleState());
    EXPECT_FALSE (panel->octaveButtons[2]->getToggleState());

    // Selecting another riff shows that riff's octave.
    manager().setSelectedRiff (0);
    drainMessages();
    EXPECT_TRUE (panel->octaveButtons[2]->getToggleState());
    EXPECT_FALSE (panel->octaveButtons[3]->getToggleState());

    // A change of another riff (a MIDI command) still shows the selected riff's state.
    riff (3).setOctaveState (0, true);
    drainMessages();
    EXPECT_TRUE (panel->octaveButtons[2]->getToggleState());

    riff (0).setOctaveState (4, true);
    drainMessages();
    EXPECT_TRUE (panel->octaveButtons[4]->getToggleState());

    // In all-riffs mode every riff's selected flag is set.
    manager().setAllMode (true);
    mouse.click (centreOf (*panel->octaveButtons[1]));

    // The riffs start from different states (riff 0 at 4, riff 1 at 3, riff 3 at 0), so ending at
    // 1 everywhere shows that the click reached each of them.
    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        EXPECT_EQ (riff (r).getOctaveState(), 1) << r;
}

TEST_F (BottomPanelTest, LearnableControlsRegisterWithTheOverlay)
{
    KTMidiMappingPanel layer (manager().getMidiManager().getMapping());
    makePanel();

    EXPECT_EQ (layer.getBox (52)->getTarget(), panel->shiftLeftButton.get());
    EXPECT_EQ (layer.getBox (53)->getTarget(), panel->shiftRightButton.get());
    EXPECT_EQ (layer.getBox (54)->getTarget(), panel->transposeDownButton.get());
    EXPECT_EQ (layer.getBox (55)->getTarget(), panel->transposeUpButton.get());
    // The octave buttons share a single box, placed on the one at index 2; with the four shift and
    // transpose buttons that makes the five boxes counted below.
    EXPECT_EQ (layer.getBox (56)->getTarget(), panel->octaveButtons[2].get());
    EXPECT_EQ (layer.getNumBoxes(), 5);
    // The overlay is local to this test and dies before TearDown runs, so the panel whose buttons
    // it targets is deleted here first.
    panel.reset();
}

TEST_F (BottomPanelTest, DraggingTheExportButtonHandsOverAMidiFileAndAClickDoesNothing)
{
    putNotes();
    manager().setSelectedRiff (3);
    makePanel();
    ASSERT_NE (panel->midiExportButton, nullptr);
    EXPECT_EQ (panel->playButton, nullptr);

    std::vector<juce::File> dragged;
    panel->midiExportButton->exportFolder = folder;
    // Stands in for the system's drag and drop: it records the file handed over and reports
    // success, so no real drag begins.
    panel->midiExportButton->startExternalDrag = [&] (const juce::File& f) { dragged.push_back (f); return true; };

    MouseGesture mouse (*panel);
    const auto centre = centreOf (*panel->midiExportButton);
    mouse.click (centre);
    mouse.dragFromTo (centre, centre.translated (1.0f, 1.0f));   // a tremble is no drag
    EXPECT_TRUE (dragged.empty());
    // Neither the click nor the tremble even created the folder: a file is written only once a
    // real drag starts.
    EXPECT_FALSE (folder.exists());

    mouse.dragFromTo (centre, centre.translated (0.0f, -60.0f));
    ASSERT_EQ (dragged.size(), 1u);   // one file per gesture
    // File names count riffs from one, so the selected riff with index 3 appears as 4.
    EXPECT_TRUE (dragged[0].getFileName().startsWith ("Zotune Riff 4 ")) << dragged[0].getFileName();
    EXPECT_EQ (dragged[0].getFileExtension(), ".mid");

    juce::FileInputStream in (dragged[0]);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 2);
    int noteOns = 0;

    for (const auto* e : *file.getTrack (1))
        if (e->message.isNoteOn())
        {
            ++noteOns;
            // Riff 3's own pitch, 60 + 3; a note of another riff in the file would fail here.
            EXPECT_EQ (e->message.getNoteNumber(), 63);
        }

    EXPECT_EQ (noteOns, 1);

    // The next drag hands over a file of its own and leaves the first as it was, for a
    // host that links to the file it was given.
    juce::MemoryBlock firstBytes;
    ASSERT_TRUE (dragged[0].loadFileAsData (firstBytes));
    // With another pitch the second export differs in content, so overwriting the first file would
    // change the bytes compared below.
    riff (3).setStep (0, note (70));
    mouse.dragFromTo (centre, centre.translated (0.0f, -60.0f));
    ASSERT_EQ (dragged.size(), 2u);
    EXPECT_NE (dragged[1], dragged[0]);
    EXPECT_TRUE (dragged[1].getFileName().startsWith ("Zotune Riff 4 ")) << dragged[1].getFileName();
    juce::MemoryBlock bytesNow;
    ASSERT_TRUE (dragged[0].loadFileAsData (bytesNow));
    EXPECT_EQ (bytesNow, firstBytes);

    // A switched-off selected riff sends no notes: nothing to hand over.
    riff (3).setActive (false);
    mouse.dragFromTo (centre, centre.translated (0.0f, -60.0f));
    EXPECT_EQ (dragged.size(), 2u);

    // Nor is there in all-riffs mode with every riff switched off.
    manager().setAllMode (true);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        riff (r).setActive (false);

    mouse.dragFromTo (centre, centre.translated (0.0f, -60.0f));
    EXPECT_EQ (dragged.size(), 2u);
}

//==============================================================================
TEST_F (BottomPanelTest, StandalonePlayButtonRestartsTheTransport)
{
    // Must be in force before the panel is made: here the panel has a play button and no export
    // button, the reverse of the plug-in case above.
    zotune::test::ScopedStandaloneProgram standalone;
    KTStandalonePlayhead playhead;
    harness->processor.setPlayHead (&playhead);
    makePanel();
    ASSERT_NE (panel->playButton, nullptr);
    EXPECT_EQ (panel->midiExportButton, nullptr);
    EXPECT_EQ (panel->playButton->getButtonText(), "Play");
    EXPECT_TRUE (panel->playButton->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::spaceKey)));

    MouseGesture mouse (*panel);
    // A position other than zero, so that the return to the start can be seen; stopping is checked
    // in the same way below.
    playhead.setTimeInSamples (12345);
    mouse.click (centreOf (*panel->playButton));
    EXPECT_TRUE (playhead.isPlaying());
    EXPECT_EQ (playhead.getTimeInSamples(), 0);
    drainMessages();
    EXPECT_EQ (panel->playButton->getButtonText(), "Stop");

    playhead.setTimeInSamples (777);
    mouse.click (centreOf (*panel->playButton));
    EXPECT_FALSE (playhead.isPlaying());
    EXPECT_EQ (playhead.getTimeInSamples(), 0);
    drainMessages();
    EXPECT_EQ (panel->playButton->getButtonText(), "Play");

    // Held keys drive the transport in keyboard and all-riffs mode: no button then.
    manager().getMidiManager().setMidiKeyboardMode (true);
    // Both modes are needed to hide the button. Leaving keyboard mode alone brings it back, though
    // all-riffs mode stays on.
    manager().setAllMode (true);
    drainMessages();
    EXPECT_FALSE (panel->playButton->isVisible());
    manager().getMidiManager().setMidiKeyboardMode (false);
    drainMessages();
    EXPECT_TRUE (panel->playButton->isVisible());

    panel.reset();
    // The playhead outlives the panel, so the panel has to take its callback back when it is
    // deleted, or a later change would call into a dead component.
    EXPECT_FALSE ((bool) playhead.onPlayStateChanged);
    // The playhead is a local variable, while the processor lives until TearDown; without this it
    // would keep a pointer to a destroyed object.
    harness->processor.setPlayHead (nullptr);
}
