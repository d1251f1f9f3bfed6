#include "KTStandaloneApp.h"

KTStandaloneApp::KTStandaloneApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
}

KTStandaloneApp::~KTStandaloneApp() = default;

const juce::String KTStandaloneApp::getApplicationName()
{
    return KTGlobal::productName;
}

const juce::String KTStandaloneApp::getApplicationVersion()
{
    return KTGlobal::versionString;
}

void KTStandaloneApp::initialise (const juce::String&)
{
    // A terminal's Ctrl+C or a logout ends the program as a quit request does, so its
    // state is written as when the window is closed.
    quitSignals = std::make_unique<KTQuitSignals> ([this] { systemRequestedQuit(); });

    // The window manager's close request must not wait in the display library's queue.
    queuedWindowEvents = std::make_unique<KTQueuedWindowEvents>();

    mainWindow = std::make_unique<KTStandaloneWindow> (std::make_unique<KTStandaloneHolder>());
    // On the display the window opens on: a size stored on a larger screen must not put
    // the window's title bar and close button off this one.
    mainWindow->placeWithin (mainWindow->getParentMonitorArea());
    mainWindow->setVisible (true);
}

void KTStandaloneApp::shutdown()
{
    if (mainWindow != nullptr)
        mainWindow->getHolder().saveState();

    mainWindow.reset();
    queuedWindowEvents.reset();
}

void KTStandaloneApp::systemRequestedQuit()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    const auto numModal = modals.getNumModalComponents();

    for (int i = numModal; --i >= 0;)
        if (auto* component = modals.getModalComponent (i))
            component->exitModalState (0);

    if (numModal > 0)
    {
        // Dismissed components may need a moment (a file chooser's thread): ask again.
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

void KTStandaloneApp::resumed()
{
    if (mainWindow != nullptr)
        mainWindow->getHolder().reloadStorage();
}

JUCE_CREATE_APPLICATION_DEFINE (KTStandaloneApp)
