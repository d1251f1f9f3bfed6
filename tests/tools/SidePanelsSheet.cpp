// Contact-sheet sections for the side panels and popups: each panel at the size a
// 1024 x 768 editor gives it, filled the way a user would see it in use.
#include "ContactSheet.h"
#include "FakeMidiDevices.h"
#include "SheetManager.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include "KTColours.h"
#include "KTFastPresetsPanel.h"
#include "KTInfoPanel.h"
#include "KTPresetsPanel.h"
#include "KTSettingsPanel.h"
#include "KTTempoPanel.h"
#include "KTUserScalePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
    // Pixels between neighbouring images and round the edge of a sheet.
    constexpr int gap = 16;

    // Runs the message loop for 30 ms, so that asynchronous updates posted by a component or the
    // manager are delivered before the next step. It has to be called on the message thread.
    void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    /** A manager with two MIDI outputs and inputs, some presets and learned controllers. */
    struct Scene
    {
        Scene()
        {
            devices.addOutput ("IAC Driver Bus 1", "out-1");
            devices.addOutput ("Roland UM-ONE with a rather long device name", "out-2");
            devices.addInput ("Arturia KeyStep", "in-1");
            devices.addInput ("nanoKONTROL2", "in-2");

            auto& m = harness->manager;
            // The fake devices have to be added before this call, as the connection set up below
            // refers to a device by number.
            m.getMidiManager().refreshDeviceLists();
            m.getMidiManager().setOutputConnectionDevice (1, 2);
            m.getMidiManager().setOutputConnectionChannel (1, 10);

            {
                // Both controllers are assigned under one hold of the callback lock, so code that
                // takes the same lock can't see only the first of them.
                const juce::ScopedLock sl (m.getCallbackLock());
                auto& map = m.getMidiManager().getMapping();
                map.setCCForCommandId ((uint8_t) KTGlobal::midiCommands[0].id, 1);
                map.setCCForCommandId ((uint8_t) KTGlobal::midiCommands[2].id, 74);
            }

            for (auto* name : { "Ambient pad", "Bass groove", "Chords in F minor with a long name", "Drums", "Lead" })
                m.savePreset (name);

            m.setAssignedFastPresetForPreset (0, 0);
            m.setAssignedFastPresetForPreset (1, 3);
            m.setAssignedFastPresetForPreset (3, 4);
            m.loadPreset ("Bass groove");
            pump();
        }

        zotune::test::FakeMidiDevices devices;
        // Declared after devices because it's given their address: members are built in order of
        // declaration and destroyed in reverse, so the devices outlive the manager that uses them.
        std::unique_ptr<zotune::test::ManagerHarness> harness = [this]
        {
            zotune::test::sheetManager();     // the sheet's throw-away folder, before this manager reads it
            return std::make_unique<zotune::test::ManagerHarness> (&devices);
        }();
    };

    Scene& scene()
    {
        // Built on the first call and shared by both sections, so a change one section makes to
        // the manager is still there for the next.
        static Scene s;
        return s;
    }

    juce::Image snapshot (juce::Component& c)
    {
        // Shown first and then pumped, so that updates triggered by becoming visible are in the
        // picture.
        c.setVisible (true);
        pump();
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /** Lays the images out left to right on the editor's background. */
    juce::Image sheetOf (const std::vector<juce::Image>& images)
    {
        // Starts with the left margin, and each image then adds its own width and the gap after
        // it. Four panels of 402 x 685 give 16 + 4 * 418 = 1688 by 685 + 32 = 717.
        int width = gap, height = 0;

        for (const auto& im : images)
        {
            width += im.getWidth() + gap;
            height = juce::jmax (height, im.getHeight());
        }

        juce::Image sheet (juce::Image::RGB, width, height + 2 * gap, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::black.interpolatedWith (KTColours::editorBackground, 0.5f));

        auto x = gap;

        for (const auto& im : images)
        {
            g.drawImageAt (im, x, gap);
            x += im.getWidth() + gap;
        }

        return sheet;
    }

    juce::Image paintSidePanels()
    {
        auto& m = scene().harness->manager;

        KTSettingsPanel settings (m);
        settings.setBounds (0, 0, 402, 685);
        const auto plugin = snapshot (settings);

        std::vector<juce::Image> images { plugin };

        {
            // Lasts to the end of this block, so the plug-in panel above and the presets panel
            // below are built outside it.
            zotune::test::ScopedStandaloneProgram standalone;
            KTSettingsPanel program (m);
            program.setBounds (0, 0, 402, 685);
            images.push_back (snapshot (program));

            zotune::test::FakeMidiInputs inputs ({ "in-2" });

            program.setStandaloneHolder (inputs);
            program.tabs->setCurrentTabIndex (0);
            images.push_back (snapshot (program));
        }

        KTPresetsPanel presets (m);
        presets.setBounds (0, 0, 402, 685);
        // The list has to learn its row count before the selection, since a list box ignores a row
        // beyond the count it knows.
        presets.list.updateContent();
        presets.list.selectRow (3);
        // False sets the text without telling the field's listeners, so it doesn't count as
        // typing.
        presets.nameField.setText ("Bass groove", false);
        images.push_back (snapshot (presets));

        return sheetOf (images);
    }

    juce::Image paintSmallPanels()
    {
        auto& m = scene().harness->manager;

        KTFastPresetsPanel fast (m);
        fast.setBounds (0, 0, 756, 75);

        KTInfoPanel info;
        info.setBounds (0, 0, 478, 452);

        KTTempoPanel tempo (m);
        tempo.setBounds (0, 0, 256, 115);
        tempo.textField.setText ("128.00", false);

        KTUserScalePanel userScale (m);
        userScale.setBounds (0, 0, 256, 115);
        userScale.textField.setText ("My Dorian b2", false);

        return sheetOf ({ snapshot (fast), snapshot (info), snapshot (tempo), snapshot (userScale) });
    }

    // The lambda puts off the painting, and with it the building of the shared scene, until the
    // section is run rather than while globals are initialised.
    const ContactSheetSection sidePanels { "side-panels", [] { return paintSidePanels(); } };
    const ContactSheetSection smallPanels { "small-panels", [] { return paintSmallPanels(); } };
}
