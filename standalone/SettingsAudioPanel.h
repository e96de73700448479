#pragma once

#include "MyAudioDeviceSelectorComponent.h"

#include <memory>

namespace tovalin
{
/** The page of the settings' "Audio" tab: its heading "Audio devices" and, when the
    program has a device manager, the device selector below it. Message thread. */
class SettingsAudioPanel : public juce::Component
{
public:
    /** Without a manager the page shows only its heading. */
    explicit SettingsAudioPanel (juce::AudioDeviceManager* manager);

    MyAudioDeviceSelectorComponent* getSelector() const noexcept { return selector.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<MyAudioDeviceSelectorComponent> selector;
};

} // namespace tovalin
