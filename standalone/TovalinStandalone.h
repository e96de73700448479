#pragma once

#include "TovalinStandaloneFilterWindow.h"

#include "processor/TovalinPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tovalin
{
/** The standalone program: one window playing one instrument. Several instances may
    run at once, each with its own processor and device; the one that exits last
    leaves its state in "standalone.tvc". SIGINT and SIGTERM quit as the close button
    does, saving the window's state. Message thread. */
class TovalinStandalone : public juce::JUCEApplication
{
public:
    TovalinStandalone() = default;

    const juce::String getApplicationName() override { return "Tovalin"; }
    const juce::String getApplicationVersion() override { return version; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    TovalinStandaloneFilterWindow* getWindow() const noexcept { return window.get(); }
    /** The running program's device manager, or none (not the standalone program, or
        no window): the settings' "Audio" tab is built on it. */
    static juce::AudioDeviceManager* findDeviceManager();

    static constexpr const char* version = TovalinPlugin::version;

private:
    void watchQuitSignals();

    std::unique_ptr<TovalinStandaloneFilterWindow> window;
    int signalPipe[2] = {-1, -1};
};

} // namespace tovalin
