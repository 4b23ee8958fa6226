#include "OVStandaloneApp.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> quitSignalled { false };

void signalQuit (int)
{
    quitSignalled.store (true);
}

void installQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = signalQuit;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
}
} // namespace

OVStandaloneApp::~OVStandaloneApp()
{
    eventWake.reset();
    mainWindow.reset();
}

const juce::String OVStandaloneApp::getApplicationName()
{
    return "Driftwave";
}

const juce::String OVStandaloneApp::getApplicationVersion()
{
    return DRIFTWAVE_VERSION_STRING;
}

bool OVStandaloneApp::moreThanOneInstanceAllowed()
{
    return true;
}

void OVStandaloneApp::initialise (const juce::String&)
{
    // First, so that a signal while the device opens is a quit request too. A handler may only
    // set a flag; the message thread turns it into the request.
    installQuitSignals();
    startTimer (100);

    mainWindow = std::make_unique<OVStandaloneWindow> (getApplicationName(), std::make_unique<OVStandaloneHolder>());
    eventWake = std::make_unique<OVWindowEventWake> (*mainWindow);
}

void OVStandaloneApp::shutdown()
{
    stopTimer();
    eventWake.reset();
    mainWindow.reset();
}

void OVStandaloneApp::systemRequestedQuit()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto count = modal.getNumModalComponents();

    for (int i = count; --i >= 0;)
        if (auto* component = modal.getModalComponent (i))
            component->exitModalState (0);

    if (count == 0)
    {
        quit();
        return;
    }

    // Dismissed menus and dialogs leave on a later message; ask again once they have.
    juce::Timer::callAfterDelay (100, []
                                 {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit(); });
}

void OVStandaloneApp::resumed()
{
    if (mainWindow == nullptr)
        return;

    if (auto* manager = mainWindow->getHolder().manager)
    {
        manager->presetManager.loadContent();
        manager->sampleManager.loadContent();
    }
}

void OVStandaloneApp::timerCallback()
{
    if (quitSignalled.exchange (false))
        systemRequestedQuit();
}
