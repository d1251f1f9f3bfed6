#include "KTStandaloneWindow.h"
#include "KTColours.h"
#include "KTEditorSize.h"
#include "KTNoticeQueue.h"

KTStandaloneWindow::KTStandaloneWindow (std::unique_ptr<KTStandaloneHolder> h, bool addToDesktop)
    : juce::DocumentWindow (KTGlobal::productName, KTColours::editorBackground,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            addToDesktop),
      holder (std::move (h))
{
    setUsingNativeTitleBar (false);

    // Not owned: the holder deletes the editor. Resizing to fit makes the window follow
    // every size change of the editor, and with it the editor's limits and ratio.
    if (auto* editor = holder->getEditor())
        setContentNonOwned (editor, true);
}

KTStandaloneWindow::~KTStandaloneWindow()
{
    // The editor must stop being the content before the holder deletes it: the window
    // would otherwise still listen to, and later touch, a deleted component.
    clearContentComponent();
    holder.reset();
}

juce::BorderSize<int> KTStandaloneWindow::getFrameAroundEditor()
{
    auto frame = getContentComponentBorder();

    // The window system's own frame, where it draws one (it does not around the title
    // bar the window draws itself, but a window manager may add a border).
    if (auto* peer = getPeer())
        if (const auto system = peer->getFrameSizeIfPresent())
            frame = { frame.getTop() + system->getTop(), frame.getLeft() + system->getLeft(),
                      frame.getBottom() + system->getBottom(), frame.getRight() + system->getRight() };

    return frame;
}

void KTStandaloneWindow::placeWithin (juce::Rectangle<int> area)
{
    if (area.isEmpty())
    {
        centreWithSize (getWidth(), getHeight());
        return;
    }

    fitEditorWithin (area);

    auto bounds = getBounds().withCentre (area.getCentre());

    // Too large for the area (a screen below the editor's smallest size): the title bar
    // stays on it, and its buttons, at its right end, with it.
    if (bounds.getWidth() > area.getWidth())
        bounds.setX (area.getRight() - bounds.getWidth());

    if (bounds.getHeight() > area.getHeight())
        bounds.setY (area.getY());

    setTopLeftPosition (bounds.getPosition());
}

void KTStandaloneWindow::fitEditorWithin (juce::Rectangle<int> area)
{
    auto* editor = holder->getEditor();

    if (editor == nullptr)
        return;

    // The state file's editor size reaches the editor as a notice: it must have arrived
    // before the size is fitted, or its late arrival would undo the fitting.
    KTNoticeQueue::deliverPending();

    const auto frame = getFrameAroundEditor();
    const KTEditorSize current { editor->getWidth(), editor->getHeight() };
    const auto fitted = KTEditorSize::nearestAllowedWithin (current.width, current.height,
                                                            area.getWidth() - frame.getLeftAndRight(),
                                                            area.getHeight() - frame.getTopAndBottom());

    // The window follows the editor's size, and the editor tells the manager, so the
    // fitted size is the one kept at quit: the window opens on this display next time.
    if (fitted != current)
        editor->setSize (fitted.width, fitted.height);
}

void KTStandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}

void KTStandaloneWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    if (! isActiveWindow())
    {
        hasBeenInactive = true;
        return;
    }

    // The first activation comes right after start, when the files were just read. While
    // the window goes, the holder is already gone (the editor's last look change lands
    // here as it is deleted).
    if (hasBeenInactive && holder != nullptr)
        holder->reloadStorage();
}
