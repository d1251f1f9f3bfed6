#pragma once

#include "KTManager.h"
#include "KTBottomButtonLAF.h"
#include "KTOctaveButtonLAF.h"
#include "KTTransportToggleLAF.h"
#include "KTMidiExportButton.h"
#include "KTRepeatingButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class KTStandalonePlayhead;

/** The strip along the foot of the editor: shift left and right, transpose down and up
    (all four repeat while held), the five octave buttons, and at the right end the MIDI
    export button (a plug-in) or the "Play" transport toggle (the standalone program).

    Shift and transpose act on all four riffs in all-riffs mode, otherwise on the
    selected riff; the octave buttons on every riff whose selected flag is set. None of
    them opens an undo step. The panel itself lets clicks through to what lies below;
    only its children take them. */
class KTBottomPanel : public juce::Component,
                      public KTSequencer::Listener,
                      public KTManager::Listener,
                      public KTMidiManager::Listener
{
public:
    explicit KTBottomPanel (KTManager& manager);
    ~KTBottomPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void octaveStateChanged (uint8_t) override;
    void selectedRiffChanged (uint8_t) override;
    void allModeChanged (bool allMode) override;
    void midiKeyboardModeChanged (bool) override;

    /** The shift and transpose repeat timing while held. */
    static constexpr int firstRepeatMs = 300;
    static constexpr int repeatIntervalMs = 100;

    //==============================================================================
    std::array<std::shared_ptr<juce::TextButton>, KTGlobal::numOctaveStates> octaveButtons;
    std::shared_ptr<KTRepeatingButton> shiftLeftButton, shiftRightButton, transposeUpButton, transposeDownButton;
    std::unique_ptr<juce::Drawable> shiftLeftArrow, shiftRightArrow, transposeDownArrow, transposeUpArrow;
    std::unique_ptr<juce::TextButton> playButton;                // standalone only
    std::unique_ptr<KTMidiExportButton> midiExportButton;        // plug-in only

private:
    KTManager& manager;
    KTOctaveButtonLAF octaveButtonLAF;
    KTBottomButtonLAF bottomButtonLAF;
    KTTransportToggleLAF transportToggleLAF;
    juce::DropShadow shadow;
    const bool standalone;

    std::shared_ptr<KTRepeatingButton> makeMoveButton (uint8_t commandId, bool triggerOnPress, std::function<void (KTSequencer&)> move);
    void showSelectedOctave();
    void buildPlayButton();
    void playClicked();
    KTStandalonePlayhead* getStandalonePlayhead() const;
    int layOutEndSlot (int e, int avail, int top, int rowH, int W, int H);
    void placeArrows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTBottomPanel)
};
