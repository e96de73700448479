/*
 * Opens a JACK client of its own with one MIDI input port and, from JACK's process callback,
 * forwards each readable event except system exclusive to a juce::MidiInputCallback. open
 * registers the port and creates the object, then sets the process and shutdown callbacks with
 * that object as their user data before activating the client. shutDown only sets serverGone, and
 * the destructor reads it to skip deactivating a server that has gone before it closes the client.
 */
#include "JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace tovalin
{
struct JackMidiInput::Client
{
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

std::unique_ptr<JackMidiInput> JackMidiInput::open (const juce::String& clientName, juce::MidiInputCallback& target)
{
    // Without a server, libjack prints its attempts on stderr; they mean only that.
    jack_status_t status{};
    // JackNoStartServer makes the open fail rather than start a server; the caller then gets no
    // input.
    auto* jackClient = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (jackClient == nullptr)
        return {};
    auto client = std::make_unique<Client>();
    client->client = jackClient;
    client->port = jack_port_register (jackClient, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (client->port == nullptr)
    {
        // A port that fails to register closes the client before nothing is returned.
        jack_client_close (jackClient);
        return {};
    }
    std::unique_ptr<JackMidiInput> input (new JackMidiInput (std::move (client), target));
    // The callbacks receive the heap object's address, which stays valid for as long as the
    // unique_ptr owns it.
    jack_set_process_callback (jackClient, &JackMidiInput::process, input.get());
    jack_on_shutdown (jackClient, &JackMidiInput::shutDown, input.get());
    // On a failed activation, input is destroyed here; its destructor deactivates and closes the
    // client.
    if (jack_activate (jackClient) != 0)
        return {};
    return input;
}

void JackMidiInput::quietenLibrary()
{
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});
}

JackMidiInput::JackMidiInput (std::unique_ptr<Client> c, juce::MidiInputCallback& t)
    : client (std::move (c)), target (t)
{
}

JackMidiInput::~JackMidiInput()
{
    // Once the server has shut down, only the close is done.
    if (! serverGone.load())
        jack_deactivate (client->client);
    jack_client_close (client->client);
}

juce::String JackMidiInput::getClientName() const
{
    return juce::String::fromUTF8 (jack_get_client_name (client->client));
}

juce::String JackMidiInput::getPortName() const { return juce::String::fromUTF8 (jack_port_name (client->port)); }

int JackMidiInput::process (unsigned int frames, void* userData)
{
    auto& self = *static_cast<JackMidiInput*> (userData);
    void* buffer = jack_port_get_buffer (self.client->port, frames);
    const auto count = jack_midi_get_event_count (buffer);
    if (count == 0)
        return 0;
    // Every event of one cycle gets the same timestamp, in seconds; the events' frame offsets
    // within the cycle are not used.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;
        // An event that cannot be read, or has no bytes, is skipped.
        if (jack_midi_event_get (&event, buffer, i) != 0 || event.size == 0)
            continue;
        // Short messages live inside juce::MidiMessage: no allocation here. System
        // exclusive messages are not for an instrument of six strings.
        if (event.buffer[0] == 0xf0)
            continue;
        self.target.handleIncomingMidiMessage (nullptr, juce::MidiMessage (event.buffer, (int) event.size, now));
    }
    return 0;
}

// Runs on a JACK thread, so it only sets the atomic flag.
void JackMidiInput::shutDown (void* userData) { static_cast<JackMidiInput*> (userData)->serverGone.store (true); }

} // namespace tovalin
