#pragma once

#include "KTProcessor.h"
#include "KTManager.h"
#include "KTSharedDefaultLook.h"
#include "KTFastPresetsToggleLAF.h"
#include "KTHeaderPanel.h"
#include "KTControlPanel.h"
#include "KTSequencerPanel.h"
#include "KTBottomPanel.h"
#include "KTFastPresetsPanel.h"
#include "KTSettingsPanel.h"
#include "KTPresetsPanel.h"
#include "KTInfoPanel.h"
#include "KTTempoPanel.h"
#include "KTUserScalePanel.h"
#include "KTMaskButton.h"
#include "KTNoticeTip.h"
#include "KTTopMaskArea.h"
#include "KTMidiMappingPanel.h"
#include "KTPanelSlide.h"
#include "KTEditorLayout.h"
#include "KTStandaloneClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** The plug-in's editor window, and the content of the standalone program's window.

    It owns every panel, lays them out in proportion to its size, and runs the extra
    panels that slide over it: the settings and presets side panels, the tempo and
    user-scale popups, the info panel, and the MIDI-learn overlay (learn mode). Only
    the selected riff's sequencer panel is shown. Its size lives in the manager, so it
    is saved with the state. Message thread only. */
class KTEditor : public juce::AudioProcessorEditor,
                 public juce::Button::Listener,
                 public KTManager::Listener,
                 public KTStandaloneClient
{
public:
    /** Which extra panel is open. */
    enum ExtraPanel
    {
        noExtraPanel = 0,
        settingsOpen = 1,
        presetsOpen = 2,
        tempoOpen = 3,
        userScaleOpen = 4,
        infoOpen = 5,
        learnMode = 6
    };

    static constexpr int tooltipDelayMs = 800;

    explicit KTEditor (KTProcessor& processor);
    ~KTEditor() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void editorSizeChanged (int width, int height) override;
    void selectedRiffChanged (uint8_t riff) override;

    /** In the standalone program: the settings panel lists and switches the program's
        MIDI inputs. */
    void setStandaloneHolder (KTMidiInputSwitches& midiInputs) override;

    /** Told at the settings button: the state file holds the MIDI settings and inputs. */
    void tellStateFileNotice (const juce::String& text) override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** Tells the user something at a control, in the editor's notice tip: the way the
        panels say that an action did nothing or a save failed, without a message box. */
    void showNotice (juce::Component& near, const juce::String& text);

    /** An action of the user went through at a panel: a notice about an earlier one goes. */
    void userActionSucceeded();

    /** The text the notice tip shows, and the control it was shown at; empty and
        nullptr once it is gone. */
    juce::String getShownNotice() const;
    juce::Component* getShownNoticeControl() const;

    /** Slides the open extra panel to its parked place, or leaves learn mode. The state
        stays as it is: the callers set it. */
    void hideCurrentExtraPanel();

    int getExtraPanelState() const noexcept             { return extraPanelState; }

    /** True while any panel of this editor slides. */
    bool isSliding() const;

    //==============================================================================
    KTHeaderPanel& getHeader() const noexcept                   { return *header; }
    KTControlPanel& getControlPanel() const noexcept            { return *controlPanel; }
    KTSequencerPanel& getSequencerPanel (int riff) const        { return *sequencerPanels[(size_t) riff]; }
    KTBottomPanel& getBottomPanel() const noexcept              { return *bottomPanel; }
    KTFastPresetsPanel& getFastPresetsPanel() const noexcept    { return *fastPresetsPanel; }
    juce::TextButton& getPresetsToggle() const noexcept         { return *presetsToggle; }
    KTSettingsPanel& getSettingsPanel() const noexcept          { return *settingsPanel; }
    KTPresetsPanel& getPresetsPanel() const noexcept            { return *presetsPanel; }
    KTInfoPanel& getInfoPanel() const noexcept                  { return *infoPanel; }
    KTTempoPanel& getTempoPanel() const noexcept                { return *tempoPanel; }
    KTUserScalePanel& getUserScalePanel() const noexcept        { return *userScalePanel; }
    KTMaskButton& getMask() const noexcept                      { return *mask; }
    KTTopMaskArea& getTopMask() const noexcept                  { return *topMask; }
    KTMidiMappingPanel& getMidiMappingPanel() const noexcept    { return *midiMappingPanel; }
    juce::TooltipWindow& getTooltipWindow() const noexcept      { return *tooltipWindow; }
    KTNoticeTip& getNoticeTip() const noexcept                  { return *noticeTip; }

private:
    /** Hears the user come back to the editor: the pointer entering any part of it, or
        its window brought to the front. */
    class ReturnWatcher : public juce::MouseListener,
                          public juce::ComponentListener
    {
    public:
        explicit ReturnWatcher (KTEditor& e) : editor (e) {}
        ~ReturnWatcher() override;

        void watchWindowOf (juce::Component& c);

        void mouseEnter (const juce::MouseEvent&) override                  { editor.userCameBack(); }
        void componentBroughtToFront (juce::Component&) override            { editor.userCameBack(); }

    private:
        KTEditor& editor;
        juce::Component::SafePointer<juce::Component> window;
    };

    KTSharedDefaultLook defaultLook;
    KTFastPresetsToggleLAF toggleLook;
    KTProcessor& processor;
    KTManager& manager;

    std::unique_ptr<KTHeaderPanel> header;
    std::unique_ptr<KTControlPanel> controlPanel;
    std::array<std::unique_ptr<KTSequencerPanel>, KTGlobal::numRiffs> sequencerPanels;
    std::unique_ptr<KTBottomPanel> bottomPanel;
    std::unique_ptr<KTFastPresetsPanel> fastPresetsPanel;
    std::unique_ptr<juce::TextButton> presetsToggle;
    std::unique_ptr<KTSettingsPanel> settingsPanel;
    std::unique_ptr<KTPresetsPanel> presetsPanel;
    std::unique_ptr<KTInfoPanel> infoPanel;
    std::unique_ptr<KTTempoPanel> tempoPanel;
    std::unique_ptr<KTUserScalePanel> userScalePanel;
    std::unique_ptr<KTMaskButton> mask;
    std::unique_ptr<KTTopMaskArea> topMask;
    std::unique_ptr<KTMidiMappingPanel> midiMappingPanel;

    ReturnWatcher returnWatcher { *this };
    void userCameBack();

    int extraPanelState = noExtraPanel;
    juce::Rectangle<int> sidePanelBounds, infoBounds, popupBounds, fastPresetsBounds;

    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<KTNoticeTip> noticeTip;

    /** One slide per panel that slides, index = the state that shows it (0: the fast
        presets). */
    std::array<std::unique_ptr<KTPanelSlide>, infoOpen + 1> slides;

    /** The area the editor lays out and paints: its own, but never below its minimum
        size. A window forced smaller than that (an X server without a window manager
        does not ask) shows the top left part of a usable editor, with the corner
        resizer at its visible corner to make it larger again, rather than squeezing
        every panel into a few pixels. */
    juce::Rectangle<int> getLayoutArea() const;

    KTEditorLayout layout() const;

    /** Sets the state; the mask shows exactly while a side panel, popup or the info
        panel is open. */
    void setExtraPanelState (int state);

    juce::Component* extraPanel (int state) const;
    juce::Rectangle<int> shownBounds (int state) const;
    juce::Rectangle<int> parkedBounds (int state, const KTEditorLayout&) const;
    void slideIn (int state);
    void stopOwnSlides();

    void openPresetsPanel();
    void openTempoPopup();
    void openUserScalePopup();
    void leaveLearnMode();
    bool isClosingButton (juce::Button*) const;

    void slideFastPresets();
    void showLearnBoxesForFastPresets (bool fastPresetsShown);

    void buildPanels();
    void listenToPanelButtons (bool listen);
    void installCallbacks();
    void setTempoFromPopup (double typed);

    bool isOverSlider (const juce::Component*) const;

    void layOutExtraPanels (const KTEditorLayout&);
    void paintControlTabs (juce::Graphics&, juce::Rectangle<int> slab);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTEditor)
};
