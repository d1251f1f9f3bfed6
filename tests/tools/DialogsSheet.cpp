// Paints the windows the framework opens for the program in its default look: the save
// dialog (where the system has none of its own) and every alert window it can raise,
// into contact-dialogs.png. They are windows of their own, so this needs a display.
#include "ContactSheet.h"
#include "FrameworkSaveDialog.h"

#include "KTColours.h"
#include "KTFonts.h"
#include "KTSharedDefaultLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace
{
    constexpr int gap = 16;

    juce::Image snapshotOf (juce::Component* c)
    {
        // A missing window becomes an invalid image of size 0 x 0, which paintDialogs passes over
        // when drawing.
        if (c == nullptr)
            return {};

        return c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f);
    }

    juce::Image noDisplay()
    {
        juce::Image sheet (juce::Image::RGB, 400, 60, true);
        juce::Graphics g (sheet);
        g.fillAll (KTColours::editorBackground);
        g.setColour (KTColours::whiteText);
        g.setFont (KTFonts::bold (14.0f, 0.0f));
        g.drawText ("The dialogs need an X display.", sheet.getBounds(), juce::Justification::centred);
        return sheet;
    }

    juce::Image paintDialogs()
    {
        // A picture with a message is returned instead of an error, so the tool still writes its
        // file and succeeds without a display.
        if (std::getenv ("DISPLAY") == nullptr)
            return noDisplay();

        // Declared ahead of the dialog so that it is destroyed after it.
        const KTSharedDefaultLook look;
        // createTempFile only picks an unused path, so the folder has to be created separately.
        auto folder = juce::File::createTempFile ("sheet-dialogs");
        folder.createDirectory();
        const auto existing = folder.getChildFile ("Evening drive Riff 2.mid");
        // The file must really exist for the overwrite question below to be about an existing one.
        existing.replaceWithText ("a file of the user's");

        std::vector<juce::Image> images;

        {
            // The block closes the dialog before its folder is deleted. Each alert is captured
            // while open, then closed before the next is raised.
            zotune::test::FrameworkSaveDialog dialog (existing);
            dialog.getBox().setSize (600, 500);
            images.push_back (snapshotOf (&dialog.getBox()));

            images.push_back (snapshotOf (dialog.askToOverwrite (existing)));
            dialog.closeAlerts();

            images.push_back (snapshotOf (dialog.askForNewFolder()));
            dialog.closeAlerts();

            images.push_back (snapshotOf (dialog.failToMakeFolder (folder)));
            dialog.closeAlerts();
        }

        folder.deleteRecursively();
        folder.deleteFile();

        // The dialog on the left, the alerts stacked beside it.
        int alertsWidth = 0, alertsHeight = 0;

        // Image 0 is the dialog, so the alerts start at 1. Heights of 150, 0 and 170 add up to 166
        // + 16 + 186 = 368.
        for (size_t i = 1; i < images.size(); ++i)
        {
            alertsWidth = juce::jmax (alertsWidth, images[i].getWidth());
            alertsHeight += images[i].getHeight() + gap;
        }

        // Three gaps across: left, between and right. A 600 x 500 dialog with alerts 400 wide and
        // 368 high in total gives 1048 x 532.
        juce::Image sheet (juce::Image::RGB, images[0].getWidth() + alertsWidth + 3 * gap,
                           juce::jmax (images[0].getHeight(), alertsHeight) + 2 * gap, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::grey);
        g.drawImageAt (images[0], gap, gap);

        auto y = gap;

        for (size_t i = 1; i < images.size(); ++i)
        {
            // An invalid image is not drawn, but y still moves on by one gap, in step with the sum
            // above.
            if (images[i].isValid())
                g.drawImageAt (images[i], images[0].getWidth() + 2 * gap, y);

            y += images[i].getHeight() + gap;
        }

        return sheet;
    }

    const ContactSheetSection dialogs { "dialogs", [] { return paintDialogs(); } };
}
