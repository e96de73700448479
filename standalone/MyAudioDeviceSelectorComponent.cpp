/*
 * Builds the "Audio" tab's content on top of a device manager: a driver-type combo (only when
 * there are several types), a settings panel for the current type, a tick list of MIDI inputs, and
 * a note that names the program's own JACK MIDI port. All refreshing goes through
 * changeListenerCallback. The constructor calls it once, the manager's change broadcasts call it,
 * and comboBoxChanged calls it after switching the type. It rebuilds the settings panel only when
 * the current type name differs from the one the panel was built for. It then rereads the MIDI
 * list and the JACK note and lays everything out again.
 */
#include "MyAudioDeviceSelectorComponent.h"

#include "AudioFilterStreamingDeviceManager.h"

#include "editor/look/HouseLooks.h"

namespace tovalin
{
// The device list is taken once, here; inputs plugged in later appear only when a new list box is
// made.
MyAudioDeviceSelectorComponent::MyMidiInputSelectorComponentListBox::MyMidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& m)
    : TickListBox ("(no midi inputs available)"), manager (m), inputs (juce::MidiInput::getAvailableDevices())
{
}

// Names are added in the order of inputs, so row n always means inputs[n] in isRowOn and flipRow.
juce::StringArray MyAudioDeviceSelectorComponent::MyMidiInputSelectorComponentListBox::readRowNames() const
{
    juce::StringArray names;
    for (const auto& input : inputs)
        names.add (input.name);
    return names;
}

// A row outside the list reads as off instead of indexing past the array.
bool MyAudioDeviceSelectorComponent::MyMidiInputSelectorComponentListBox::isRowOn (int row) const
{
    return juce::isPositiveAndBelow (row, inputs.size()) && manager.isMidiInputDeviceEnabled (inputs[row].identifier);
}

void MyAudioDeviceSelectorComponent::MyMidiInputSelectorComponentListBox::flipRow (int row)
{
    if (! juce::isPositiveAndBelow (row, inputs.size()))
        return;
    // The new state is the opposite of what the manager reports, so the manager alone records the
    // tick; the repaint shows it.
    manager.setMidiInputDeviceEnabled (inputs[row].identifier, ! isRowOn (row));
    repaint();
}

// ---------------------------------------------------------------------------------------
MyAudioDeviceSelectorComponent::MyAudioDeviceSelectorComponent (juce::AudioDeviceManager& m)
    : manager (m), midiInputList (m)
{
    // The look and feel is set before any child is made and is cleared again in the destructor.
    setLookAndFeel (&StandaloneAudioLookAndFeel::getInstance());

    const auto& types = manager.getAvailableDeviceTypes();
    // Where no type has a device the manager has chosen none: the first type's settings
    // are shown then, and say that it found nothing.
    if (manager.getCurrentAudioDeviceType().isEmpty() && ! types.isEmpty())
        manager.setCurrentAudioDeviceType (types[0]->getTypeName(), false);
    // Item ids are the type index plus one, because a ComboBox id of 0 means "nothing selected";
    // the third type gets id 3, and both handlers subtract 1 to index the types again.
    if (types.size() > 1)
    {
        typeBox = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            typeBox->addItem (types[i]->getTypeName(), i + 1);
        typeBox->addListener (this);
        addAndMakeVisible (*typeBox);
        typeLabel = std::make_unique<juce::Label> (juce::String(), "Audio device:");
        typeLabel->setFont (juce::Font (13.0f));
        typeLabel->setJustificationType (juce::Justification::centredRight);
        typeLabel->setColour (juce::Label::textColourId, juce::Colours::black);
        typeLabel->attachToComponent (typeBox.get(), true);
        addAndMakeVisible (*typeLabel);
    }

    addAndMakeVisible (midiInputList);
    midiInputLabel.setText ("Active midi\ninputs:", juce::dontSendNotification);
    midiInputLabel.setFont (juce::Font (13.0f));
    midiInputLabel.setJustificationType (juce::Justification::topRight);
    midiInputLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    midiInputLabel.attachToComponent (&midiInputList, true);
    addAndMakeVisible (midiInputLabel);
    jackMidiNote.setFont (juce::Font (13.0f));
    jackMidiNote.setJustificationType (juce::Justification::topLeft);
    jackMidiNote.setColour (juce::Label::textColourId, juce::Colours::black);
    addChildComponent (jackMidiNote);

    // The direct call with nullptr builds the first settings panel and the JACK note at once; the
    // callback never looks at its argument.
    manager.addChangeListener (this);
    changeListenerCallback (nullptr);
}

MyAudioDeviceSelectorComponent::~MyAudioDeviceSelectorComponent()
{
    manager.removeChangeListener (this);
    // The panel goes before the look and feel is cleared, with the change listener already
    // removed.
    settingsPanel.reset();
    setLookAndFeel (nullptr);
}

void MyAudioDeviceSelectorComponent::resized()
{
    // The left column starts at 15% of the width and the settings panel at 50%. At 800 pixels, lx
    // = 120 and rx = 400, so the MIDI list is 274 wide and the type box 256.
    const int lx = juce::roundToInt (getWidth() * 0.15), rx = juce::roundToInt (getWidth() * 0.5);
    int y = 6;
    if (typeBox != nullptr)
    {
        typeBox->setBounds (lx, 6, rx - lx - 24, 18);
        y = 42;
    }
    // The list gets the smaller of the room left (less 24) and 144 pixels as the most it may use.
    midiInputList.setBounds (lx, y, rx - lx - 6, midiInputList.getBestHeight (juce::jmin (getHeight() - y - 24, 144)));
    jackMidiNote.setBounds (lx - 4, midiInputList.getBottom() + 6, rx - lx + 2, 36);
    // The panel takes the right half and keeps the height it set itself.
    if (settingsPanel != nullptr)
        settingsPanel->setBounds (rx, 6, rx, settingsPanel->getHeight());
}

void MyAudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto current = manager.getCurrentAudioDeviceType();
    const auto& types = manager.getAvailableDeviceTypes();
    if (typeBox != nullptr)
        typeBox->setText (current, juce::dontSendNotification);

    // For the same type the old panel stays, because it follows the manager's broadcasts itself.
    if (settingsPanel == nullptr || current != settingsPanelType)
    {
        settingsPanelType = current;
        settingsPanel.reset();
        // Without a combo there is at most one type, so index 0 is used. A combo with no selection
        // gives -1, and the range-checked types[] then returns null and no panel is made.
        const int index = typeBox != nullptr ? typeBox->getSelectedId() - 1 : 0;
        if (auto* type = types[index])
        {
            settingsPanel = std::make_unique<MyAudioDeviceSettingsPanel> (*type, channelConfiguration(), manager);
            // Its height is its own; the width is half the selector's.
            settingsPanel->setSize (juce::roundToInt (getWidth() * 0.5), settingsPanel->getHeight());
            addAndMakeVisible (*settingsPanel);
        }
    }
    midiInputList.refresh();
    // JACK's MIDI is not among the inputs above: the program has a port of its own there.
    const auto* streaming = dynamic_cast<AudioFilterStreamingDeviceManager*> (&manager);
    const auto* jackMidi = streaming != nullptr ? streaming->getJackMidiInput() : nullptr;
    jackMidiNote.setText (jackMidi != nullptr ? "JACK MIDI: connect to " + jackMidi->getPortName() : juce::String(),
                          juce::dontSendNotification);
    jackMidiNote.setVisible (jackMidi != nullptr);
    // The list's height and the note's visibility may have changed, so the layout is redone.
    resized();
}

void MyAudioDeviceSelectorComponent::comboBoxChanged (juce::ComboBox*)
{
    // An id that maps outside the types gives null, and nothing changes.
    if (auto* type = manager.getAvailableDeviceTypes()[typeBox->getSelectedId() - 1])
    {
        // The old type's panel is dropped before the manager switches, so it cannot react to the
        // switch. The direct call then builds the new panel without waiting for the broadcast.
        settingsPanel.reset();
        manager.setCurrentAudioDeviceType (type->getTypeName(), true);
        changeListenerCallback (nullptr);
    }
}

} // namespace tovalin
