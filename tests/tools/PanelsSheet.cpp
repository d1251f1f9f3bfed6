// Contact-sheet section for the three strips of the editor: the header, the control panel
// and the bottom panel, in a plug-in and in the standalone program, at the editor's
// default width and at half of it.
#include "ContactSheet.h"
#include "FakeMidiDevices.h"
#include "UiTestHelpers.h"

#include "KTBottomPanel.h"
#include "KTColours.h"
#include "KTControlPanel.h"
#include "KTDefaultLAF.h"
#include "KTFonts.h"
#include "KTHeaderPanel.h"
#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
    // Paints the editor's three strips at two widths and stacks the pictures under captions on one
    // sheet. paintPanels redirects the configuration folder, then has paintAllStrips build a
    // processor with fake MIDI devices twice, as plug-in and as standalone. Each pass puts the
    // model into a fixed state with setUpModel and paints every strip through paintStrip. The
    // message loop is run in between so that queued updates arrive before a picture is taken or an
    // object is destroyed.
    constexpr int labelHeight = 16;
    constexpr int gap = 10;

    // Points XDG_CONFIG_HOME, where JUCE looks for user settings on Linux, at a temporary folder.
    // It has to run before a processor is created, so that the user's own settings neither change
    // the pictures nor get overwritten.
    void useThrowAwayConfiguration()
    {
        // Static, so the folder object lasts until the program ends and a second call reuses the
        // same path.
        static const juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    /** A processor in a state that shows what the strips can show. */
    void setUpModel (KTProcessor& processor)
    {
        auto& manager = processor.getManager();
        manager.setSelectedRiff (1);
        auto& riff = manager.getRiff (1);
        riff.setOctaveState (3, false);
        riff.setMotion (motionPingPong);
        riff.setInfinity (true, false);
        riff.setInfinityTimes (4);
        riff.getDice().setLockPitch (true);
        manager.getRiff (3).setActive (false);
        manager.setLockMode (lockModeNotes);
        manager.getMidiManager().setMidiKeyboardMode (true);
        processor.getPlayheadData().bpm.store (128.5);
    }

    /** The strip painted on the editor's background inside a parent with the editor's look. */
    juce::Image paintStrip (juce::Component& strip, int width, int height)
    {
        // Declared before parent, so the look is destroyed after the component that uses it.
        KTDefaultLAF look;
        juce::Component parent;
        parent.setLookAndFeel (&look);
        parent.setSize (width, height);
        parent.addAndMakeVisible (strip);
        strip.setBounds (0, 0, width, height);
        // Gives timers and queued messages 30 ms to run now that the strip has its parent, look
        // and size.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            g.fillAll (KTColours::editorBackground);
            strip.paintEntireComponent (g, true);
        }

        // addAndMakeVisible does not take ownership and the strip belongs to the caller, so it is
        // detached before this parent goes away.
        parent.removeChildComponent (&strip);
        parent.setLookAndFeel (nullptr);
        return image;
    }

    struct Row
    {
        juce::String caption;
        juce::Image image;
    };

    std::vector<Row> paintAllStrips (bool standalone)
    {
        // Declared first so that it is destroyed last: the standalone scope surrounds the whole
        // life of the processor and the panels.
        std::unique_ptr<zotune::test::ScopedStandaloneProgram> scope;

        if (standalone)
            scope = std::make_unique<zotune::test::ScopedStandaloneProgram>();

        // The processor receives a pointer to these devices, so they are declared before it and
        // outlive it.
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor (KTProcessor::EditorFactory(), &devices);
        KTStandalonePlayhead playhead (128.5);

        if (standalone)
            processor.setPlayHead (&playhead);

        setUpModel (processor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        const juce::String mode = standalone ? "standalone" : "plug-in";
        std::vector<Row> rows;

        for (const int W : { 1024, 512 })
        {
            // At 1024 wide the editor is 768 high, which gives strips of 67, 119 and 79 pixels
            // after rounding down. At 512 they are 33, 59 and 39.
            const int H = W * 3 / 4;
            {
                KTHeaderPanel header (processor);
                // Called by hand so the header takes in the current model without waiting for its
                // timer.
                header.timerCallback();
                rows.push_back ({ "header, " + mode + ", " + juce::String (W) + " wide", paintStrip (header, W, (int) (H * 0.088f)) });
            }
            {
                KTControlPanel control (processor.getManager());
                rows.push_back ({ "control panel, " + juce::String (W) + " wide", paintStrip (control, W, (int) (H * 0.155f)) });
            }
            {
                KTBottomPanel bottom (processor.getManager());
                rows.push_back ({ "bottom panel, " + mode + ", " + juce::String (W) + " wide", paintStrip (bottom, W, (int) (H * 0.104f)) });
            }
        }

        // The playhead is declared after the processor and so is destroyed before it. The pointer
        // is cleared first, and the loop then delivers pending messages while the processor still
        // exists.
        processor.setPlayHead (nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        return rows;
    }

    juce::Image paintPanels()
    {
        useThrowAwayConfiguration();

        auto rows = paintAllStrips (false);

        for (auto& row : paintAllStrips (true))
            if (! row.caption.startsWith ("control"))
                rows.push_back (row);

        int width = 0, height = gap;

        for (const auto& row : rows)
        {
            width = juce::jmax (width, row.image.getWidth() + 2 * gap);
            // Must match the steps of y below. A header 67 high adds 16 + 67 + 10 = 93 pixels.
            height += labelHeight + row.image.getHeight() + gap;
        }

        juce::Image sheet (juce::Image::ARGB, width, height, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff101418));
        int y = gap;

        for (const auto& row : rows)
        {
            g.setColour (juce::Colours::white);
            g.setFont (KTFonts::fonts().extrabold (13.0f, 0.0f));
            g.drawText (row.caption, gap, y, width - 2 * gap, labelHeight, juce::Justification::centredLeft);
            y += labelHeight;
            g.drawImageAt (row.image, gap, y);
            y += row.image.getHeight() + gap;
        }

        return sheet;
    }

    const ContactSheetSection panels { "panels", [] { return paintPanels(); } };
}
