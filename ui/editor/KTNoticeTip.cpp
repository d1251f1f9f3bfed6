#include "KTNoticeTip.h"

#include "KTColours.h"
#include "KTDefaultLAF.h"
#include "KTDrawing.h"
#include "KTFonts.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int checkIntervalMs = 100;

    // About 16 characters a second, the pace of someone reading an unexpected message,
    // and never less than it takes to notice the tip and start reading.
    constexpr double readingMsPerCharacter = 60.0;
    constexpr double shortestReadingMs = 2500.0;

    // Sizes in the editor's proportions, as every size in it: the text is as high as the
    // program's tips are at the editor's default size (14 of 768 pixels), and the rest
    // follows from the text's height.
    constexpr float textHeightPercent = 1.8f;       // of the editor's height
    constexpr float paddingAcross = 0.7f;           // text heights, left and right of the text
    constexpr float paddingDown = 0.35f;            // text heights, above and below it
    constexpr float gapToTheLeft = 0.85f;           // text heights between the tip and its control
    constexpr float gapToTheRight = 1.7f;           // ... clear of a pointer on the control, which reaches right

    // A short text stays on one line; a longer one is broken into lines of at most this
    // width, easier to read at a glance than one line across the editor. Where the room
    // beside the control is narrower, the lines are too, down to the narrowest width,
    // below which the tip moves over the control rather than into a column of words.
    constexpr float widestLinePercent = 45.0f;      // of the editor's width
    constexpr float narrowestLinePercent = 25.0f;

    struct Layout
    {
        juce::GlyphArrangement text;
        juce::Rectangle<int> size;      // the tip's, with the text inside its padding
    };

    /** The text in lines at most lineWidth wide (words longer than that are broken
        between letters), inside padding. */
    Layout layOut (const juce::String& text, float textHeight, float lineWidth)
    {
        const auto font = KTFonts::bold (textHeight, 0.1f);
        const auto padX = (float) std::ceil (textHeight * paddingAcross);
        const auto padY = (float) std::ceil (textHeight * paddingDown);

        Layout l;
        l.text.addJustifiedText (font, text, padX, padY + font.getAscent(), juce::jmax (lineWidth, textHeight),
                                 juce::Justification::left);

        // The lines as wide as their letters (the spaces that end them draw nothing).
        const auto used = l.text.getBoundingBox (0, -1, false);
        l.size = { (int) std::ceil (used.getRight() + padX), (int) std::ceil (used.getBottom() + padY) };
        return l;
    }

    int countLines (const juce::GlyphArrangement& text)
    {
        int lines = 0;
        auto baseline = std::numeric_limits<float>::lowest();

        for (const auto& glyph : text)
        {
            if (glyph.getBaselineY() > baseline)
            {
                baseline = glyph.getBaselineY();
                ++lines;
            }
        }

        return lines;
    }

    /** The same, with lines of about equal length: as few lines as lineWidth needs, each
        as narrow as keeps it so (no last word alone on a line of its own). */
    Layout layOutBalanced (const juce::String& text, float textHeight, float lineWidth)
    {
        auto l = layOut (text, textHeight, lineWidth);
        const auto lines = countLines (l.text);

        if (lines < 2)
            return l;

        auto narrower = lineWidth / (float) lines;

        for (int halving = 0; halving < 10 && lineWidth - narrower > 1.0f; ++halving)
        {
            const auto middle = (narrower + lineWidth) * 0.5f;

            if (countLines (layOut (text, textHeight, middle).text) > lines)
                narrower = middle;
            else
                lineWidth = middle;
        }

        return layOut (text, textHeight, lineWidth);
    }
}

/** The framework's watcher of a component's place among all the components it lies in. */
class KTNoticeTip::ControlWatcher : public juce::ComponentMovementWatcher
{
public:
    ControlWatcher (KTNoticeTip& t, juce::Component& c) : juce::ComponentMovementWatcher (&c), tip (t) {}

    void componentMovedOrResized (bool, bool) override     { tip.placeAtControl(); }
    void componentPeerChanged() override                   {}
    void componentVisibilityChanged() override             {}

private:
    KTNoticeTip& tip;
};

KTNoticeTip::KTNoticeTip()
    : juce::Component ("notice"),
      clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

KTNoticeTip::~KTNoticeTip()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();
}

double KTNoticeTip::readingTimeMs (const juce::String& t)
{
    return juce::jmax (shortestReadingMs, readingMsPerCharacter * (double) t.length());
}

void KTNoticeTip::show (const juce::String& t, juce::Component& near)
{
    text = t;
    control = &near;
    controlWatcher = std::make_unique<ControlWatcher> (*this, near);
    placeAtControl();

    // Told during a press (a control that tells at once), the tip hears that same press
    // next, as every component's: it is what made the tip tell, not a click after it.
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    pressThatTold = pointer.isDragging() ? pointer.getLastMouseDownTime() : juce::Time();

    shownAt = clock();
    askedAway = false;
    setVisible (true);
    toFront (false);
    repaint();
    startTimer (checkIntervalMs);
}

void KTNoticeTip::hide()
{
    stopTimer();
    text.clear();
    controlWatcher.reset();
    control = nullptr;
    laidOutText.clear();
    askedAway = false;
    setVisible (false);
}

juce::String KTNoticeTip::getText() const
{
    return isVisible() ? text : juce::String();
}

juce::Component* KTNoticeTip::getControl() const
{
    return isVisible() ? control.getComponent() : nullptr;
}

void KTNoticeTip::parentSizeChanged()
{
    placeAtControl();
}

void KTNoticeTip::placeAtControl()
{
    auto* parent = getParentComponent();

    if (parent == nullptr || text.isEmpty())
        return;

    // A control that is gone leaves the tip where it last was.
    if (control != nullptr)
        controlArea = parent->getLocalArea (control, control->getLocalBounds());

    const auto area = parent->getLocalBounds();
    const auto textHeight = juce::jmax (1.0f, KTDrawing::percent (area.getHeight(), textHeightPercent));
    const auto padX = (int) std::ceil (textHeight * paddingAcross);
    const auto gapLeft = juce::roundToInt (textHeight * gapToTheLeft);
    const auto gapRight = juce::roundToInt (textHeight * gapToTheRight);

    // Beside the control towards the middle: it covers neither the control nor the
    // controls above and below it.
    const auto toTheLeft = area.getCentreX() < controlArea.getCentreX();
    const auto room = toTheLeft ? controlArea.getX() - gapLeft - area.getX()
                                : area.getRight() - controlArea.getRight() - gapRight;
    const auto widestInside = (float) (area.getWidth() - 2 * padX);

    auto lineWidth = juce::jmin (KTDrawing::percent (area.getWidth(), widestLinePercent), (float) (room - 2 * padX));
    lineWidth = juce::jmin (juce::jmax (lineWidth, KTDrawing::percent (area.getWidth(), narrowestLinePercent)), widestInside);
    auto l = layOutBalanced (text, textHeight, lineWidth);

    // A text too long for the editor even so takes its whole width, in smaller letters
    // if need be: cut, it would not say what it has to.
    for (auto height = textHeight; l.size.getHeight() > area.getHeight() && height > 1.0f; height *= 0.85f)
        l = layOut (text, height, (float) area.getWidth() - 2.0f * std::ceil (height * paddingAcross));

    const auto x = toTheLeft ? controlArea.getX() - gapLeft - l.size.getWidth() : controlArea.getRight() + gapRight;
    const auto bounds = l.size.withPosition (x, controlArea.getCentreY() - l.size.getHeight() / 2).constrainedWithin (area);

    laidOutText = std::move (l.text);
    setBounds (bounds);
    repaint();
}

void KTNoticeTip::paint (juce::Graphics& g)
{
    KTDefaultLAF::fillTipBackground (g, getWidth(), getHeight());
    g.setColour (KTColours::whiteText);
    laidOutText.draw (g);
}

void KTNoticeTip::mouseDown (const juce::MouseEvent& e)
{
    if (pressThatTold != juce::Time() && e.mouseDownTime == pressThatTold)
        return;

    userAskedItAway();
}

void KTNoticeTip::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    userAskedItAway();
}

void KTNoticeTip::userAskedItAway()
{
    if (! isVisible())
        return;

    // A click that comes before the text could be read (often the next move of a user
    // who did not expect a message) only ends it once it could.
    if (isBeingRead())
        askedAway = true;
    else
        hide();
}

bool KTNoticeTip::isBeingRead() const
{
    return clock() - shownAt < readingTimeMs (text);
}

void KTNoticeTip::timerCallback()
{
    if (isBeingRead())
        return;

    if (askedAway || pointerIsOutsideTheProgram())
        hide();
}

bool KTNoticeTip::pointerIsOutsideTheProgram()
{
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    return pointer.isTouch() || pointer.getComponentUnderMouse() == nullptr;
}
