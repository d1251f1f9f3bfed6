/*
 * Decodes the images compiled into the binary and keeps them for the life of the process. The
 * first call to images() runs the constructor, which passes each embedded block through load() and
 * stores the result in the matching member. After that, callers read the members directly or walk
 * them through all(), and no further decoding takes place. Everything handed out is a plain
 * pointer into the one shared instance, so ownership never leaves it.
 */
#include "KTImages.h"

#include "KTBinaryData.h"

namespace
{
    // Turns one embedded block into a drawable owned by the caller. The framework recognises the
    // format from the bytes themselves, so the SVG icons and the PNG glows can share this one
    // function. Data that it cannot decode gives a null pointer, not an exception, and the member
    // then stays null. KTDrawing::drawIcon skips a null icon, but code that dereferences a member
    // directly has to check it.
    std::unique_ptr<juce::Drawable> load (const char* data, int size)
    {
        // The embedded size is an int while the framework takes a size_t, hence the cast. Data and
        // size have to come from the same resource, because the size is the only thing that tells
        // the decoder where the block ends.
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
}

// Loads every image up front, so the first caller of images() pays for all the decoding and later
// ones pay nothing. Members are initialised in the order of their declaration in the header,
// whatever the order written here; keeping both lists alike avoids compiler warnings. A new image
// needs four matching edits: the member, its line here, its entry in all() and a higher numImages.
// A member left out of this list still compiles, but its pointer stays null and its icon is not
// drawn by KTDrawing::drawIcon.
KTImages::KTImages()
    : dice (load (KTBinaryData::dice_svg, KTBinaryData::dice_svgSize)),
      diceDown (load (KTBinaryData::dicedown_svg, KTBinaryData::dicedown_svgSize)),
      infinityActive (load (KTBinaryData::infinityactive_svg, KTBinaryData::infinityactive_svgSize)),
      infinityInactive (load (KTBinaryData::infinityinactive_svg, KTBinaryData::infinityinactive_svgSize)),
      lockDiceActive (load (KTBinaryData::lockdiceactive_svg, KTBinaryData::lockdiceactive_svgSize)),
      lockDiceInactive (load (KTBinaryData::lockdiceinactive_svg, KTBinaryData::lockdiceinactive_svgSize)),
      logo (load (KTBinaryData::ZotuneLogo3Ok_svg, KTBinaryData::ZotuneLogo3Ok_svgSize)),
      metronome (load (KTBinaryData::metronome_svg, KTBinaryData::metronome_svgSize)),
      erase (load (KTBinaryData::erase_svg, KTBinaryData::erase_svgSize)),
      eraseDown (load (KTBinaryData::erasedown_svg, KTBinaryData::erasedown_svgSize)),
      stepperDec (load (KTBinaryData::stepperdec_svg, KTBinaryData::stepperdec_svgSize)),
      stepperDecDown (load (KTBinaryData::stepperdecdown_svg, KTBinaryData::stepperdecdown_svgSize)),
      stepperInc (load (KTBinaryData::stepperinc_svg, KTBinaryData::stepperinc_svgSize)),
      stepperHDec (load (KTBinaryData::stepperhdec_svg, KTBinaryData::stepperhdec_svgSize)),
      stepperHDecDown (load (KTBinaryData::stepperhdecdown_svg, KTBinaryData::stepperhdecdown_svgSize)),
      stepperHInc (load (KTBinaryData::stepperhinc_svg, KTBinaryData::stepperhinc_svgSize)),
      stepperHIncDown (load (KTBinaryData::stepperhincdown_svg, KTBinaryData::stepperhincdown_svgSize)),
      save (load (KTBinaryData::save_svg, KTBinaryData::save_svgSize)),
      saveDown (load (KTBinaryData::savedown_svg, KTBinaryData::savedown_svgSize)),
      settings (load (KTBinaryData::settings_svg, KTBinaryData::settings_svgSize)),
      settingsDown (load (KTBinaryData::settingsdown_svg, KTBinaryData::settingsdown_svgSize)),
      close (load (KTBinaryData::close_svg, KTBinaryData::close_svgSize)),
      closeDown (load (KTBinaryData::closedown_svg, KTBinaryData::closedown_svgSize)),
      collapseActive (load (KTBinaryData::collapseactive_svg, KTBinaryData::collapseactive_svgSize)),
      collapseInactive (load (KTBinaryData::collapseinactive_svg, KTBinaryData::collapseinactive_svgSize)),
      checkActive (load (KTBinaryData::checkactive_svg, KTBinaryData::checkactive_svgSize)),
      checkInactive (load (KTBinaryData::checkinactive_svg, KTBinaryData::checkinactive_svgSize)),
      plus (load (KTBinaryData::plus_svg, KTBinaryData::plus_svgSize)),
      minus (load (KTBinaryData::minus_svg, KTBinaryData::minus_svgSize)),
      plusDown (load (KTBinaryData::plusdown_svg, KTBinaryData::plusdown_svgSize)),
      minusDown (load (KTBinaryData::minusdown_svg, KTBinaryData::minusdown_svgSize)),
      notes (load (KTBinaryData::notes_svg, KTBinaryData::notes_svgSize)),
      scale (load (KTBinaryData::scale_svg, KTBinaryData::scale_svgSize)),
      scaleDown (load (KTBinaryData::scaledown_svg, KTBinaryData::scaledown_svgSize)),
      scaleHover (load (KTBinaryData::scalehover_svg, KTBinaryData::scalehover_svgSize)),
      lockStepsActive (load (KTBinaryData::lockstepsactive_svg, KTBinaryData::lockstepsactive_svgSize)),
      lockStepsInactive (load (KTBinaryData::lockstepsinactive_svg, KTBinaryData::lockstepsinactive_svgSize)),
      lockNotesActive (load (KTBinaryData::locknotesactive_svg, KTBinaryData::locknotesactive_svgSize)),
      resetLock (load (KTBinaryData::resetlock_svg, KTBinaryData::resetlock_svgSize)),
      resetLockDown (load (KTBinaryData::resetlockdown_svg, KTBinaryData::resetlockdown_svgSize)),
      arrowLeft (load (KTBinaryData::arrowleft_svg, KTBinaryData::arrowleft_svgSize)),
      arrowRight (load (KTBinaryData::arrowright_svg, KTBinaryData::arrowright_svgSize)),
      arrowDown (load (KTBinaryData::arrowdown_svg, KTBinaryData::arrowdown_svgSize)),
      arrowUp (load (KTBinaryData::arrowup_svg, KTBinaryData::arrowup_svgSize)),
      remove (load (KTBinaryData::remove_svg, KTBinaryData::remove_svgSize)),
      removeDown (load (KTBinaryData::removedown_svg, KTBinaryData::removedown_svgSize)),
      listArrow (load (KTBinaryData::listarrow_svg, KTBinaryData::listarrow_svgSize)),
      fastPresetsInactive (load (KTBinaryData::fastpresetsinactive_svg, KTBinaryData::fastpresetsinactive_svgSize)),
      fastPresetsActive (load (KTBinaryData::fastpresetsactive_svg, KTBinaryData::fastpresetsactive_svgSize)),
      pitchActive (load (KTBinaryData::pitchactive_svg, KTBinaryData::pitchactive_svgSize)),
      pitchInactive (load (KTBinaryData::pitchinactive_svg, KTBinaryData::pitchinactive_svgSize)),
      durationActive (load (KTBinaryData::durationactive_svg, KTBinaryData::durationactive_svgSize)),
      durationInactive (load (KTBinaryData::durationinactive_svg, KTBinaryData::durationinactive_svgSize)),
      velocityActive (load (KTBinaryData::velocityactive_svg, KTBinaryData::velocityactive_svgSize)),
      velocityInactive (load (KTBinaryData::velocityinactive_svg, KTBinaryData::velocityinactive_svgSize)),
      midiExport (load (KTBinaryData::midiexport_svg, KTBinaryData::midiexport_svgSize)),
      midiExportDown (load (KTBinaryData::midiexportdown_svg, KTBinaryData::midiexportdown_svgSize)),
      synthInactive (load (KTBinaryData::synthinactive_svg, KTBinaryData::synthinactive_svgSize)),
      forwardArrow (load (KTBinaryData::forwardarrow_svg, KTBinaryData::forwardarrow_svgSize)),
      forwardArrowDown (load (KTBinaryData::forwardarrowdown_svg, KTBinaryData::forwardarrowdown_svgSize)),
      backwardsArrow (load (KTBinaryData::backwardsarrow_svg, KTBinaryData::backwardsarrow_svgSize)),
      backwardsArrowDown (load (KTBinaryData::backwardsarrowdown_svg, KTBinaryData::backwardsarrowdown_svgSize)),
      pingPongArrows (load (KTBinaryData::pingpongarrows_svg, KTBinaryData::pingpongarrows_svgSize)),
      pingPongArrowsDown (load (KTBinaryData::pingpongarrowsdown_svg, KTBinaryData::pingpongarrowsdown_svgSize)),
      densityOff (load (KTBinaryData::denstiyOff_svg, KTBinaryData::denstiyOff_svgSize)),
      densityOn (load (KTBinaryData::densityOn_svg, KTBinaryData::densityOn_svgSize)),
      stepCount (load (KTBinaryData::stepcount_svg, KTBinaryData::stepcount_svgSize)),
      whiteGlow (load (KTBinaryData::WhiteGlow_png, KTBinaryData::WhiteGlow_pngSize)),
      greenGlow (load (KTBinaryData::greenGlow_png, KTBinaryData::greenGlow_pngSize)),
      bulbButton (load (KTBinaryData::bulbButton_svg, KTBinaryData::bulbButton_svgSize)),
      keyboardModeOff (load (KTBinaryData::keyboardMode_Off_svg, KTBinaryData::keyboardMode_Off_svgSize)),
      keyboardModeOn (load (KTBinaryData::keyboardMode_On_svg, KTBinaryData::keyboardMode_On_svgSize)),
      presetExport (load (KTBinaryData::presetexport_svg, KTBinaryData::presetexport_svgSize)),
      presetExportDown (load (KTBinaryData::presetexportdown_svg, KTBinaryData::presetexportdown_svgSize)),
      removeMapping (load (KTBinaryData::removemapping_svg, KTBinaryData::removemapping_svgSize))
{
}

// Gives access to the shared set and is the only place that constructs it, since the constructor
// is private. The reference stays valid until static objects are destroyed, so a paint routine may
// call this each time at little cost instead of storing the result.
KTImages& KTImages::images()
{
    // Being a local static, it is built when control first gets here and not while the binary
    // loads. The language makes other threads wait until that construction has finished, so none
    // of them sees a partly filled set.
    static KTImages instance;
    return instance;
}

// Collects the raw pointers into a new array on each call, which allows one loop to visit every
// image, for instance to check that none is null. The array owns nothing: its entries must not be
// deleted, and they last only as long as the shared instance. Entries may be null where decoding
// failed.
std::array<const juce::Drawable*, KTImages::numImages> KTImages::all() const
{
    // The list is written by hand and has to match the member declarations in order and number. It
    // holds 18 rows of four and one of three, 75 in all, equal to numImages. One entry too many
    // fails to compile, but one too few compiles and leaves a null pointer at the end of the
    // array.
    return { dice.get(), diceDown.get(), infinityActive.get(), infinityInactive.get(),
             lockDiceActive.get(), lockDiceInactive.get(), logo.get(), metronome.get(),
             erase.get(), eraseDown.get(), stepperDec.get(), stepperDecDown.get(),
             stepperInc.get(), stepperHDec.get(), stepperHDecDown.get(), stepperHInc.get(),
             stepperHIncDown.get(), save.get(), saveDown.get(), settings.get(),
             settingsDown.get(), close.get(), closeDown.get(), collapseActive.get(),
             collapseInactive.get(), checkActive.get(), checkInactive.get(), plus.get(),
             minus.get(), plusDown.get(), minusDown.get(), notes.get(),
             scale.get(), scaleDown.get(), scaleHover.get(), lockStepsActive.get(),
             lockStepsInactive.get(), lockNotesActive.get(), resetLock.get(), resetLockDown.get(),
             arrowLeft.get(), arrowRight.get(), arrowDown.get(), arrowUp.get(),
             remove.get(), removeDown.get(), listArrow.get(), fastPresetsInactive.get(),
             fastPresetsActive.get(), pitchActive.get(), pitchInactive.get(), durationActive.get(),
             durationInactive.get(), velocityActive.get(), velocityInactive.get(), midiExport.get(),
             midiExportDown.get(), synthInactive.get(), forwardArrow.get(), forwardArrowDown.get(),
             backwardsArrow.get(), backwardsArrowDown.get(), pingPongArrows.get(), pingPongArrowsDown.get(),
             densityOff.get(), densityOn.get(), stepCount.get(), whiteGlow.get(),
             greenGlow.get(), bulbButton.get(), keyboardModeOff.get(), keyboardModeOn.get(),
             presetExport.get(), presetExportDown.get(), removeMapping.get() };
}
