// tovalin-snapshot: pictures of the editor as a musician sees it after playing a MIDI
// file, made without a window (and without a display).

#include "editor/Editor.h"
#include "editor/EditorFactory.h"
#include "editor/panels/AboutPanel.h"
#include "editor/panels/WelcomePanel.h"
#include "editor/settings/MyPreferencesPanel.h"
#include "processor/TovalinPlugin.h"
#include "render/MidiFileReader.h"
#include "standalone/AudioFilterStreamingDeviceManager.h"
#include "standalone/SettingsAudioPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <iostream>
#include <iterator>

namespace juce
{
// JUCE's own step of its Linux message loop: delivers one pending message, or returns
// false at once when none is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace tovalin;

const char* const usage =
    "usage: tovalin-snapshot [-o DIR] [--standalone] [--panels] [-p PRESET] [-s NAME=VALUE]... [MIDI file]\n"
    "\n"
    "Plays the MIDI file (if any) through the instrument as a host would, block by block,\n"
    "lets the editor show it, and writes DIR/editor.png (721 x 292; 721 x 362 with the\n"
    "on-screen keyboard of --standalone). Keys still held at the end of the file stay held.\n"
    "  -o DIR          where to write the pictures (default: the current folder)\n"
    "  --standalone    the standalone program's editor, with its keyboard\n"
    "  --panels        also about.png, welcome.png, settings-performances.png,\n"
    "                  settings-effects.png, mappings.png, learn.png,\n"
    "                  learn-question.png and unsupported-rate.png; with --standalone\n"
    "                  also settings-audio.png, the devices of this machine\n"
    "  -p PRESET       start from this preset\n"
    "  -s NAME=VALUE   set a parameter by name or id to 0..1 or one of its texts\n"
    "Needs no display: everything is drawn offscreen.\n";

struct Options
{
    // Relative paths given to -o are resolved against the working directory too, so without -o the
    // pictures land where the program was started.
    juce::File folder = juce::File::getCurrentWorkingDirectory();
    bool standalone = false, panels = false;
    juce::String preset, midiFile;
    // Kept in command-line order and applied in that order after any preset, so a later -s for the
    // same parameter wins over an earlier one.
    std::vector<std::pair<juce::String, juce::String>> sets;
};

/** Delivers the messages that timers and other threads post, for a while. */
void runMessages (int milliseconds)
{
    // With returnIfNoPendingMessages true the dispatch returns false on an empty queue, so the
    // loop sleeps 1 ms instead of spinning; one long message can still run past the end time.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Returns false with error filled for the caller to print alongside the usage; -h and --help print
// the usage and end the program with status 0 without returning.
bool parse (int argc, char** argv, Options& o, juce::String& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        // Consumes the following argument and advances i past it, so a value is never read as an
        // option: "-p -x" takes "-x" as the preset name.
        auto next = [&] (juce::String& value)
        {
            if (i + 1 >= argc)
            {
                error = a + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        juce::String v;
        if (a == "-h" || a == "--help")
        {
            std::cout << usage;
            std::exit (0);
        }
        if (a == "-o")
        {
            if (! next (v))
                return false;
            o.folder = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        }
        else if (a == "--standalone")
            o.standalone = true;
        else if (a == "--panels")
            o.panels = true;
        else if (a == "-p")
        {
            if (! next (o.preset))
                return false;
        }
        else if (a == "-s")
        {
            if (! next (v))
                return false;
            // A missing '=' or a blank name is refused, but an empty value is kept: "-s gain="
            // gives the pair ("gain", "").
            if (! v.containsChar ('=') || v.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            {
                error = "bad -s '" + v + "' (use NAME=VALUE)";
                return false;
            }
            // Only the first '=' splits, and both halves are trimmed, so " a = b=c " becomes name
            // "a" and value "b=c".
            o.sets.emplace_back (v.upToFirstOccurrenceOf ("=", false, false).trim(),
                                 v.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (a.startsWith ("-"))
        {
            error = "unknown option " + a;
            return false;
        }
        else if (o.midiFile.isEmpty())
            o.midiFile = a;
        else
        {
            error = "only one MIDI file, please";
            return false;
        }
    }
    return true;
}

/** A parameter by name or id, and a value as 0..1 or one of its texts. */
bool setParameter (TovalinPlugin& p, const juce::String& name, const juce::String& text, juce::String& error)
{
    const auto& table = p.getParameterTable();
    int id = -1;
    // An all-digit name is taken as an id: "-s 12=0.5" sets parameter 12, checked against
    // ParameterTable::Count below.
    if (name.containsOnly ("0123456789"))
        id = name.getIntValue();
    else if (! table.findId (name, id))
        id = -1;
    if (id < 0 || id >= ParameterTable::Count)
    {
        error = "unknown parameter '" + name + "'";
        return false;
    }
    const auto& param = table.get (id);
    float value;
    // Digits and dots are read as a number; anything else must survive a round trip through
    // valueForText and textFor, matched ignoring case, or it is refused.
    if (text.containsOnly ("0123456789.") && text.isNotEmpty())
        value = text.getFloatValue();
    else if (param.textFor (param.valueForText (text)).equalsIgnoreCase (text))
        value = param.valueForText (text);
    else
    {
        error = "bad value '" + text + "' for parameter '" + param.name + "' (a number 0..1 or one of its texts)";
        return false;
    }
    // Numbers are checked separately because the digit test lets through values such as "2", which
    // is refused here.
    if (value < 0.0f || value > 1.0f)
    {
        error = "value " + text + " for '" + param.name + "' is outside 0..1";
        return false;
    }
    // Bracketed in a gesture, as host automation or a mouse drag would set it.
    p.beginParameterGesture (id);
    p.setParameterNotifyingHost (id, value);
    p.endParameterGesture (id);
    return true;
}

bool writePicture (juce::Component& c, const juce::File& file)
{
    // Includes child components at scale 1, so the PNG has exactly the component's size, such as
    // the 721 x 292 editor.
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    // JUCE's FileOutputStream writes at the end of an existing file, so the old picture is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "tovalin-snapshot: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    // Each written path goes to standard output, one per line; errors go to standard error.
    std::cout << file.getFullPathName() << "\n";
    return true;
}

// Returns 0 when every picture was written and 1 on the first failure, after reporting it.
int run (const Options& o)
{
    // A fixed rate and block size, used both for preparing the processor and for placing MIDI
    // events in time.
    constexpr double rate = 44100.0;
    constexpr int block = 512;

    MidiFileContents midi;
    if (o.midiFile.isNotEmpty())
    {
        std::ifstream in (o.midiFile.toStdString(), std::ios::binary);
        if (! in)
        {
            std::cerr << "tovalin-snapshot: cannot read " << o.midiFile << "\n";
            return 1;
        }
        // The whole file is read into memory and parsed in one call.
        std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::string error;
        if (! readMidiFile (bytes, midi, error))
        {
            std::cerr << "tovalin-snapshot: " << o.midiFile << ": " << error << "\n";
            return 1;
        }
    }
    // An existing folder is used as it is; otherwise it is created, and failure stops the run
    // before any playing.
    if (! o.folder.isDirectory() && ! o.folder.createDirectory())
    {
        std::cerr << "tovalin-snapshot: cannot make the folder " << o.folder.getFullPathName() << "\n";
        return 1;
    }

    // The standalone program's audio tab shows this machine's devices as the program
    // finds them: the default device is opened (it plays silence, nothing is attached).
    std::unique_ptr<AudioFilterStreamingDeviceManager> devices;
    if (o.standalone)
    {
        devices = std::make_unique<AudioFilterStreamingDeviceManager>();
        devices->initialise (0, 2, nullptr, true, {}, nullptr);
        // The panel receives only a raw pointer to the device manager, so the manager must outlive
        // the editor; the teardown at the end keeps that order.
        useEditor (true, [&devices] (TovalinPlugin&) { return std::make_unique<SettingsAudioPanel> (devices.get()); });
    }
    else
        useEditor (false);
    auto processor = std::make_unique<TovalinPlugin>();
    // The picture shows the instrument, not the first-use greeting.
    processor->setPreference ("showWelcomePanel", 0);
    // No inputs and two outputs, matching the two-channel buffer used for playing below.
    processor->setPlayConfigDetails (0, 2, rate, block);
    if (o.preset.isNotEmpty())
    {
        if (! processor->getPresetLibrary().getNames().contains (o.preset))
        {
            std::cerr << "tovalin-snapshot: unknown preset '" << o.preset
                      << "'; the presets are: " << processor->getPresetLibrary().getNames().joinIntoString (", ")
                      << "\n";
            return 1;
        }
        // The preset is selected before the -s settings are applied, so those settings override
        // its values.
        processor->getPresetLibrary().selectByName (o.preset);
    }
    for (const auto& [name, value] : o.sets)
    {
        juce::String error;
        if (! setParameter (*processor, name, value, error))
        {
            std::cerr << "tovalin-snapshot: " << error << "\n";
            return 1;
        }
    }

    // The processor is prepared before the editor exists, so the editor opens on a ready
    // instrument.
    processor->prepareToPlay (rate, block);
    processor->finishPendingWork();
    // createEditorIfNeeded hands back a new editor that this unique_ptr owns until the teardown at
    // the end.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    // Lets messages posted during creation and preparation be delivered before playing starts.
    runMessages (50);

    // The performance, block by block, as a host plays it.
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer events;
    // Half a second more after the file's end: held notes go on sounding, and what
    // waits on time (a strum, the chord detection delay) completes, as it would in a host.
    const auto total = (juce::int64) std::ceil ((midi.lengthSeconds + 0.5) * rate);
    size_t next = 0;
    // Example: a 2 s file gives total = ceil(2.5 × 44100) = 110250 samples, so positions 0, 512, …
    // 110080 make 216 blocks.
    for (juce::int64 position = 0; position < total; position += block)
    {
        buffer.clear();
        events.clear();
        // Events are taken in their stored order while their sample time falls before this block's
        // end; an event at 1.0 s (sample 44100) lands in the block at 44032 with offset 68.
        while (next < midi.events.size() && (juce::int64) (midi.events[next].seconds * rate) < position + block)
        {
            const auto& e = midi.events[next++];
            events.addEvent (e.bytes, e.size,
                             (int) juce::jmax<juce::int64> (0, (juce::int64) (e.seconds * rate) - position));
        }
        {
            // Holds the callback lock around processBlock, as a host's audio thread would.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, events);
        }
        processor->finishPendingWork();
        // After each block, every message already pending is delivered without waiting for new
        // ones.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }
    // The editor's timers catch up with what was played; fades and meters settle.
    runMessages (600);

    // A reference dynamic_cast throws if the editor is not an Editor.
    auto& view = dynamic_cast<Editor&> (*editor);
    if (! writePicture (view, o.folder.getChildFile ("editor.png")))
        return 1;

    if (o.panels)
    {
        auto& overlay = view.getPanelOverlay();
        overlay.showPanel (std::make_unique<AboutPanel>(), false, true);
        if (! writePicture (view, o.folder.getChildFile ("about.png")))
            return 1;
        overlay.showPanel (std::make_unique<WelcomePanel>(), false, true);
        if (! writePicture (view, o.folder.getChildFile ("welcome.png")))
            return 1;
        // The greeting is closed so the settings button opens its panel on a bare editor.
        overlay.closePanel();

        // The settings and mappings panels, opened by their buttons as the user does.
        view.getSettingsButton().triggerClick();
        runMessages (400);
        // Null if the button opened no panel or a panel of another kind, which ends the run.
        auto* settings = dynamic_cast<MyPreferencesPanel*> (overlay.getPanel());
        if (settings == nullptr)
        {
            std::cerr << "tovalin-snapshot: the settings button opened no settings panel\n";
            return 1;
        }
        std::vector<std::pair<const char*, const char*>> tabs{{"Performances", "settings-performances.png"},
                                                              {"Effects", "settings-effects.png"}};
        // The Audio tab is captured only in standalone mode, where the device manager was created
        // and handed to the editor.
        if (o.standalone)
            tabs.emplace_back ("Audio", "settings-audio.png");
        for (const auto& [tab, file] : tabs)
        {
            settings->showTab (tab);
            runMessages (100);
            if (! writePicture (view, o.folder.getChildFile (file)))
                return 1;
        }
        overlay.closePanel();
        view.getMappingsButton().triggerClick();
        runMessages (400);
        if (! writePicture (view, o.folder.getChildFile ("mappings.png")))
            return 1;
        overlay.closePanel();

        // Learning is started for an action that sets the Color parameter, and the editor's learn
        // overlay is shown for it.
        auto action = std::make_unique<ActionSetParameter> (*processor);
        action->parameterId = ParameterIds::Color;
        processor->getActionMapper().startLearn (std::move (action), false);
        view.getLearnOverlay().startLearning();
        runMessages (400);
        if (! writePicture (view, o.folder.getChildFile ("learn.png")))
            return 1;
        // The modulation wheel drives the vibrato already: learning it asks the question.
        {
            juce::MidiBuffer controller;
            // Controller 1 with value 100 on channel 1, at sample 0 of a cleared buffer.
            controller.addEvent (juce::MidiMessage::controllerEvent (1, 1, 100), 0);
            buffer.clear();
            // The lock lives only inside this block, so it is released before messages are
            // delivered.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, controller);
        }
        runMessages (400);
        if (! writePicture (view, o.folder.getChildFile ("learn-question.png")))
            return 1;
        view.getLearnOverlay().close();

        // A host at a rate the instrument does not play at.
        processor->releaseResources();
        // Preparing again at 32000 Hz lets the editor show how it reacts to that rate.
        processor->prepareToPlay (32000.0, block);
        runMessages (200);
        if (! writePicture (view, o.folder.getChildFile ("unsupported-rate.png")))
            return 1;
    }

    // The editor goes first, then the processor's resources are released, and the device manager
    // last, because the audio panel points into it.
    editor.reset();
    processor->releaseResources();
    devices.reset();
    return 0;
}
} // namespace

// Exit status 2 for bad arguments, otherwise the 0 or 1 that run returns.
int main (int argc, char** argv)
{
    Options options;
    juce::String error;
    if (! parse (argc, argv, options, error))
    {
        std::cerr << "tovalin-snapshot: " << error << "\n\n" << usage;
        return 2;
    }
    // Everything is drawn offscreen: no display is needed, and none is opened.
    juce::ScopedJuceInitialiser_GUI gui;
    return run (options);
}
