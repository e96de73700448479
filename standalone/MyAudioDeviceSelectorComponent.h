#pragma once

#include "MyAudioDeviceSettingsPanel.h"

#include <memory>

namespace tovalin
{
/** The content of the settings' "Audio" tab: the driver type (when there is more than
    one), the settings of the chosen type, and the MIDI inputs that play the
    instrument. It works directly on the device manager, whose state the window keeps
    between runs. There is no input side: the instrument takes no audio in. Message
    thread. */
class MyAudioDeviceSelectorComponent : public juce::Component,
                                       private juce::ComboBox::Listener,
                                       private juce::ChangeListener
{
public:
    /** The MIDI inputs, read once when the list is made; a row's tick enables the input. */
    class MyMidiInputSelectorComponentListBox : public TickListBox
    {
    public:
        explicit MyMidiInputSelectorComponentListBox (juce::AudioDeviceManager&);
        bool isRowOn (int row) const override;
        void flipRow (int row) override;

    private:
        juce::StringArray readRowNames() const override;
        juce::AudioDeviceManager& manager;
        const juce::Array<juce::MidiDeviceInfo> inputs;
    };

    explicit MyAudioDeviceSelectorComponent (juce::AudioDeviceManager&);
    ~MyAudioDeviceSelectorComponent() override;

    void resized() override;

    // What the tests look at.
    juce::ComboBox* getTypeBox() const noexcept { return typeBox.get(); }
    MyAudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return settingsPanel.get(); }
    MyMidiInputSelectorComponentListBox& getMidiInputList() noexcept { return midiInputList; }
    /** Names the program's own JACK MIDI port while there is one. */
    juce::Label& getJackMidiNote() noexcept { return jackMidiNote; }

    /** What the panel offers: outputs only, one stereo pair at most. */
    static DeviceChannelConfiguration channelConfiguration() { return {}; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& manager;
    std::unique_ptr<juce::ComboBox> typeBox;
    std::unique_ptr<juce::Label> typeLabel;
    std::unique_ptr<MyAudioDeviceSettingsPanel> settingsPanel;
    juce::String settingsPanelType;
    MyMidiInputSelectorComponentListBox midiInputList;
    juce::Label midiInputLabel, jackMidiNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyAudioDeviceSelectorComponent)
};

} // namespace tovalin
