#include "KTStandaloneWindow.h"
#include "KTColours.h"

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
