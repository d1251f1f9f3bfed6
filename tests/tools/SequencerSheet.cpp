// Paints the step grid in each mode and state, the range controls, and the sequencer
// panel at the 1024 x 768 editor size, into contact-step-grid.png and
// contact-sequencer-panel.png.
#include "ContactSheet.h"
#include "KTColours.h"
#include "KTFonts.h"
#include "KTSequencerLabels.h"
#include "KTSequencerPanel.h"
#include "KTSequencerView.h"
#include "FakePlayHead.h"
#include "SheetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
    // The grid's size inside a sequencer panel of a 1024 x 768 editor.
    constexpr int gridWidth = 634;
    constexpr int gridHeight = 379;
    constexpr int stripHeight = 22;
    constexpr int captionHeight = 18;
    constexpr int gap = 16;

    // The same manager serves every picture here, so a change to a riff or the playhead lasts
    // until something sets it back.
    KTManager& manager()     { return zotune::test::sheetManager().manager; }

    /** A riff with a busy little pattern: a rising line, a muted note, a repeated pitch
        for ties, a gap for sustain, values spread over the bar ranges. */
    void resetRiff (KTSequencer& riff, int steps = 16)
    {
        // Does not touch the mode, which is why every setUp function chooses one. The steps
        // argument must be at least 1, because 0 would turn the end of the range into 255.
        riff.setActive (true);
        riff.setStepsCount ((uint8_t) steps);
        riff.setRange ({ 0, (uint8_t) (steps - 1) });
        riff.setTie (false);
        riff.setSustain (false);
        riff.setMotion (motionForward);
        riff.setQuantization (noteLength1_16, false);
        riff.getDice().setPitch ({ 60, 72 });
        riff.getDice().setLockPitch (false);
        riff.getDice().setLockDuration (false);

        // -1 marks an empty step. Steps 2 and 3, and 12 and 13, repeat a pitch, while 5 and 11 are
        // gaps. Riffs longer than 16 steps repeat the pattern.
        const int pitches[] = { 60, 62, 63, 63, 67, -1, 70, 72, 67, 65, 63, -1, 62, 62, 60, 64 };

        for (int i = 0; i < steps; ++i)
        {
            KTStep s;
            const auto p = pitches[i % 16];
            s.initialized = p >= 0;
            // An empty step still gets a valid pitch, 60, so that -1 is never stored.
            s.pitch = p >= 0 ? p : 60;
            s.active = i != 9;
            // The multipliers scatter the values in a fixed way, so each run paints the same
            // picture. Duration stays within 10 to 100, volume within 0 to 100 and density within
            // 1 to 8. Step 3 gets 10 + 111 % 91 = 30, 159 % 101 = 58 and 1 + 9 % 8 = 2.
            s.duration = (uint8_t) (10 + (i * 37) % 91);
            s.volume = (uint8_t) ((i * 53) % 101);
            s.density = (uint8_t) (1 + (i * 3) % 8);
            riff.setStep ((uint8_t) i, s);
        }
    }

    // One picture to paint. The setUp function runs after resetRiff, so it only needs to state
    // what differs from the standard pattern.
    struct GridState
    {
        const char* name;
        std::function<void (KTSequencer&)> setUp;
        bool playing = false;
    };

    // Plays the riff from 0 in blocks of 512 samples, as a host would, instead of jumping to the
    // position. For 44100 the last block starts at 44032, so 87 blocks run. That is about one
    // second, or two beats at 120 BPM.
    void playTo (KTSequencer& riff, juce::int64 position)
    {
        zotune::test::FakePlayHead host;
        juce::AudioBuffer<float> audio (2, 512);
        auto& playhead = manager().getPlayhead();

        for (juce::int64 p = 0; p <= position; p += 512)
        {
            host.set (p, 120.0, true);
            // The returned value is used as the first sample for the riff, which then plays the
            // remaining 512 - s samples of the block.
            const int s = playhead.fillFromHost (&host, 512, 44100.0);
            // A new buffer for each block. The notes are thrown away, since only the riff's
            // position matters for the picture.
            juce::MidiBuffer out;
            riff.setBlockSize (512);
            riff.getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, 512 - s), out);
        }
    }

    // A single block from a stopped host is enough to update the shared playhead. Without it, a
    // picture painted after a playing one would still find the transport running.
    void stopPlaying()
    {
        zotune::test::FakePlayHead host;
        host.set (0, 120.0, false);
        manager().getPlayhead().fillFromHost (&host, 512, 44100.0);
    }

    // The order matters: standard pattern, then the state's changes, then the transport, and only
    // then the view, which is built on a riff that is already complete.
    juce::Image paintGrid (const GridState& state)
    {
        auto& riff = manager().getRiff (0);
        resetRiff (riff);
        state.setUp (riff);

        if (state.playing)
            playTo (riff, 44100);
        else
            stopPlaying();

        KTSequencerView view (manager(), 0);
        view.setBounds (0, 0, gridWidth, gridHeight);
        view.setVisible (true);
        // Called directly to bring the position display up to date, as no message loop runs here
        // to fire its timer.
        view.getPosition().timerCallback();

        KTSequencerLabels labels (riff, view);
        // The strip is narrower than the grid by the view's label column, and is later drawn
        // shifted by that same width, so its numbers stand under their steps.
        labels.setBounds (0, 0, gridWidth - (int) view.getLabelWidth(), stripHeight);

        juce::Image image (juce::Image::ARGB, gridWidth, gridHeight + stripHeight + captionHeight, true);
        juce::Graphics g (image);
        g.fillAll (KTColours::panelBackground);
        g.setColour (KTColours::whiteText);
        g.setFont (KTFonts::bold (13.0f, 0.05f));
        g.drawText (state.name, 4, 0, gridWidth - 8, captionHeight, juce::Justification::centredLeft);

        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (0, captionHeight);
            view.paintEntireComponent (g, true);
        }

        // The saved state has been restored by now, so this origin counts from the image's corner
        // and must include both the caption and the grid.
        g.setOrigin ((int) view.getLabelWidth(), captionHeight + gridHeight);
        labels.paintEntireComponent (g, true);
        return image;
    }

    juce::Image paintStepGrids()
    {
        // The inner lambda copies m because it is called long after the outer one has returned.
        const auto setMode = [] (KTMode m) { return [m] (KTSequencer& r) { r.setMode (m); }; };

        const GridState states[] =
        {
            { "pitch: range 2..13, muted step 9, tie on", [] (KTSequencer& r) { r.setMode (modePitch); r.setRange ({ 2, 13 }); r.setTie (true); } },
            { "pitch: sustain on, steps 3 and 6 locked, all four locks on 12", [] (KTSequencer& r)
              {
                  r.setMode (modePitch); r.setSustain (true);
                  for (int i : { 3, 6, 12 })
                  {
                      // Reads the whole step, changes the locks and writes it back, so the pitch
                      // and other values from resetRiff survive.
                      auto s = r.getStep (i);
                      s.lockPitch = true;
                      // The comparison is true for step 12 alone: it gets all four locks, while 3
                      // and 6 get only the pitch lock.
                      s.lockDuration = s.lockVolume = s.lockDensity = (i == 12);
                      r.setStep ((uint8_t) i, s);
                  }
              } },
            { "duration: range 0..11, step 4 locked", [] (KTSequencer& r)
              {
                  r.setMode (modeDuration); r.setRange ({ 0, 11 });
                  auto s = r.getStep (4); s.lockDuration = true; r.setStep (4, s);
              } },
            { "velocity", setMode (modeVelocity) },
            { "density (numbers below)", setMode (modeDensity) },
            { "pitch, 1/16T shading, playing", [] (KTSequencer& r) { r.setMode (modePitch); r.setQuantization (noteLength1_16T, false); }, true },
            { "pitch, riff switched off", [] (KTSequencer& r) { r.setMode (modePitch); r.setActive (false); } },
            { "pitch 0..127, 64 steps: only edge names", [] (KTSequencer& r)
              {
                  r.setMode (modePitch); r.setStepsCount (64); r.setRange ({ 0, 63 });
                  r.getDice().setPitch ({ 0, 127 });
                  // Replaces the 16-step pattern with 64 filled steps. The factor 29 is odd, so no
                  // two of them share a pitch: step 4 gets 116 and step 5 gets 145 % 128 = 17. The
                  // dice range is opened to 0..127 to cover them.
                  for (int i = 0; i < 64; ++i) { KTStep s; s.initialized = true; s.pitch = (i * 29) % 128; r.setStep ((uint8_t) i, s); }
              } },
        };

        constexpr int columns = 2;
        const int cellH = gridHeight + stripHeight + captionHeight;
        // Rounds up, so an odd number of states still gets a last row. Eight states give 9 / 2 = 4
        // rows, and nine would give 5.
        const int rows = ((int) std::size (states) + columns - 1) / columns;
        juce::Image sheet (juce::Image::RGB, columns * (gridWidth + gap) + gap, rows * (cellH + gap) + gap, true);
        juce::Graphics g (sheet);
        g.fillAll (KTColours::editorBackground);

        // States fill the sheet from left to right. Number 5 goes to column 1, row 2, at x = 16 +
        // 650 = 666 and y = 16 + 2 * 435 = 886.
        for (int i = 0; i < (int) std::size (states); ++i)
            g.drawImageAt (paintGrid (states[i]), gap + (i % columns) * (gridWidth + gap), gap + (i / columns) * (cellH + gap));

        // Leaves the shared manager stopped and riff 0 with its standard pattern for whichever
        // section is painted next.
        stopPlaying();
        resetRiff (manager().getRiff (0));
        return sheet;
    }

    const ContactSheetSection stepGrids { "step-grid", [] { return paintStepGrids(); } };

    //==============================================================================
    // The panel as it sits in a 1024 x 768 editor, below the header and control strip.
    constexpr int panelWidth = 1024;
    constexpr int panelHeight = 496;

    // Returns once a message posted now has been delivered, which means those queued before it
    // have been handled too. Must be called on the message thread. The flag is shared with the
    // callback, so it lives as long as either side needs it.
    void pump()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        while (! *done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    juce::Image paintPanel (const GridState& state)
    {
        auto& riff = manager().getRiff (0);
        resetRiff (riff);
        state.setUp (riff);
        // Messages caused by the changes above are delivered before the panel exists, so it starts
        // from a settled model.
        pump();

        if (state.playing)
            playTo (riff, 44100);
        else
            stopPlaying();

        KTSequencerPanel panel (manager(), 0);
        panel.setBounds (0, 0, panelWidth, panelHeight);
        panel.setVisible (true);
        // As in paintGrid, the position is refreshed by hand. The loop is not run again between
        // building the panel and painting it.
        panel.view->getPosition().timerCallback();

        juce::Image image (juce::Image::ARGB, panelWidth, panelHeight + captionHeight, true);
        juce::Graphics g (image);
        g.fillAll (KTColours::panelBackground);
        g.setColour (KTColours::whiteText);
        g.setFont (KTFonts::bold (13.0f, 0.05f));
        g.drawText (state.name, 4, 0, panelWidth - 8, captionHeight, juce::Justification::centredLeft);
        g.setOrigin (0, captionHeight);
        panel.paintEntireComponent (g, true);
        return image;
    }

    juce::Image paintPanels()
    {
        const GridState states[] =
        {
            { "pitch mode, key D, tie on, 1/8T, shuffle 30, playing", [] (KTSequencer& r)
              {
                  r.setMode (modePitch); r.setKey (2); r.setTie (true); r.setQuantization (noteLength1_8T, false);
                  r.setShuffle (30.0, false); r.setRange ({ 2, 13 });
              }, true },
            { "velocity mode, dice velocity 20..90, sustain on", [] (KTSequencer& r)
              { r.setMode (modeVelocity); r.getDice().setVolume ({ 20, 90 }); r.setSustain (true); } },
            { "density mode, root notes on, density steps 5", [] (KTSequencer& r)
              { r.setMode (modeDensity); r.getDice().setRootNotesOn (true); r.getDice().setDensitySteps (5); } },
            { "all-riffs mode, duration mode, 8 steps, loop 2..5", [] (KTSequencer& r)
              {
                  // This mode belongs to the manager, not to the riff, so resetRiff does not clear
                  // it. The state stands last in the list, and the mode is switched off after the
                  // loop. A state added after it would be painted in all-riffs mode too.
                  manager().setAllMode (true);
                  r.setMode (modeDuration); r.setStepsCount (8); r.setRange ({ 2, 5 });
              } },
        };

        const int cellH = panelHeight + captionHeight;
        // One column of four panels. Each cell is 496 + 18 = 514 high, so the sheet measures 1056
        // by 4 * 530 + 16 = 2136 pixels.
        juce::Image sheet (juce::Image::RGB, panelWidth + 2 * gap, (int) std::size (states) * (cellH + gap) + gap, true);
        juce::Graphics g (sheet);
        g.fillAll (KTColours::editorBackground);

        for (int i = 0; i < (int) std::size (states); ++i)
            g.drawImageAt (paintPanel (states[i]), gap, gap + i * (cellH + gap));

        // Undoes the last state's mode before the riff is reset, then pumps so that the resulting
        // messages are handled here and not during another section.
        manager().setAllMode (false);
        stopPlaying();
        resetRiff (manager().getRiff (0));
        pump();
        return sheet;
    }

    const ContactSheetSection panels { "sequencer-panel", [] { return paintPanels(); } };
}
