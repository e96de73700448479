#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace tovalin
{
/** A JACK client of our own with one MIDI input port, "midi_in": JUCE's JACK device
    carries audio only. Every message that arrives is handed to the target, on JACK's
    process thread, stamped with the time it was read (the player's collector places
    it in the next audio block). Message thread for opening and closing. */
class JackMidiInput
{
public:
    /** Connects to the running JACK server (never starts one); none when no server
        answers. JACK adds a suffix to the client name when another client has it. */
    static std::unique_ptr<JackMidiInput> open (const juce::String& clientName, juce::MidiInputCallback& target);
    ~JackMidiInput();

    /** libjack reports every failed attempt to reach a server on stderr, and the JACK
        device type tries whenever it looks for devices: without a server that is noise
        on every start. The device panel says when no server runs. */
    static void quietenLibrary();

    /** The name JACK gave the client, and the port's full name ("client:midi_in"). */
    juce::String getClientName() const;
    juce::String getPortName() const;
    /** False once the server has gone away. */
    bool isConnected() const noexcept { return ! serverGone.load(); }

private:
    struct Client;
    JackMidiInput (std::unique_ptr<Client>, juce::MidiInputCallback& target);
    static int process (unsigned int frames, void* self);
    static void shutDown (void* self);

    std::unique_ptr<Client> client;
    juce::MidiInputCallback& target;
    std::atomic<bool> serverGone{false};

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};

} // namespace tovalin
