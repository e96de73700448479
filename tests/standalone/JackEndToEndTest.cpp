// tovalin-app on a real JACK server (its dummy backend, no sound card): notes sent to
// the program's JACK MIDI port and notes played on its on-screen keyboard come out of
// its JACK audio port at their pitch, recorded by a JACK client of the test's own.
#include "AppProcess.h"

#include "editor/Editor.h"
#include "editor/EditorFactory.h"
#include "processor/TovalinPlugin.h"
#include "tests/TemporaryHome.h"
#include "tools/lab/AudioAnalysis.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cmath>

using namespace tovalin;
using namespace tovalin::test;

namespace
{
constexpr double rate = 44100.0;

/** The test's JACK client: a MIDI output that sends what it is given, and an audio
    input that records into a buffer made beforehand. */
class JackProbe
{
public:
    explicit JackProbe (const std::string& server) : recording ((size_t) (rate * 30))
    {
        jack_status_t status{};
        client = jack_client_open ("tovalin-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   server.c_str());
        if (client == nullptr)
            return;
        midiOut = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        audioIn = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, &JackProbe::process, this);
        jack_activate (client);
    }

    ~JackProbe()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isOpen() const { return client != nullptr && midiOut != nullptr && audioIn != nullptr; }

    bool connect (const char* from, const char* to) { return jack_connect (client, from, to) == 0; }
    bool portExists (const char* name) { return jack_port_by_name (client, name) != nullptr; }

    /** The three bytes go out at the start of the next cycle. */
    void send (juce::uint8 status, juce::uint8 data1, juce::uint8 data2)
    {
        pending.store ((std::uint32_t) status << 16 | (std::uint32_t) data1 << 8 | data2 | (1u << 24));
        waitUntil ([&] { return pending.load() == 0; }, 2000);
    }

    /** Records seconds of the input (from now). */
    std::vector<float> record (double seconds, const std::function<void()>& whileRecording = {})
    {
        written.store (0);
        recordingOn.store (true);
        if (whileRecording)
            whileRecording();
        const auto wanted = std::min (recording.size(), (size_t) (seconds * rate));
        waitUntil ([&] { return written.load() >= wanted; }, (int) (seconds * 1000) + 5000);
        recordingOn.store (false);
        return std::vector<float> (recording.begin(),
                                   recording.begin() + (std::ptrdiff_t) std::min (wanted, written.load()));
    }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& p = *static_cast<JackProbe*> (self);
        void* midi = jack_port_get_buffer (p.midiOut, frames);
        jack_midi_clear_buffer (midi);
        if (const auto message = p.pending.load(); message != 0)
        {
            const jack_midi_data_t bytes[3] = {(jack_midi_data_t) (message >> 16), (jack_midi_data_t) (message >> 8),
                                               (jack_midi_data_t) message};
            jack_midi_event_write (midi, 0, bytes, 3);
            p.pending.store (0);
        }
        if (p.recordingOn.load())
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (p.audioIn, frames));
            const auto at = p.written.load();
            const auto n = std::min ((size_t) frames, p.recording.size() - at);
            std::copy (in, in + n, p.recording.begin() + (std::ptrdiff_t) at);
            p.written.store (at + n);
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t *midiOut = nullptr, *audioIn = nullptr;
    std::vector<float> recording;
    std::atomic<std::uint32_t> pending{0};
    std::atomic<size_t> written{0};
    std::atomic<bool> recordingOn{false};
};

/** The fundamental of the note that starts in x: measured over half a second from 50 ms
    after its onset, searched within a semitone and a half of expected. */
double measuredPitch (const std::vector<float>& x, double expected, float& peak)
{
    peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    size_t onset = 0;
    while (onset < x.size() && std::abs (x[onset]) < peak * 0.1f)
        ++onset;
    const size_t start = onset + (size_t) (0.05 * rate), length = (size_t) (0.5 * rate);
    if (peak <= 0.0f || start + length > x.size())
        return 0.0;
    return lab::peakFrequency (x, start, length, expected * 0.917, expected * 1.09, rate);
}

double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

double frequencyOf (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** Where the on-screen keyboard's key for note lies in the editor: the lower half of a
    white key, which no black key covers. */
juce::Point<int> keyInEditor (int note)
{
    TemporaryHome home;
    useEditor (true);
    TovalinPlugin processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* keyboard = dynamic_cast<Editor&> (*editor).getKeyboard();
    if (keyboard == nullptr)
        return {};
    const auto key = keyboard->getRectangleForKey (note);
    return keyboard->getPosition() + juce::Point<int> ((int) key.getCentreX(), (int) (key.getBottom() - 8.0f));
}
} // namespace

TEST (StandaloneOnJack, NotesFromItsMidiPortAndItsKeyboardSoundAtTheirPitch)
{
    const std::string server = "tovalin-test-" + std::to_string (getpid());
    AppHome home;
    ChildProcess jackd ("/usr/bin/jackd", {"-r", "-n", server, "-d", "dummy", "-r", "44100", "-p", "256"}, {},
                        home.home().getChildFile ("jackd.log"));
    std::unique_ptr<JackProbe> probe;
    ASSERT_TRUE (waitUntil (
        [&]
        {
            probe = std::make_unique<JackProbe> (server);
            return probe->isOpen() || ! jackd.running();
        },
        10000));
    ASSERT_TRUE (probe->isOpen()) << home.home().getChildFile ("jackd.log").loadFileAsString();

    // The saved setup names JACK's "system" device: the program opens it again.
    home.writeSettings ("<Settings><VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;JACK&quot; "
                        "audioOutputDeviceName=&quot;system&quot;/&gt;\"/></Settings>");
    auto app = home.start (server);
    const auto window = waitForWindow (*app);
    ASSERT_TRUE (window.has_value()) << home.log();
    ASSERT_TRUE (waitUntil (
        [&] { return probe->portExists ("Tovalin MIDI:midi_in") && probe->portExists ("Tovalin:out_1"); }, 10000))
        << home.log();
    ASSERT_TRUE (probe->connect ("tovalin-probe:midi_out", "Tovalin MIDI:midi_in"));
    ASSERT_TRUE (probe->connect ("Tovalin:out_1", "tovalin-probe:in"));

    // A note on channel 1 through the MIDI port. The strings are computed when the
    // device starts: the first notes may come before they are ready.
    const int portNote = 57;
    double pitch = 0.0;
    float peak = 0.0f;
    for (int attempt = 0; attempt < 5 && peak < 1e-3f; ++attempt)
    {
        const auto played = probe->record (1.2, [&] { probe->send (0x90, (juce::uint8) portNote, 100); });
        probe->send (0x80, (juce::uint8) portNote, 0);
        pitch = measuredPitch (played, frequencyOf (portNote), peak);
    }
    EXPECT_GT (peak, 1e-3f) << "the note from the JACK MIDI port sounds";
    EXPECT_NEAR (cents (pitch, frequencyOf (portNote)), 0.0, 15.0) << pitch << " Hz";
    probe->record (1.0); // it dies away

    // A key of the on-screen keyboard, pressed with the mouse, once a click on the
    // background between the preset and chord boxes has put away the first-use greeting.
    x::pointerButton (window->x + 415, window->y + 30, true);
    x::pointerButton (window->x + 415, window->y + 30, false);
    juce::Thread::sleep (300);
    const int keyNote = 64;
    const auto key = keyInEditor (keyNote) + juce::Point<int> (window->x, window->y);
    const auto played = probe->record (1.2,
                                       [&]
                                       {
                                           x::pointerButton (key.x, key.y, true);
                                           juce::Thread::sleep (600);
                                           x::pointerButton (key.x, key.y, false);
                                       });
    pitch = measuredPitch (played, frequencyOf (keyNote), peak);
    EXPECT_GT (peak, 1e-3f) << "the key pressed on the keyboard sounds";
    EXPECT_NEAR (cents (pitch, frequencyOf (keyNote)), 0.0, 15.0) << pitch << " Hz";

    // The clients go first, then the server, which must end cleanly.
    EXPECT_EQ (app->terminate(), std::optional<int> (0)) << home.log();
    const auto saved = readProperties (home.settingsFile());
    const auto setup = juce::parseXML (property (saved, "audioSetup"));
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "system");
    probe.reset();
    EXPECT_EQ (jackd.terminate(), std::optional<int> (0)) << home.home().getChildFile ("jackd.log").loadFileAsString();
}
