#pragma once

#include "DeviceLists.h"

#include <memory>

namespace tovalin
{
/** The settings of one driver type in the "Audio" tab: the output device (or
    "<< none >>"), its output channel pairs, sample rate and buffer size, and the
    device's own control panel where it has one. Every choice is applied to the device
    manager at once; an error in opening the device is shown in a warning box. The
    controls follow the manager's change broadcasts. Message thread. */
class MyAudioDeviceSettingsPanel : public juce::Component,
                                   private juce::ComboBox::Listener,
                                   private juce::ChangeListener,
                                   private juce::Button::Listener
{
public:
    /** The output channel pairs of the current device; at most one pair is on, and the
        last one on stays on. */
    class MyChannelSelectorListBox : public TickListBox
    {
    public:
        MyChannelSelectorListBox (juce::AudioDeviceManager&, const DeviceChannelConfiguration&);
        bool isRowOn (int row) const override;
        void flipRow (int row) override;

        /** "Out 1" and "Out 2" give "Out 1 + 2": the second name without the first's
            beginning, cut at a blank. */
        static juce::String pairName (const juce::String& first, const juce::String& second);

    private:
        juce::StringArray readRowNames() const override;
        juce::AudioDeviceManager& manager;
        const DeviceChannelConfiguration configuration;
    };

    MyAudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const DeviceChannelConfiguration&,
                                juce::AudioDeviceManager&);
    ~MyAudioDeviceSettingsPanel() override;

    /** Brings every control up to date with the manager, then sets the panel's height. */
    void refreshControls();
    void resized() override;

    // What the tests look at; each may be absent.
    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceBox.get(); }
    MyChannelSelectorListBox* getChannelList() const noexcept { return channelList.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeBox.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return controlPanelButton.get(); }
    /** The note shown when the driver type finds no output device at all. */
    juce::Label& getNoDeviceNote() noexcept { return noDeviceNote; }

    /** The text of a buffer-size item: "256 samples (5.3 ms)"; a rate of 0 counts as 48000. */
    static juce::String bufferSizeText (int samples, double rate);
    /** Shows a device error in the warning box. */
    static void reportDeviceError (const juce::String& error);

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void fillOutputDevices();
    void selectCurrentDevice();
    void updateControlPanelButton();
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Component& owner);

    juce::AudioIODeviceType& type;
    const DeviceChannelConfiguration configuration;
    juce::AudioDeviceManager& manager;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, channelLabel, sampleRateLabel, bufferSizeLabel;
    std::unique_ptr<MyChannelSelectorListBox> channelList;
    std::unique_ptr<juce::TextButton> controlPanelButton;
    juce::Label noDeviceNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyAudioDeviceSettingsPanel)
};

} // namespace tovalin
