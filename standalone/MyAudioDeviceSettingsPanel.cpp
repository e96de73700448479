/*
 * Shows and applies the settings of one driver type: the output device combo, a tick list of
 * output channels or pairs, sample-rate and buffer-size combos, and a button for the device's
 * control panel. refreshControls rebuilds the controls from the manager's state; it runs at
 * construction and on every change broadcast. It creates controls on first need, removes the ones
 * that need an open device when none is open, and finally sizes the panel to its lowest visible
 * child. The combo and button handlers write straight to the manager and leave the redisplay to
 * the broadcast that follows. The channel list rereads the device and setup on every query and
 * writes back a whole new output-channel mask.
 */
#include "MyAudioDeviceSettingsPanel.h"

#include "AudioFilterStreamingDeviceManager.h"

namespace tovalin
{
namespace
{
    // "<< none >>" has its own id, apart from device ids (index + 1) and from 0, which means no
    // selection.
    constexpr int noneId = -1;
    constexpr float labelFontHeight = 13.0f;

    /** Our own JACK MIDI port's client shows up among JACK's clients: it is no audio device. */
    bool isOfferedDevice (const juce::String& name)
    {
        // A prefix test, because JACK may add a suffix to the client's name when the name is
        // taken.
        return ! name.startsWith (AudioFilterStreamingDeviceManager::jackMidiClientName);
    }

    juce::String noDeviceText (const juce::String& typeName)
    {
        // Only the JACK type gets the server message; every other type gets the sound-card text.
        if (typeName == "JACK")
            return "No JACK server is running. Start one (with QjackCtl, for example), then open this tab again.";
        return "No sound card was found. Connect one, or choose another audio device type, then open this tab "
               "again.";
    }
} // namespace

// ---------------------------------------------------------------------------------------
MyAudioDeviceSettingsPanel::MyChannelSelectorListBox::MyChannelSelectorListBox (juce::AudioDeviceManager& m,
                                                                                const DeviceChannelConfiguration& c)
    : TickListBox ("(no audio output channels found)"), manager (m), configuration (c)
{
}

// The loop finds the longest case-insensitive common start, and the next loop cuts it back to its
// last blank. For "Out 1" and "Out 2" the shared part is "Out ", giving "Out 1 + 2". For "Out 11"
// and "Out 12" the shared part "Out 1" is cut back to "Out ", giving "Out 11 + 12". Names with no
// blank, such as "L" and "R", share nothing and give "L + R".
juce::String MyAudioDeviceSettingsPanel::MyChannelSelectorListBox::pairName (const juce::String& first,
                                                                             const juce::String& second)
{
    juce::String shared;
    for (int j = 1; j <= juce::jmin (first.length(), second.length()); ++j)
        if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
            shared = first.substring (0, j);
        else
            break;
    // Cut at a blank, or "Out 11" and "Out 12" would become "Out 11 + 2".
    while (shared.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (shared.getLastCharacter()))
        shared = shared.dropLastCharacters (1);
    return first.trim() + " + " + second.substring (shared.length()).trim();
}

juce::StringArray MyAudioDeviceSettingsPanel::MyChannelSelectorListBox::readRowNames() const
{
    juce::StringArray names;
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return names;
    const auto channels = device->getOutputChannelNames();
    // Without pairs, each channel name is a row of its own.
    if (! configuration.useStereoPairs)
        return channels;
    // Channels 0 and 1 form row 0, channels 2 and 3 form row 1, and so on. An odd last channel is
    // paired with an empty name.
    for (int i = 0; i < channels.size(); i += 2)
        names.add (pairName (channels[i], i + 1 < channels.size() ? channels[i + 1] : juce::String()));
    return names;
}

bool MyAudioDeviceSettingsPanel::MyChannelSelectorListBox::isRowOn (int row) const
{
    const auto channels = manager.getAudioDeviceSetup().outputChannels;
    // In pair mode, row r covers channel bits 2r and 2r+1, and the row is on when either of them
    // is on.
    return configuration.useStereoPairs ? (channels[row * 2] || channels[row * 2 + 1]) : channels[row];
}

void MyAudioDeviceSettingsPanel::MyChannelSelectorListBox::flipRow (int row)
{
    // Rows are checked against the row names, which already reflect pair mode.
    if (! juce::isPositiveAndBelow (row, getRowNames().size()))
        return;
    auto setup = manager.getAudioDeviceSetup();
    const int scale = configuration.useStereoPairs ? 2 : 1;
    juce::BigInteger pairs;
    // Collapses the first 256 channel bits into one bit per row; with pairs, channels 2 and 3
    // being on sets row bit 1.
    for (int i = 0; i < 256; i += scale)
        pairs.setBit (i / scale, setup.outputChannels[i] || (scale == 2 && setup.outputChannels[i + 1]));

    // The instrument needs somewhere to play: the last pair on stays on.
    const int minimum = juce::jmax (1, configuration.minimumOutputChannels / scale);
    const int maximum = juce::jmax (1, configuration.maximumOutputChannels / scale);
    const int active = pairs.countNumberOfSetBits();
    if (pairs[row])
    {
        // Turning a row off is refused at the minimum, so the last row that is on stays on.
        if (active <= minimum)
            return;
        pairs.clearBit (row);
    }
    else
    {
        // At the maximum, one row is dropped to make room: the lowest row that is on when the new
        // row lies above it, otherwise the highest. With rows 1 and 3 on and a maximum of 2,
        // ticking row 2 drops row 1, and ticking row 0 drops row 3.
        if (active >= maximum)
        {
            const int lowest = pairs.findNextSetBit (0);
            pairs.clearBit (row > lowest ? lowest : pairs.getHighestBit());
        }
        pairs.setBit (row);
    }
    // Each row bit is widened back into its channel bits: row 1 in pair mode sets channels 2 and
    // 3.
    setup.outputChannels.clear();
    for (int i = 0; i < 256; ++i)
        setup.outputChannels.setBit (i, pairs[i / scale]);
    // With the default flag left on, the manager would pick its own channels and ignore the mask.
    setup.useDefaultOutputChannels = false;
    // The repaint happens even after an error, since isRowOn rereads whatever the manager kept.
    const auto error = manager.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        reportDeviceError (error);
    repaint();
}

// ---------------------------------------------------------------------------------------
MyAudioDeviceSettingsPanel::MyAudioDeviceSettingsPanel (juce::AudioIODeviceType& t, const DeviceChannelConfiguration& c,
                                                        juce::AudioDeviceManager& m)
    : type (t), configuration (c), manager (m)
{
    // The type has to scan before getDeviceNames reports anything.
    type.scanForDevices();
    noDeviceNote.setFont (juce::Font (labelFontHeight));
    noDeviceNote.setJustificationType (juce::Justification::topLeft);
    noDeviceNote.setColour (juce::Label::textColourId, juce::Colours::black);
    addChildComponent (noDeviceNote);
    manager.addChangeListener (this);
    refreshControls();
}

MyAudioDeviceSettingsPanel::~MyAudioDeviceSettingsPanel() { manager.removeChangeListener (this); }

juce::String MyAudioDeviceSettingsPanel::bufferSizeText (int samples, double rate)
{
    // 256 samples at 48000 Hz give "256 samples (5.3 ms)"; 512 at 44100 give 11.6 ms.
    const double perSecond = rate > 0.0 ? rate : 48000.0;
    return juce::String (samples) + " samples (" + juce::String ((double) samples * 1000.0 / perSecond, 1) + " ms)";
}

void MyAudioDeviceSettingsPanel::reportDeviceError (const juce::String& error)
{
    // The box is asynchronous, so the calling handler returns without waiting for the user.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "Error when trying to open audio device!", error);
}

// The label sits left of its owner and is a child of this panel. The caller's member holds it, so
// resetting that member removes the label.
std::unique_ptr<juce::Label> MyAudioDeviceSettingsPanel::makeLabel (const juce::String& text, juce::Component& owner)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (juce::Font (labelFontHeight));
    label->setJustificationType (juce::Justification::centredRight);
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    label->attachToComponent (&owner, true);
    addAndMakeVisible (*label);
    return label;
}

void MyAudioDeviceSettingsPanel::fillOutputDevices()
{
    outputDeviceBox->clear (juce::dontSendNotification);
    // Ids stay as the index in the type's full list plus one, even where the JACK MIDI client is
    // skipped. This keeps them matching getIndexOfDevice + 1 in selectCurrentDevice.
    const auto names = type.getDeviceNames (false);
    for (int i = 0; i < names.size(); ++i)
        if (isOfferedDevice (names[i]))
            outputDeviceBox->addItem (names[i], i + 1);
    outputDeviceBox->addItem ("<< none >>", noneId);
    // "<< none >>" is selected first; selectCurrentDevice replaces it when a device of this type
    // is open.
    outputDeviceBox->setSelectedId (noneId, juce::dontSendNotification);

    noDeviceNote.setText (noDeviceText (type.getTypeName()), juce::dontSendNotification);
    // When "<< none >>" is the only item, the type found no device and the note is shown.
    noDeviceNote.setVisible (outputDeviceBox->getNumItems() == 1);
}

void MyAudioDeviceSettingsPanel::selectCurrentDevice()
{
    auto* device = manager.getCurrentAudioDevice();
    // A device of another type, or no device at all, gives -1, and id 0 then leaves the combo
    // showing nothing.
    const int index = device != nullptr ? type.getIndexOfDevice (device, false) : -1;
    if (index >= 0)
        outputDeviceBox->setSelectedId (index + 1, juce::dontSendNotification);
    else
        outputDeviceBox->setSelectedId (0, juce::dontSendNotification);
}

void MyAudioDeviceSettingsPanel::updateControlPanelButton()
{
    // The button is rebuilt each time, because the open device, and with it hasControlPanel, may
    // have changed.
    controlPanelButton.reset();
    auto* device = manager.getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        controlPanelButton = std::make_unique<juce::TextButton> ("Show this device's control panel",
                                                                 "Opens the device's own control panel");
        controlPanelButton->addListener (this);
        addAndMakeVisible (*controlPanelButton);
    }
}

void MyAudioDeviceSettingsPanel::refreshControls()
{
    if (outputDeviceBox == nullptr)
    {
        outputDeviceBox = std::make_unique<juce::ComboBox>();
        outputDeviceBox->addListener (this);
        addAndMakeVisible (*outputDeviceBox);
        // The device combo is made once; its label reads "Output:" only for types with separate
        // inputs and outputs.
        outputDeviceLabel = makeLabel (type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:", *outputDeviceBox);
    }
    // Filling resets the selection, so it must come before selectCurrentDevice.
    fillOutputDevices();
    updateControlPanelButton();
    selectCurrentDevice();

    if (auto* device = manager.getCurrentAudioDevice())
    {
        // The channel list appears only when there are more output channels than the minimum,
        // since otherwise there is nothing to choose.
        if (device->getOutputChannelNames().size() > configuration.minimumOutputChannels)
        {
            if (channelList == nullptr)
            {
                channelList = std::make_unique<MyChannelSelectorListBox> (manager, configuration);
                addAndMakeVisible (*channelList);
                channelLabel = makeLabel ("Output\nchannels:", *channelList);
            }
            channelList->refresh();
        }
        else
        {
            channelLabel.reset();
            channelList.reset();
        }

        if (sampleRateBox == nullptr)
        {
            sampleRateBox = std::make_unique<juce::ComboBox>();
            sampleRateBox->addListener (this);
            addAndMakeVisible (*sampleRateBox);
            sampleRateLabel = makeLabel ("Sample rate:", *sampleRateBox);
        }
        else
            sampleRateBox->clear (juce::dontSendNotification);
        for (const auto rate : device->getAvailableSampleRates())
        {
            const int rounded = juce::roundToInt (rate);
            // Ids are the rates rounded to whole Hz (44100.0 becomes 44100), and comboBoxChanged
            // reads the id back as the rate.
            sampleRateBox->addItem (juce::String (rounded) + " Hz", rounded);
        }
        sampleRateBox->setSelectedId (juce::roundToInt (device->getCurrentSampleRate()), juce::dontSendNotification);

        if (bufferSizeBox == nullptr)
        {
            bufferSizeBox = std::make_unique<juce::ComboBox>();
            bufferSizeBox->addListener (this);
            addAndMakeVisible (*bufferSizeBox);
            bufferSizeLabel = makeLabel ("Audio buffer size:", *bufferSizeBox);
        }
        else
            bufferSizeBox->clear (juce::dontSendNotification);
        const double rate = device->getCurrentSampleRate();
        for (const auto size : device->getAvailableBufferSizes())
            bufferSizeBox->addItem (bufferSizeText (size, rate), size);
        bufferSizeBox->setSelectedId (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    }
    else
    {
        // With no device open, every control that needs one is removed, and the device combo shows
        // nothing selected.
        channelLabel.reset();
        channelList.reset();
        sampleRateLabel.reset();
        sampleRateBox.reset();
        bufferSizeLabel.reset();
        bufferSizeBox.reset();
        outputDeviceBox->setSelectedId (0, juce::dontSendNotification);
    }

    // The children are laid out first, so their bottoms give the panel's new height, plus 4
    // pixels.
    resized();
    int bottom = 0;
    for (auto* child : getChildren())
        if (child->isVisible())
            bottom = juce::jmax (bottom, child->getBottom());
    setSize (getWidth(), bottom + 4);
}

void MyAudioDeviceSettingsPanel::resized()
{
    // Room for the longest label, "Audio buffer size:", unsqueezed.
    const int lx = juce::jmax (juce::roundToInt (getWidth() * 0.3), 112);
    const int w = getWidth() - lx - 12;
    if (outputDeviceBox != nullptr)
        outputDeviceBox->setBounds (lx, 0, w, 18);
    int y = 30;
    // The note pushes the controls below it down by its 64 pixels.
    if (noDeviceNote.isVisible())
    {
        noDeviceNote.setBounds (lx - 4, y, w + 4, 64);
        y += 64;
    }
    if (channelList != nullptr)
    {
        const int h = channelList->getBestHeight (100);
        channelList->setBounds (lx, y, w, h);
        y += h + 12;
    }
    // The sample-rate, buffer-size and button rows sit 24, 54 and 84 pixels below the channel
    // list, leaving room for their labels and for each other.
    if (sampleRateBox != nullptr)
        sampleRateBox->setBounds (lx, y + 24, w, 18);
    if (bufferSizeBox != nullptr)
        bufferSizeBox->setBounds (lx, y + 54, w, 18);
    if (controlPanelButton != nullptr)
    {
        controlPanelButton->changeWidthToFitText (18);
        controlPanelButton->setTopLeftPosition (lx, y + 84);
    }
}

void MyAudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    auto setup = manager.getAudioDeviceSetup();
    juce::String error;
    if (box == outputDeviceBox.get())
    {
        // An id above 0 is a real device; "<< none >>" (-1) or no selection (0) gives an empty
        // name, which closes the output.
        setup.outputDeviceName = box->getSelectedId() > 0 ? box->getText() : juce::String();
        // With "<< none >>" the input goes too: the panel has no input side, and an
        // input alone would keep a device open that plays nothing.
        if (! type.hasSeparateInputsAndOutputs() || setup.outputDeviceName.isEmpty())
            setup.inputDeviceName = setup.outputDeviceName;
        // A newly chosen device starts with the manager's default channels, not with the old
        // device's mask.
        setup.useDefaultOutputChannels = true;
        error = manager.setAudioDeviceSetup (setup, true);
        // The combo is reset to what the manager actually opened, which after a failure may not be
        // the choice just made.
        selectCurrentDevice();
        updateControlPanelButton();
        resized();
    }
    else if (box == sampleRateBox.get() && box->getSelectedId() > 0)
    {
        // The id is the rate in whole Hz.
        setup.sampleRate = box->getSelectedId();
        error = manager.setAudioDeviceSetup (setup, true);
    }
    else if (box == bufferSizeBox.get() && box->getSelectedId() > 0)
    {
        setup.bufferSize = box->getSelectedId();
        error = manager.setAudioDeviceSetup (setup, true);
    }
    if (error.isNotEmpty())
        reportDeviceError (error);
}

void MyAudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*) { refreshControls(); }

void MyAudioDeviceSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button != controlPanelButton.get())
        return;
    // When showControlPanel returns true, the device is closed and reopened so that settings
    // changed in that panel take effect.
    if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && device->showControlPanel())
    {
        manager.closeAudioDevice();
        manager.restartLastAudioDevice();
    }
    // Brings the program's window back to the front after the device's own panel.
    if (auto* top = getTopLevelComponent())
        top->toFront (true);
}

} // namespace tovalin
