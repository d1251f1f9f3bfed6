/*
 * Declares the shared store of icons and glows that the look-and-feel classes draw from. Access
 * goes through images(), which hands out the single instance; a painter then picks the member for
 * the state it shows and passes its raw pointer on. Many images come in pairs, such as a plain and
 * a Down version, and the choice between them is left to the drawing code. Members can be null if
 * their data could not be decoded.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The editor's icons and glows, parsed once per process from the images compiled
    into the binary.

    Every editor of every plug-in instance in the process shares these drawables. A
    caller either draws a member itself or hands it to a juce::DrawableButton, which
    keeps its own copy; the members stay owned here and are never changed.
*/
class KTImages
{
public:
    /* Length of the array that all() returns. It has to equal the number of drawables declared
       below, so raise it together with each new member. If it is too high, the array ends in null
       pointers; if too low, the list in all() no longer compiles. */
    static constexpr int numImages = 75;

    /** The one instance, created on first use. */
    static KTImages& images();

    /** Every member, in declaration order. */
    std::array<const juce::Drawable*, numImages> all() const;

    /* The members are public and not const, so reassigning one would change the image for every
       editor in the process and leave pointers already handed out dangling. Treat them as
       read-only. */
    std::unique_ptr<juce::Drawable> dice;
    std::unique_ptr<juce::Drawable> diceDown;
    std::unique_ptr<juce::Drawable> infinityActive;
    std::unique_ptr<juce::Drawable> infinityInactive;
    std::unique_ptr<juce::Drawable> lockDiceActive;
    std::unique_ptr<juce::Drawable> lockDiceInactive;
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<juce::Drawable> metronome;
    std::unique_ptr<juce::Drawable> erase;
    std::unique_ptr<juce::Drawable> eraseDown;
    std::unique_ptr<juce::Drawable> stepperDec;
    std::unique_ptr<juce::Drawable> stepperDecDown;
    /* Unlike its neighbours, this one has no Down version here. */
    std::unique_ptr<juce::Drawable> stepperInc;
    std::unique_ptr<juce::Drawable> stepperHDec;
    std::unique_ptr<juce::Drawable> stepperHDecDown;
    std::unique_ptr<juce::Drawable> stepperHInc;
    std::unique_ptr<juce::Drawable> stepperHIncDown;
    std::unique_ptr<juce::Drawable> save;
    std::unique_ptr<juce::Drawable> saveDown;
    std::unique_ptr<juce::Drawable> settings;
    std::unique_ptr<juce::Drawable> settingsDown;
    std::unique_ptr<juce::Drawable> close;
    std::unique_ptr<juce::Drawable> closeDown;
    std::unique_ptr<juce::Drawable> collapseActive;
    std::unique_ptr<juce::Drawable> collapseInactive;
    std::unique_ptr<juce::Drawable> checkActive;
    std::unique_ptr<juce::Drawable> checkInactive;
    std::unique_ptr<juce::Drawable> plus;
    std::unique_ptr<juce::Drawable> minus;
    std::unique_ptr<juce::Drawable> plusDown;
    std::unique_ptr<juce::Drawable> minusDown;
    std::unique_ptr<juce::Drawable> notes;
    std::unique_ptr<juce::Drawable> scale;
    std::unique_ptr<juce::Drawable> scaleDown;
    std::unique_ptr<juce::Drawable> scaleHover;
    std::unique_ptr<juce::Drawable> lockStepsActive;
    std::unique_ptr<juce::Drawable> lockStepsInactive;
    /* Has no inactive partner in this set, unlike lockStepsActive. */
    std::unique_ptr<juce::Drawable> lockNotesActive;
    std::unique_ptr<juce::Drawable> resetLock;
    std::unique_ptr<juce::Drawable> resetLockDown;
    std::unique_ptr<juce::Drawable> arrowLeft;
    std::unique_ptr<juce::Drawable> arrowRight;
    std::unique_ptr<juce::Drawable> arrowDown;
    std::unique_ptr<juce::Drawable> arrowUp;
    std::unique_ptr<juce::Drawable> remove;
    std::unique_ptr<juce::Drawable> removeDown;
    std::unique_ptr<juce::Drawable> listArrow;
    std::unique_ptr<juce::Drawable> fastPresetsInactive;
    std::unique_ptr<juce::Drawable> fastPresetsActive;
    std::unique_ptr<juce::Drawable> pitchActive;
    std::unique_ptr<juce::Drawable> pitchInactive;
    std::unique_ptr<juce::Drawable> durationActive;
    std::unique_ptr<juce::Drawable> durationInactive;
    std::unique_ptr<juce::Drawable> velocityActive;
    std::unique_ptr<juce::Drawable> velocityInactive;
    std::unique_ptr<juce::Drawable> midiExport;
    std::unique_ptr<juce::Drawable> midiExportDown;
    std::unique_ptr<juce::Drawable> synthInactive;
    std::unique_ptr<juce::Drawable> forwardArrow;
    std::unique_ptr<juce::Drawable> forwardArrowDown;
    std::unique_ptr<juce::Drawable> backwardsArrow;
    std::unique_ptr<juce::Drawable> backwardsArrowDown;
    std::unique_ptr<juce::Drawable> pingPongArrows;
    std::unique_ptr<juce::Drawable> pingPongArrowsDown;
    /* Loaded from the resource spelled denstiyOff_svg, so a search for the member's name does not
       find its data. */
    std::unique_ptr<juce::Drawable> densityOff;
    std::unique_ptr<juce::Drawable> densityOn;
    std::unique_ptr<juce::Drawable> stepCount;
    /* The two glows come from PNG data and so have a fixed pixel resolution, whereas the SVG icons
       scale without loss. */
    std::unique_ptr<juce::Drawable> whiteGlow;
    std::unique_ptr<juce::Drawable> greenGlow;
    std::unique_ptr<juce::Drawable> bulbButton;
    std::unique_ptr<juce::Drawable> keyboardModeOff;
    std::unique_ptr<juce::Drawable> keyboardModeOn;
    std::unique_ptr<juce::Drawable> presetExport;
    std::unique_ptr<juce::Drawable> presetExportDown;
    std::unique_ptr<juce::Drawable> removeMapping;

private:
    /* Private, so that images() stays the only way to get an instance and the decoding is not
       repeated. */
    KTImages();

    JUCE_DECLARE_NON_COPYABLE (KTImages)
};
