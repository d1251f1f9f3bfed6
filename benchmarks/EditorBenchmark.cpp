#include "KTEditor.h"
#include "../tests/FakeMidiDevices.h"

#include <benchmark/benchmark.h>

// The editor's cost on the message thread: opening it until its first full paint, and
// one full repaint at the default size, both with the software renderer. A repaint well
// under 16 ms keeps a resize drag at 60 frames per second.

namespace
{
    void drainMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    void paintWhole (juce::Component& c, juce::Image& image)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }
}

static void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    zotune::test::FakeMidiDevices devices;
    KTProcessor processor { KTProcessor::EditorFactory(), &devices };
    juce::Image image (juce::Image::ARGB, 1024, 768, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        auto editor = std::make_unique<KTEditor> (processor);
        editor->setVisible (true);
        paintWhole (*editor, image);

        state.PauseTiming();
        editor.reset();
        drainMessages();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond);

static void BM_EditorFullRepaint (benchmark::State& state)
{
    zotune::test::FakeMidiDevices devices;
    KTProcessor processor { KTProcessor::EditorFactory(), &devices };
    KTEditor editor (processor);
    editor.setVisible (true);
    editor.setSize ((int) state.range (0), (int) state.range (1));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
        paintWhole (editor, image);

    drainMessages();
}
BENCHMARK (BM_EditorFullRepaint)->Args ({ 1024, 768 })->Args ({ 2048, 1536 })->Unit (benchmark::kMillisecond);
