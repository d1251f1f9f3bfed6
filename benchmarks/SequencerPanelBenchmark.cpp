#include "BusyRiffs.h"
#include "KTSequencerPanel.h"
#include "FakePlayHead.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <benchmark/benchmark.h>

namespace
{
    /** Riff 0's panel at its size in a 1024 x 768 editor (1024 x 496), its grid full of
        notes, and the riff playing so that the play column moves. */
    struct PanelFixture
    {
        PanelFixture()
        {
            makeRiffsBusy (harness.manager);
            harness.manager.getRiff (0).setQuantization (noteLength1_16, false);
            panel.setBounds (0, 0, 1024, 496);
            panel.setVisible (true);
            drain();
        }

        static void drain()
        {
            auto done = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            while (! *done)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        /** Plays blocks until the riff's shown step moves on. */
        void playToNextStep()
        {
            auto& riff = harness.manager.getRiff (0);
            const auto step = riff.getDisplayStep();

            do
            {
                host.set (position, 120.0, true);
                const int s = harness.playhead.fillFromHost (&host, 512, 44100.0);
                juce::MidiBuffer out;
                riff.setBlockSize (512);
                riff.getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, 512 - s), out);
                position += 512;
            }
            while (riff.getDisplayStep() == step);
        }

        zotune::test::ManagerHarness harness;
        KTSequencerPanel panel { harness.manager, 0 };
        zotune::test::FakePlayHead host;
        juce::AudioBuffer<float> audio { 2, 512 };
        juce::int64 position = 0;
        juce::Image image { juce::Image::ARGB, 1024, 496, true };
    };
}

// Everything the panel draws, as a window would after it opened or was resized.
static void BM_SequencerPanelFullPaint (benchmark::State& state)
{
    PanelFixture f;

    for (auto _ : state)
    {
        juce::Graphics g (f.image);
        f.panel.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_SequencerPanelFullPaint)->Unit (benchmark::kMicrosecond);

// One step of playback as the play column follows it: the 5 ms poll that finds a new
// step, and the painting of what it marked for repainting.
static void BM_SequencerPanelPlaybackFollow (benchmark::State& state)
{
    PanelFixture f;
    auto& position = f.panel.view->getPosition();
    double repaintedPixels = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        f.playToNextStep();
        state.ResumeTiming();

        juce::RectangleList<int> dirty;
        {
            zotune::test::RepaintRecorder recorder (f.panel);
            position.timerCallback();
            dirty = recorder.areas();
        }

        juce::Graphics g (f.image);
        g.reduceClipRegion (dirty);
        f.panel.paintEntireComponent (g, true);

        state.PauseTiming();
        const auto b = dirty.getBounds();
        repaintedPixels += (double) b.getWidth() * b.getHeight();
        state.ResumeTiming();
    }

    state.counters["pixels"] = benchmark::Counter (repaintedPixels / (double) std::max<benchmark::IterationCount> (state.iterations(), 1));
}
BENCHMARK (BM_SequencerPanelPlaybackFollow)->Unit (benchmark::kMicrosecond);
