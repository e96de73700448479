/*
 * Makes an AudioProcessorPlayer both the audio callback and the MIDI input callback of the device
 * manager, so each device block and each message from any enabled MIDI input reaches whatever
 * processor the player holds. The manager also listens to its own change broadcasts, so every
 * device change runs followJackMidi, which opens or drops the JACK MIDI port. Teardown runs in
 * reverse: the listener and JACK port go first, then the processor is detached, and last the
 * callbacks are removed and the device closed.
 */
#include "AudioFilterStreamingDeviceManager.h"

namespace tovalin
{
AudioFilterStreamingDeviceManager::AudioFilterStreamingDeviceManager()
{
    // libjack is silenced before any JACK client can be opened here.
    JackMidiInput::quietenLibrary();
    addAudioCallback (&player);
    // An empty name: the messages of every enabled MIDI input.
    addMidiInputDeviceCallback ({}, &player);
    addChangeListener (this);
}

AudioFilterStreamingDeviceManager::~AudioFilterStreamingDeviceManager()
{
    // Stops listening first, so closing the device cannot reopen a JACK port; the port, whose
    // process callback feeds the player, closes before the player loses its processor.
    removeChangeListener (this);
    jackMidi.reset();
    player.setProcessor (nullptr);
    removeMidiInputDeviceCallback ({}, &player);
    removeAudioCallback (&player);
    closeAudioDevice();
}

void AudioFilterStreamingDeviceManager::setProcessor (juce::AudioProcessor* processor)
{
    player.setProcessor (processor);
}

void AudioFilterStreamingDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // Only ALSA and JACK are offered; a factory that returns null is skipped.
    for (auto* type : {juce::AudioIODeviceType::createAudioIODeviceType_ALSA(),
                       juce::AudioIODeviceType::createAudioIODeviceType_JACK()})
        if (type != nullptr)
            types.add (type);
}

void AudioFilterStreamingDeviceManager::followJackMidi()
{
    const bool onJack = getCurrentAudioDevice() != nullptr && getCurrentAudioDeviceType() == "JACK";
    // A port whose server shut down or disconnected is dropped, then reopened if the device is
    // JACK's; a failed open leaves jackMidi null, and the next change notification tries again.
    if (jackMidi != nullptr && (! onJack || ! jackMidi->isConnected()))
        jackMidi.reset();
    if (onJack && jackMidi == nullptr)
        jackMidi = JackMidiInput::open (jackMidiClientName, player);
}

juce::String AudioFilterStreamingDeviceManager::getSetupToKeep() const
{
    // createStateXml gives null when no setup was chosen or restored; an open device is then
    // described by hand.
    auto state = createStateXml();
    if (state == nullptr && getCurrentAudioDevice() != nullptr)
    {
        // The library's own format, as it writes it for a chosen device.
        const auto setup = getAudioDeviceSetup();
        state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        state->setAttribute ("deviceType", getCurrentAudioDeviceType());
        state->setAttribute ("audioOutputDeviceName", setup.outputDeviceName);
        state->setAttribute ("audioInputDeviceName", setup.inputDeviceName);
        state->setAttribute ("audioDeviceRate", getCurrentAudioDevice()->getCurrentSampleRate());
        state->setAttribute ("audioDeviceBufferSize", getCurrentAudioDevice()->getCurrentBufferSizeSamples());
    }
    // The setup is written as a single line of XML with no header.
    return state != nullptr ? state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                            : juce::String();
}

void AudioFilterStreamingDeviceManager::changeListenerCallback (juce::ChangeBroadcaster*) { followJackMidi(); }

} // namespace tovalin
