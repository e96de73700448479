#pragma once

#include "JackMidiInput.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace tovalin
{
/** The standalone program's audio device manager: ALSA and JACK devices, the enabled
    MIDI inputs, and an audio processor player that streams them into the processor.
    While a JACK device is open it also keeps a JACK MIDI input port of its own
    ("Tovalin MIDI:midi_in"), since JUCE's JACK device carries no MIDI. Message thread. */
class AudioFilterStreamingDeviceManager : public juce::AudioDeviceManager, private juce::ChangeListener
{
public:
    /** The JACK client that holds our MIDI input port. */
    static constexpr const char* jackMidiClientName = "Tovalin MIDI";

    AudioFilterStreamingDeviceManager();
    ~AudioFilterStreamingDeviceManager() override;

    /** Hands the processor (or none) to the player, which prepares it for the device's
        rate and block size and calls it for every device callback. */
    void setProcessor (juce::AudioProcessor* processor);
    juce::AudioProcessorPlayer& getPlayer() noexcept { return player; }

    /** Opens the JACK MIDI port when the open device is JACK's and closes it otherwise.
        The window calls it once the saved setup is open and before it is shown (a
        client opened after the window appears sometimes never gets its callback);
        afterwards every change of device calls it. */
    void followJackMidi();
    /** The setup to keep for the next run: the one last chosen or restored, else a
        description of the device the manager opened by itself; empty text when there
        is neither (the next run then looks for a default device again). */
    juce::String getSetupToKeep() const;

    /** The JACK MIDI input while one is open. */
    const JackMidiInput* getJackMidiInput() const noexcept { return jackMidi.get(); }

protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioProcessorPlayer player;
    std::unique_ptr<JackMidiInput> jackMidi;

    JUCE_DECLARE_NON_COPYABLE (AudioFilterStreamingDeviceManager)
};

} // namespace tovalin
