/*
 * Turns a drag on the button into one exported file and one system drag. mouseDown() arms the
 * gesture, mouseDrag() waits for the threshold, and exportAndDrag() writes the file and then
 * passes it to startExternalDrag.
 */
#include "KTMidiExportButton.h"

#include "KTDrawing.h"
#include "KTImages.h"
#include "KTManager.h"
#include "KTMidiFileExporter.h"

KTMidiExportButton::KTMidiExportButton (KTManager& managerToUse)
    : juce::Button ({}),
      manager (managerToUse)
{
    // The function can be copied and outlive the button; the safe pointer then gives null instead
    // of a dangling source component. The false argument lets the target copy the file but not
    // move it.
    juce::Component::SafePointer<KTMidiExportButton> safe (this);

    startExternalDrag = [safe] (const juce::File& file)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, safe.getComponent());
    };
}

KTMidiExportButton::~KTMidiExportButton() = default;

void KTMidiExportButton::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    juce::Button::mouseDown (e);
}

void KTMidiExportButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);

    // One file per gesture, and only once the pointer really moves.
    if (dragStarted || e.getDistanceFromDragStart() < dragThreshold)
        return;

    // Set before the export, so a failed write or refused drag is not tried again until the next
    // press.
    dragStarted = true;
    exportAndDrag();
}

void KTMidiExportButton::exportAndDrag()
{
    const KTMidiFileExporter exporter (manager, exportFolder);

    if (! exporter.hasRiffsToExport())
        return;

    juce::File file;
    const auto result = exporter.writeToTemporaryFile (exporter.getSuggestedName(), file);

    if (result.failed())
    {
        if (onNotice != nullptr)
            onNotice (*this, result.getErrorMessage());

        return;
    }

    if (file.existsAsFile() && startExternalDrag != nullptr && startExternalDrag (file) && onActionSucceeded != nullptr)
        onActionSucceeded();
}

void KTMidiExportButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    auto& images = KTImages::images();
    const auto* image = shouldDrawButtonAsDown ? images.midiExportDown.get() : images.midiExport.get();
    const float inset = KTDrawing::percent (getHeight(), 25.0f);
    KTDrawing::drawIcon (g, image, getLocalBounds().toFloat().reduced (inset));
}
