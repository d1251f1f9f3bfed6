#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's palette.

    Several names share a value on purpose: each names a role, so a control that uses
    headerSeparator keeps it even though it happens to equal panelBackground today.
    Every file that includes this header holds its own copy (internal linkage), built
    by that file's static initialisation and never written afterwards.
*/
namespace KTColours
{
    const juce::Colour editorBackground      { 0xff29303a };
    const juce::Colour panelBackground       { 0xff1a1d24 };
    const juce::Colour popupBackground       { 0xff242a33 };
    const juce::Colour notes                 { 0xff1d242c };
    const juce::Colour notesPaused           { 0xff7d8289 };
    const juce::Colour greenActive           { 0xff00ffbe };
    const juce::Colour gradientLeft          { 0xff0068ff };
    const juce::Colour gradientRight         { 0xff50d2a0 };
    const juce::Colour blueButtonsAndSliders { 0xff0247fe };
    const juce::Colour controlBackground     { 0xff1d242c };
    const juce::Colour controlInactive       { 0xff4c4f58 };
    const juce::Colour controlWhite          { 0xffeeeeee };
    const juce::Colour controlDown           { 0xff262b35 };
    const juce::Colour panelControl          { 0xff16181e };
    const juce::Colour whiteText             { 0xffeeeeee };
    const juce::Colour greyText              { 0xff545d67 };
    const juce::Colour blueText              { 0xff1792d9 };
    const juce::Colour sliderInactive        { 0xff808b97 };
    const juce::Colour headerSeparator       { 0xff1a1d24 };
    const juce::Colour transportPlay         { 0xff0068ff };
    const juce::Colour transportStop         { 0xffff5a50 };
    const juce::Colour availablePresetButton { 0xff353d48 };
    const juce::Colour activePresetButton    { 0xff0247fe };
    const juce::Colour fastPresetsBlinking   { 0xff1876ff };
    const juce::Colour fastPresetsInactive   { 0xff808b97 };
    const juce::Colour keyInactive           { 0xff606472 };
    const juce::Colour savePresetButton      { 0xff333c48 };
}
