// Paints the standalone program's window (its own title bar around the editor) at the
// editor's default and smallest sizes, and forced smaller than that (as an X server
// without a window manager may make it), into contact-standalone-window.png.
#include "ContactSheet.h"
#include "KTStandaloneWindow.h"
#include "KTEditor.h"
#include "FakeAudioDevices.h"
#include "FakeMidiDevices.h"
#include "SheetManager.h"
#include "StandaloneTestSupport.h"

namespace
{
    /** windowSize: where not empty, the size the window is forced to afterwards. */
    juce::Image paintWindowAt (int editorWidth, int editorHeight, juce::Point<int> windowSize = {})
    {
        zotune::test::FakeMidiDevices midiDevices;
        zotune::test::FakeMidiInputs midiInputs;

        KTStandaloneHolder::Environment environment;
        environment.createProcessor = [&]
        {
            return std::make_unique<KTProcessor> ([] (KTProcessor& p) { return new KTEditor (p); }, &midiDevices);
        };
        environment.addAudioDeviceTypes = zotune::test::FakeAudioDeviceType::registrar();
        environment.midiInputs = &midiInputs;

        KTStandaloneWindow window (std::make_unique<KTStandaloneHolder> (std::move (environment)), false);
        window.getHolder().getEditor()->setSize (editorWidth, editorHeight);

        if (! windowSize.isOrigin())
            window.setSize (windowSize.x, windowSize.y);

        return window.createComponentSnapshot (window.getLocalBounds());
    }

    juce::Image paintStandaloneWindows()
    {
        zotune::test::useThrowAwayConfigFolder();

        juce::Image large, small, forced;

        {
            const zotune::test::ScopedStandaloneProgram standalone;
            large = paintWindowAt (1024, 768);
            small = paintWindowAt (KTGlobal::editorMinWidth, KTGlobal::editorMinHeight);
            forced = paintWindowAt (KTGlobal::editorMinWidth, KTGlobal::editorMinHeight, { 140, 100 });
        }

        juce::Image sheet (juce::Image::ARGB, large.getWidth() + small.getWidth() + 30,
                           juce::jmax (large.getHeight(), small.getHeight() + forced.getHeight() + 10) + 20, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::grey);
        g.drawImageAt (large, 10, 10);
        g.drawImageAt (small, large.getWidth() + 20, 10);
        g.drawImageAt (forced, large.getWidth() + 20, small.getHeight() + 20);
        return sheet;
    }

    const ContactSheetSection standaloneWindow { "standalone-window", [] { return paintStandaloneWindows(); } };
}
