/*
 * Paints a combo box in layers, frame, inner box, arrow and then a "Q", and places the label that
 * shows the value. The popup state squares the inner box's lower corners and is passed on to the
 * arrow.
 */
#include "KTQuantizeComboLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

KTQuantizeComboLAF::KTQuantizeComboLAF()
    : KTComboLookBase ({ KTColours::whiteText, KTColours::editorBackground, KTColours::blueText, 12.0f, 45.0f, false, false, true, 6 })
{
}

void KTQuantizeComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto open = box.isPopupActive();
    const auto w = (float) width;
    const auto h = (float) height;
    const auto corner = KTDrawing::percent (height, 13.0f);
    const auto frame = KTDrawing::percent (height, 11.0f);

    KTDrawing::fillRounded (g, KTDrawing::area (0.0f, 0.0f, w, h), corner, KTColours::editorBackground);
    // The darker fill beneath stays visible as the frame: at a height of 40, frame is 4.4, so 2.2
    // shows on each side.
    KTComboDrawing::fillBox (g, KTDrawing::area (0.5f * frame, 0.5f * frame, w - frame, h - frame), corner, ! open,
                             KTColours::controlBackground);
    KTComboDrawing::drawArrow (g, width, height, open);

    // Leaves a square at the right for the arrow; jmin keeps the result from going negative in a
    // box narrower than tall. A 120 x 40 box gives 80, and the "Q" starts at 12.
    const auto textWidth = width - juce::jmin (width, height);
    KTDrawing::drawPlain (g, "Q", KTDrawing::area (juce::roundToInt (KTDrawing::percent (textWidth, 15.0f)), 0, textWidth, height),
                          KTDrawing::font (KTDrawing::percent (height, 40.0f)), KTColours::whiteText, juce::Justification::centredLeft);
}

void KTQuantizeComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::passClicksThrough (label);
    label.setColour (juce::Label::textColourId, labelTextColour);
    KTComboDrawing::placeLabel (label, box.getLocalBounds(), KTDrawing::percent (box.getHeight(), 40.0f));
}
