#include "KTFileDialogs.h"

namespace
{
    class SystemDialog : public KTFileDialogs::Dialog
    {
    public:
        SystemDialog (const KTFileDialogs::Request& request, KTFileDialogs::Callback onClosed)
            : chooser (request.title, request.initialFileOrDirectory, request.filePatterns, true)
        {
            // The chooser drops its callback when it is deleted, so the callback can
            // never reach a caller that has already let go of the dialog.
            chooser.launchAsync (request.flags, [callback = std::move (onClosed)] (const juce::FileChooser& fc)
            {
                if (callback)
                    callback (fc.getURLResults());
            });
        }

    private:
        juce::FileChooser chooser;
    };

    class SystemDialogs : public KTFileDialogs
    {
    public:
        std::unique_ptr<Dialog> launch (const Request& request, Callback onClosed) override
        {
            return std::make_unique<SystemDialog> (request, std::move (onClosed));
        }
    };
}

juce::File KTFileDialogs::withEnding (const juce::File& chosen, const juce::String& ending)
{
    if (chosen == juce::File() || chosen.getFileName().endsWithIgnoreCase (ending))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + ending);
}

KTFileDialogs& KTFileDialogs::getSystem()
{
    static SystemDialogs dialogs;
    return dialogs;
}

juce::File KTFileDialogs::getStartFolder()
{
    const juce::File candidates[] { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                    juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                    juce::File::getCurrentWorkingDirectory() };

    for (const auto& folder : candidates)
        if (folder.isDirectory())
            return folder;

    // None exists (the program was started in a folder removed since): the dialog lets
    // the user go on from there to a folder that does.
    return candidates[std::size (candidates) - 1];
}
