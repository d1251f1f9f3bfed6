#pragma once

#include "KTManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class KTSequencerStepView;
class KTSequencerSlider;

/** The step grid of one riff: a piano roll with a column of note names on the left, one
    column per step and one row per pitch of the dice pitch range, the highest on top.

    It owns the 64 note cells (edited in pitch mode), the 64 value bars (duration,
    velocity, density) and three click-through overlays: grid lines, tie and sustain
    connectors, and the play column that follows playback. Children edit the riff
    through its operations, each gesture inside one undo step. */
class KTSequencerView : public juce::Component,
                        public KTManager::Listener,
                        public KTSequencer::Listener,
                        public KTDice::Listener
{
public:
    /** Grid lines between the cells. */
    class Grid : public juce::Component
    {
    public:
        explicit Grid (KTSequencerView& v) : view (v)   { setInterceptsMouseClicks (false, false); }
        ~Grid() override = default;
        void paint (juce::Graphics&) override;

    private:
        KTSequencerView& view;
    };

    /** Bars that join tied notes and sustained notes to their neighbours. */
    class Ties : public juce::Component
    {
    public:
        Ties (KTSequencerView& v, KTSequencer& r) : view (v), riff (r)   { setInterceptsMouseClicks (false, false); }
        ~Ties() override = default;
        void paint (juce::Graphics&) override;

    private:
        KTSequencerView& view;
        KTSequencer& riff;

        void paintBar (juce::Graphics&, int step, int pitch, int k) const;
    };

    /** The playing step. Polls the riff every 5 ms and repaints only the columns whose
        look changed (the step it leaves and the step it enters). */
    class Position : public juce::Component,
                     public juce::Timer
    {
    public:
        static constexpr uint8_t none = 255;

        explicit Position (KTSequencerView& v) : view (v)   { setInterceptsMouseClicks (false, false); }
        ~Position() override { stopTimer(); }

        void paint (juce::Graphics&) override;
        void timerCallback() override;

        uint8_t getShownStep() const noexcept     { return shownStep; }

    private:
        KTSequencerView& view;
        uint8_t shownStep = none;
        uint8_t shownAlpha = 0x80;

        uint8_t stepToShow() const noexcept;
        uint8_t alphaToShow() const noexcept;
        void repaintColumn (uint8_t step);
    };

    KTSequencerView (KTManager& manager, uint8_t riffIndex);
    ~KTSequencerView() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    void modeChanged (uint8_t riffIndex, KTMode) override;
    void patternUpdated() override;
    void stepChanged (uint8_t step) override;
    void stepsCountChanged (uint8_t) override;
    void rangeChanged (const KTSequencerRange&) override;
    void tieChanged (bool) override;
    void sustainChanged (bool) override;
    void motionChanged (KTMotion) override;
    void pitchChanged (const juce::Range<int>&) override;
    void lockPitchChanged (bool) override;
    void lockDurationChanged (bool) override;
    void lockVolumeChanged (bool) override;
    void lockDensityChanged (bool) override;
    void quantizationChanged (KTNoteLength) override;
    void activeStateChanged (bool) override;

    //==============================================================================
    /** Where a pointer event lies on the grid. The column is a full int, so a drag far
        outside the grid never wraps round onto a step inside it. */
    struct Cell
    {
        bool valid = false;     // vertically inside the view (and the view has a size)
        int column = -1;
        int pitch = -1;
    };

    Cell cellAt (const juce::MouseEvent& e) const;

    /** The pitch of row r, 0 at the top. */
    int pitchOfRow (int row) const noexcept;
    static bool isBlackKey (int pitch) noexcept;

    /** Cells and bars of the last step round their right corners with the grid's. */
    static void clipToLastColumn (juce::Graphics&, float width, float height, float radius);

    /** The lock bars at the top and bottom of a cell or bar: grey outside the loop
        range, else one colour when all four of the step's locks are set, another when
        only some are. */
    void paintLockBars (juce::Graphics&, float width, float height, int step) const;

    bool isInLoopRange (int step) const noexcept;
    KTSequencer& getRiff() const noexcept       { return *riff; }
    KTDice& getDice() const noexcept            { return *dice; }

    float getLabelWidth() const noexcept        { return labelWidth; }
    float getColumnWidth() const noexcept       { return columnWidth; }
    float getRowHeight() const noexcept         { return rowHeight; }
    int getVisibleSteps() const noexcept        { return visibleSteps; }
    int getRows() const noexcept                { return rows; }
    bool isRiffActive() const noexcept          { return active; }

    KTSequencerStepView& getStepView (int index) const   { return *stepViews[(size_t) index]; }
    KTSequencerSlider& getSlider (int index) const       { return *sliders[(size_t) index]; }
    Position& getPosition() const noexcept               { return *position; }
    Ties& getTies() const noexcept                       { return *ties; }

private:
    uint8_t riffIndex;
    KTManager& manager;
    KTSequencer* riff;
    KTDice* dice;
    KTMidiManager* midiManager;

    std::array<std::unique_ptr<KTSequencerStepView>, KTGlobal::maxSteps> stepViews;
    std::array<std::unique_ptr<KTSequencerSlider>, KTGlobal::maxSteps> sliders;
    std::unique_ptr<Grid> grid;
    std::unique_ptr<Ties> ties;
    std::unique_ptr<Position> position;

    float labelWidth = 0.0f;
    float columnWidth = 0.0f;
    float rowHeight = 0.0f;
    uint8_t visibleSteps = 16;
    uint8_t rows = 13;
    bool active = true;

    void repaintTiesIfShown();
    void repaintStepViews();
    void repaintSliders();
    void paintRowLabel (juce::Graphics&, int pitch, juce::Rectangle<float> cell, juce::Rectangle<float> textArea, float fontHeight) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSequencerView)
};
