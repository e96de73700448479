#pragma once

#include "AudioFilterStreamingDeviceManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The processor factory of the standalone program: a TovalinPlugin whose editor has
    the on-screen keyboard and the settings' "Audio" tab. */
juce::AudioProcessor* createPluginFilter();

namespace tovalin
{
/** The standalone program's only window: it owns the processor, shows its editor with
    the on-screen keyboard, and owns the device manager that plays it. Its position, the
    audio setup and the processor's state live in "standalone.tvc" between runs: read
    when the window is made, written when it goes. Not resizable. Message thread. */
class TovalinStandaloneFilterWindow : public juce::DocumentWindow
{
public:
    explicit TovalinStandaloneFilterWindow (const juce::String& title);
    /** Saves the position, the audio setup and the processor's state, then tears down. */
    ~TovalinStandaloneFilterWindow() override;

    /** Closes any panel on the editor, then asks the application to quit. */
    void closeButtonPressed() override;

    /** The device manager, or none when the window could not make one. */
    AudioFilterStreamingDeviceManager* getDeviceManager() const noexcept { return deviceManager.get(); }
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    /** Where the window keeps its properties: "standalone.tvc" in the preference folder. */
    static juce::File settingsFile();
    /** The properties of a settings file: every "VALUE" child with both "name" and
        "val", in file order; empty when the file is missing, unreadable or malformed. */
    static void readProperties (const juce::File& file, juce::PropertySet& into);

private:
    juce::PropertySet properties;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<AudioFilterStreamingDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovalinStandaloneFilterWindow)
};

} // namespace tovalin
