/*
 * Shapes and paints a tab bar whose measurements all follow from the tab depth. The overlap and
 * width hooks space the tabs, and drawTabButton() then fills each one and centres its name.
 */
#include "KTMidiDevicesTabsLAF.h"

#include "KTColours.h"
#include "KTComboDrawing.h"
#include "KTDrawing.h"

int KTMidiDevicesTabsLAF::getTabButtonOverlap (int tabDepth)
{
    // Negative: neighbouring tabs keep a gap.
    return KTDrawing::pixels (tabDepth, -20.0f);
}

int KTMidiDevicesTabsLAF::getTabButtonBestWidth (juce::TabBarButton&, int tabDepth)
{
    // The width ignores the tab's text: a depth of 30 gives 120 for each tab, so a long name does
    // not widen it.
    return 4 * tabDepth;
}

void KTMidiDevicesTabsLAF::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // Square below, rounded on top: the same shape as a combo box with its popup open.
    KTComboDrawing::fillBox (g, KTDrawing::area (0.0f, 0.0f, (float) w, (float) h), KTDrawing::percent (h, 20.0f), false,
                             button.isFrontTab() ? KTColours::controlBackground : KTColours::editorBackground);
    KTDrawing::drawPlain (g, button.getButtonText(), { 0, 0, w, h }, KTDrawing::font (KTDrawing::percent (h, 45.0f)),
                          KTColours::whiteText, juce::Justification::centred);
}

// Empty on purpose, like the next override, to suppress the default bar painting.
void KTMidiDevicesTabsLAF::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&)
{
}

void KTMidiDevicesTabsLAF::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}
