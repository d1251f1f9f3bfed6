#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The file dialogs the panels open, behind a seam of our own so that tests can answer
    them with a file of their choice.

    Every dialog runs asynchronously: launch returns at once and the answer arrives
    later on the message thread. The caller owns the returned dialog; destroying it
    abandons the dialog, and its callback never runs (so a panel that goes away while
    its dialog is open is never called back). */
class KTFileDialogs
{
public:
    /** What a dialog asks for: the framework's FileChooser arguments and flags. */
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String filePatterns;
        int flags = 0;      // juce::FileBrowserComponent::FileChooserFlags
    };

    /** The chosen files, empty when the dialog was cancelled. */
    using Callback = std::function<void (const juce::Array<juce::URL>& results)>;

    /** An open dialog; deleting it abandons the dialog. */
    class Dialog
    {
    public:
        virtual ~Dialog() = default;
    };

    virtual ~KTFileDialogs() = default;

    virtual std::unique_ptr<Dialog> launch (const Request& request, Callback onClosed) = 0;

    /** Where a dialog opens when nothing better is known: the first of the user's
        documents folder, the home folder and the current folder that exists (a fresh
        Linux account has no documents folder until something makes it, a home may be
        gone or point nowhere, and a dialog shown a missing folder is empty). */
    static juce::File getStartFolder();

    /** The file a save dialog's answer names, with the ending its filter asks for
        (".mid", ".kzp") added when the typed name lacks it: the dialogs on Linux add
        none. File() stays File(). */
    static juce::File withEnding (const juce::File& chosen, const juce::String& ending);

    /** The platform's dialogs through juce::FileChooser (native where there is one). */
    static KTFileDialogs& getSystem();
};
