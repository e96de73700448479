/*
 * Shows the heading "Audio devices" and, when a device manager exists, the device selector in the
 * area below the top 40 pixels; without a manager only the heading is drawn.
 */
#include "SettingsAudioPanel.h"

#include "editor/settings/PanelStyle.h"

namespace tovalin
{
SettingsAudioPanel::SettingsAudioPanel (juce::AudioDeviceManager* manager)
{
    if (manager != nullptr)
    {
        selector = std::make_unique<MyAudioDeviceSelectorComponent> (*manager);
        addAndMakeVisible (*selector);
    }
}

void SettingsAudioPanel::paint (juce::Graphics& g) { panelStyle::paintHeading (g, "Audio devices"); }

void SettingsAudioPanel::resized()
{
    // The 40 pixels left at the top are for the painted heading.
    if (selector != nullptr)
        selector->setBounds (getLocalBounds().withTrimmedTop (40));
}

} // namespace tovalin
