/*
 * Renders the instrument offline. renderMain parses the options, loads the MIDI performance (or
 * the demo) and any state chunk, and builds the plugin. It applies the preset, the state, the
 * preferences and the parameter settings in that order. It then feeds the transposed events block
 * by block through processBlock into a WavOutput, which writes under a temporary name and renames
 * the file into place at the end. Between blocks it runs the plugin's pending work as a host's
 * message thread would, and it can write one JSON trace line per block. Problems with arguments or
 * input return 2, and failures writing files return 1.
 */
#include "Renderer.h"
#include "presets/SafeXml.h"

#include "DemoPerformance.h"
#include "MidiFileReader.h"
#include "RenderOptions.h"

#include "engine/SimdPath.h"
#include "processor/TovalinPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace tovalin
{
namespace
{
    // Exit codes: 2 for bad arguments, input or settings, 1 when an output cannot be written;
    // success returns 0.
    constexpr int usageError = 2;
    constexpr int writeError = 1;

    // Reads the file as raw bytes. A failure to open and a stream error during the read give the
    // same message. An empty file succeeds with no bytes, and the caller decides what that means.
    bool readWholeFile (const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
        {
            error = "cannot read " + path;
            return false;
        }
        bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
        if (in.bad())
        {
            error = "cannot read " + path;
            return false;
        }
        return true;
    }

    // Writes to path + ".part" and renames that over path, so the requested name either keeps its
    // old contents or gets the complete new file. On any failure the temporary file is removed.
    bool writeWholeFile (const std::string& path, const void* data, std::size_t size, std::string& error)
    {
        const std::string temp = path + ".part";
        std::FILE* f = std::fopen (temp.c_str(), "wb");
        bool ok = f != nullptr && std::fwrite (data, 1, size, f) == size;
        if (f != nullptr)
            ok = (std::fclose (f) == 0) && ok;
        ok = ok && std::rename (temp.c_str(), path.c_str()) == 0;
        if (! ok)
        {
            std::remove (temp.c_str());
            error = "cannot write " + path;
        }
        return ok;
    }

    // Puts a name or text on one line for the tab-separated listing: CR, LF and tab become spaces,
    // so a row cannot break.
    std::string oneLine (juce::String s) { return s.replaceCharacters ("\r\n\t", "   ").trim().toStdString(); }

    // Gives the form names are compared in: "Pick\nPosition" and "pick  position" both become
    // "pick position".
    std::string normaliseName (const juce::String& s)
    {
        // Parameter names may carry line breaks for the editor's layout.
        juce::String t = s.replaceCharacters ("\r\n\t", "   ").trim();
        // Repeats until no double space is left; a single pass over three spaces would leave two.
        while (t.contains ("  "))
            t = t.replace ("  ", " ");
        return t.toLowerCase().toStdString();
    }

    // All-digit text is taken as a parameter index, never as a name: "12" finds index 12 or
    // nothing. Other text is matched on normalised names, and the first match wins.
    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const std::string& name)
    {
        const auto& params = p.getParameters();
        const juce::String text (name);
        if (text.containsOnly ("0123456789") && text.isNotEmpty())
        {
            const int id = text.getIntValue();
            for (auto* param : params)
                if (param->getParameterIndex() == id)
                    return param;
            return nullptr;
        }
        const std::string wanted = normaliseName (text);
        for (auto* param : params)
            if (normaliseName (param->getName (1024)) == wanted)
                return param;
        return nullptr;
    }

    bool parameterValueFromText (juce::AudioProcessorParameter& param, const std::string& valueText, float& value)
    {
        const juce::String text = juce::String (valueText).trim();
        if (text.isEmpty())
            return false;
        // The text counts as numeric when it holds only digits, signs, points and exponent
        // letters, so "0.5" is used directly as a normalised value, while "1/2" or "On" go to the
        // search of the parameter's own texts.
        const juce::String numeric = text.retainCharacters ("0123456789.+-eE");
        if (numeric == text)
        {
            const double v = text.getDoubleValue();
            if (v < 0.0 || v > 1.0 || ! std::isfinite (v))
                return false;
            value = (float) v;
            return true;
        }
        // A step or toggle text: search the parameter's own steps.
        const int steps = juce::jlimit (2, 4096, param.getNumSteps());
        for (int i = 0; i < steps; ++i)
        {
            const float v = (float) i / (float) (steps - 1);
            if (param.getText (v, 1024).trim().equalsIgnoreCase (text))
            {
                value = v;
                return true;
            }
        }
        return false;
    }

    void printParameters (juce::AudioProcessor& p, std::ostream& out)
    {
        // Copied and sorted by index so the listing is in id order whatever order getParameters
        // returns.
        std::vector<juce::AudioProcessorParameter*> params (p.getParameters().begin(), p.getParameters().end());
        std::sort (params.begin(), params.end(),
                   [] (auto* a, auto* b) { return a->getParameterIndex() < b->getParameterIndex(); });
        for (auto* param : params)
        {
            const float v = param->getValue();
            out << param->getParameterIndex() << '\t' << oneLine (param->getName (1024)) << '\t'
                << juce::String (v, 6).toStdString() << '\t' << oneLine (param->getText (v, 1024)) << '\n';
        }
    }

    /** Presets reach a host as its program list; unnamed programs are not presets. */
    std::vector<std::string> presetNames (juce::AudioProcessor& p)
    {
        // Unnamed programs are skipped here and in applyPreset alike, so every name --list-presets
        // prints can be applied with --preset.
        std::vector<std::string> names;
        for (int i = 0; i < p.getNumPrograms(); ++i)
        {
            const juce::String name = p.getProgramName (i);
            if (name.isNotEmpty())
                names.push_back (name.toStdString());
        }
        return names;
    }

    bool applyPreset (juce::AudioProcessor& p, const std::string& name)
    {
        // The match is exact and case-sensitive, and the first program with that name is chosen.
        for (int i = 0; i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i).isNotEmpty() && p.getProgramName (i).toStdString() == name)
            {
                p.setCurrentProgram (i);
                return true;
            }
        return false;
    }

    // Free, and any value outside the four listed states, print as "Free".
    const char* stateName (StringState s)
    {
        switch (s)
        {
            case StringState::Chord:
                return "Chord";
            case StringState::Single:
                return "Single";
            case StringState::Legato:
                return "Legato";
            case StringState::Sustained:
                return "Sustained";
            case StringState::Free:
                break;
        }
        return "Free";
    }

    std::string jsonString (const std::string& s)
    {
        std::string r = "\"";
        for (unsigned char c : s)
        {
            if (c == '"' || c == '\\')
            {
                r += '\\';
                r += (char) c;
            }
            else if (c < 0x20)
            {
                char buf[8];
                std::snprintf (buf, sizeof (buf), "\\u%04x", c);
                r += buf;
            }
            else
                r += (char) c;
        }
        return r + "\"";
    }

    /** One JSON line: the fingering after the block, and "plucks", the strings plucked
        in it (a string twice if it was plucked twice). */
    void writeTrace (std::ostream& trace, double seconds, const Fingering& f, const std::vector<int>& plucked)
    {
        // The line is built whole and written in one call to the trace stream.
        std::ostringstream line;
        char time[32];
        // %.6f keeps the time in fixed notation with microsecond resolution.
        std::snprintf (time, sizeof (time), "%.6f", seconds);
        line << "{\"time\": " << time << ", \"frets\": [";
        for (int s = 0; s < StringCount; ++s)
            line << (s ? ", " : "") << f.fret[s];
        line << "], \"notes\": [";
        for (int s = 0; s < StringCount; ++s)
            line << (s ? ", " : "") << f.note[s];
        line << "], \"states\": [";
        for (int s = 0; s < StringCount; ++s)
            line << (s ? ", " : "") << '"' << stateName (f.state[s]) << '"';
        line << "], \"chord\": " << jsonString (f.getChordName()) << ", \"plucks\": [";
        for (size_t i = 0; i < plucked.size(); ++i)
            line << (i ? ", " : "") << plucked[i];
        line << "]}\n";
        trace << line.str();
    }

    // Shifts the key number of note off, note on and polyphonic aftertouch. It returns false when
    // the result leaves 0..127, and the caller then drops the event: key 120 with +12 gives 132
    // and is dropped. A note on and its note off carry the same key, so both are dropped together
    // and no note is left hanging.
    bool transposeEvent (TimedMidiEvent& e, int semitones)
    {
        const int type = e.bytes[0] & 0xF0;
        if (semitones == 0 || (type != 0x80 && type != 0x90 && type != 0xA0))
            return true;
        const int n = e.bytes[1] + semitones;
        if (n < 0 || n > 127)
            return false;
        e.bytes[1] = (std::uint8_t) n;
        return true;
    }

    class ProgressBar
    {
    public:
        // Draws only when asked for and when stderr is a terminal, so redirected output gets no
        // carriage-return redraws.
        ProgressBar (bool enabled) : on (enabled && isatty (2)) {}

        void show (double fraction)
        {
            if (! on)
                return;
            const int percent = (int) (fraction * 100.0);
            // Redraws only when the whole percentage changes, so at most 101 times in a render.
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            // The bar is 40 characters wide: 50% fills 20 of them.
            const int filled = percent * 40 / 100;
            // %.*s prints the first `filled` characters of the hash string, and %*s pads the rest
            // of the 40 with spaces.
            std::fprintf (stderr, "\rrendering [%.*s%*s] %3d%%", filled, "########################################",
                          40 - filled, "", percent);
            std::fflush (stderr);
        }

        void done()
        {
            // Ends the line only if a bar was drawn, so a quiet or redirected run prints nothing.
            if (on && lastPercent >= 0)
                std::fprintf (stderr, "\n");
        }

    private:
        bool on;
        int lastPercent = -1;
    };

    /** The WAV is written under a temporary name in the same folder and renamed into
        place by finish(), so a failed or interrupted render never leaves a truncated
        file under the requested name (the temporary file is deleted with this object). */
    class WavOutput
    {
    public:
        // A relative path is resolved against the current working directory, and TemporaryFile
        // chooses a temporary file beside the target. Any failure leaves a message in error and
        // isOpen() false.
        WavOutput (const std::string& path, SampleFormat format, int rate, int channels)
            : name (path), target (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path))),
              temporary (target), channelCount (channels)
        {
            auto file = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (file->failedToOpen())
            {
                error = "cannot write " + name + ": " + file->getStatus().getErrorMessage().toStdString();
                return;
            }
            // A raw pointer is kept so the stream's status can be read later; once the writer is
            // created, the writer owns the stream.
            stream = file.get();
            // pcm16 and pcm24 ask for 16 and 24 bits, and anything else for 32.
            const int bits = format == SampleFormat::pcm16 ? 16 : format == SampleFormat::pcm24 ? 24 : 32;
            writer.reset (juce::WavAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, bits, {}, 0));
            if (writer == nullptr)
                error = "cannot write " + name + ": no WAV format for these settings";
            else
                file.release(); // the writer owns the stream now
        }

        bool isOpen() const { return writer != nullptr; }

        // Writes count frames from the buffer's first channelCount channels; a missing writer or a
        // failed write records the error and returns false.
        bool write (const juce::AudioBuffer<float>& buffer, int count)
        {
            if (writer == nullptr ||
                ! writer->writeFromFloatArrays (buffer.getArrayOfReadPointers(), channelCount, count))
                return fail();
            return true;
        }

        /** Completes the header and renames the file into place. */
        bool finish()
        {
            if (writer == nullptr)
                return fail();
            // The writer's flush() writes the final header, the stream's puts it on disk, and
            // the stream's status then tells whether any write failed.
            const bool headerWritten = writer->flush();
            stream->flush();
            const bool written = headerWritten && stream->getStatus().wasOk();
            writer.reset();
            if (! written)
                return fail();
            // Moves the finished temporary file over the requested name; until this call the
            // target is untouched.
            if (! temporary.overwriteTargetFileWithTemporary())
            {
                error = "cannot write " + name + ": the finished file could not be renamed into place";
                return false;
            }
            return true;
        }

        std::string error;

    private:
        // Keeps the first message recorded, so a later failure does not hide the cause.
        bool fail()
        {
            if (error.empty())
            {
                const juce::Result status = stream != nullptr ? stream->getStatus() : juce::Result::ok();
                error = "cannot write " + name + (status.failed() ? ": " + status.getErrorMessage().toStdString() : "");
            }
            return false;
        }

        std::string name;
        juce::File target;
        juce::TemporaryFile temporary;
        int channelCount;
        juce::FileOutputStream* stream = nullptr;
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };
} // namespace

// Help, listings and a trace to "-" go to out, and every message goes to err.
int renderMain (const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    RenderOptions options;
    std::string error;
    if (! parseRenderOptions (args, options, error))
    {
        err << "tovalin-render: " << error << " (try --help)\n";
        return usageError;
    }
    if (options.help)
    {
        out << renderUsage();
        return 0;
    }

    MidiFileContents performance;
    // With no input the demo plays. The listing options skip reading the input entirely, so they
    // work even when the file would not parse.
    if (options.input.empty())
        performance = demoPerformance();
    else if (! options.listParams && ! options.listPresets)
    {
        std::vector<std::uint8_t> bytes;
        if (! readWholeFile (options.input, bytes, error) || ! readMidiFile (bytes, performance, error))
        {
            err << "tovalin-render: " << options.input << ": " << error << "\n";
            return usageError;
        }
    }

    std::vector<std::uint8_t> stateBytes;
    if (! options.stateFile.empty())
    {
        if (! readWholeFile (options.stateFile, stateBytes, error))
        {
            err << "tovalin-render: " << error << "\n";
            return usageError;
        }
        // The state chunk is checked before anything is built or rendered, and an empty file is
        // refused like a malformed one.
        const auto xml = xmlFromStateChunk (stateBytes.data(), (int) stateBytes.size());
        if (stateBytes.empty() || xml == nullptr || ! xml->hasTagName (TovalinPlugin::stateTag))
        {
            err << "tovalin-render: " << options.stateFile << ": not a Tovalin state chunk\n";
            return usageError;
        }
    }

    // The parser already limited the name to sse2, avx2 or avx512; this asks whether the processor
    // running the render has that path.
    if (! options.simd.empty() && ! selectSimdPath (*simdPathFromName (options.simd)))
    {
        err << "tovalin-render: this processor lacks " << options.simd << "\n";
        return usageError;
    }

    auto plugin = std::make_unique<TovalinPlugin>();
    // The instrument's layouts are mono and stereo; a file of more channels gets the
    // same signal on every channel, as the processor copies its first channel over every
    // channel of the buffer it is given.
    const int playedChannels = std::min (options.channels, 2);
    plugin->setPlayConfigDetails (0, playedChannels, options.rate, options.block);
    // Reading the count back confirms the plugin accepted the layout.
    if (plugin->getTotalNumOutputChannels() != playedChannels)
    {
        err << "tovalin-render: the instrument cannot play into " << playedChannels << " channels\n";
        return usageError;
    }

    // Preset, then state, then preferences, then parameter settings, as the usage text promises: a
    // state chunk overrides what the preset set, and --set overrides both.
    if (! options.preset.empty() && ! applyPreset (*plugin, options.preset))
    {
        err << "tovalin-render: unknown preset '" << options.preset << "' (see --list-presets)\n";
        return usageError;
    }
    if (! stateBytes.empty())
        plugin->setStateInformation (stateBytes.data(), (int) stateBytes.size());
    for (const auto& [key, value] : options.prefs)
        if (key == "showWelcomePanel" || ! plugin->setPreference (key, value))
        {
            err << "tovalin-render: unknown preference '" << key
                << "' (use samplesOfLatency, chordsDetectionDelay, performanceLevel, bend, harmonics, "
                   "bendOnAftertouch or inversions)\n";
            return usageError;
        }
    for (const auto& [name, valueText] : options.sets)
    {
        auto* param = findParameter (*plugin, name);
        if (param == nullptr)
        {
            err << "tovalin-render: unknown parameter '" << name << "' (see --list-params)\n";
            return usageError;
        }
        float value = 0;
        if (! parameterValueFromText (*param, valueText, value))
        {
            err << "tovalin-render: bad value '" << valueText << "' for parameter '" << oneLine (param->getName (1024))
                << "' (a number 0..1 or one of its texts)\n";
            return usageError;
        }
        // The settings are applied in command-line order, so a later --set of the same parameter
        // wins.
        param->setValueNotifyingHost (value);
    }

    // The listings come after every setting, so --list-params shows the values the preset, state
    // and --set options left.
    if (options.listParams)
    {
        printParameters (*plugin, out);
        return 0;
    }
    if (options.listPresets)
    {
        for (const auto& name : presetNames (*plugin))
            out << name << '\n';
        return 0;
    }

    // The performance, transposed, with each event on its host sample.
    struct HostEvent
    {
        long long sample;
        TimedMidiEvent event;
    };
    std::vector<HostEvent> events;
    double lastEventSeconds = 0.0;
    // Each event is copied, so transposing leaves the performance untouched. lastEventSeconds also
    // counts dropped events, so the tail runs from the last event in the file.
    for (auto e : performance.events)
    {
        lastEventSeconds = std::max (lastEventSeconds, e.seconds);
        if (! transposeEvent (e, options.transpose))
            continue;
        // The host sample is floored: an event at 0.5 s at 44100 Hz lands on sample 22050.
        events.push_back ({(long long) std::floor (e.seconds * options.rate), e});
    }
    constexpr double longestRender = 4.0 * 3600.0;
    // Four hours at 192000 Hz is about 2.76e9 samples, which still fits a long long position and a
    // per-block int count.
    if (lastEventSeconds + options.tailSeconds > longestRender)
    {
        err << "tovalin-render: the performance lasts longer than four hours\n";
        return usageError;
    }
    // For example, a last event at 10 s, a 3 s tail and 44100 Hz give 573300 samples.
    const long long totalSamples = (long long) std::ceil ((lastEventSeconds + options.tailSeconds) * options.rate);

    std::unique_ptr<std::ofstream> traceFile;
    // Running pluck counters per string; each block's plucks are the difference from the counts
    // seen before it.
    std::array<std::uint32_t, StringCount> pluckCounts{};
    std::ostream* trace = nullptr;
    if (! options.traceFile.empty())
    {
        if (options.traceFile == "-")
            trace = &out;
        else
        {
            traceFile = std::make_unique<std::ofstream> (options.traceFile, std::ios::trunc);
            if (! *traceFile)
            {
                err << "tovalin-render: cannot write " << options.traceFile << "\n";
                return writeError;
            }
            trace = traceFile.get();
        }
    }

    // Opened only after every check has passed, so a usage error never creates a temporary file.
    WavOutput wav (options.output, options.format, options.rate, options.channels);
    if (! wav.isOpen())
    {
        err << "tovalin-render: " << wav.error << "\n";
        return writeError;
    }

    // After preparing, pending work is finished, the first fingering change is taken and the pluck
    // counts are recorded, so the trace shows only what the performance causes.
    plugin->prepareToPlay (options.rate, options.block);
    plugin->finishPendingWork();
    plugin->getFingering().takeChange();
    for (int s = 0; s < StringCount; ++s)
        pluckCounts[(size_t) s] = plugin->getFingering().pluckCount (s);

    // The buffer has every output channel even though the plugin plays at most two.
    juce::AudioBuffer<float> buffer (options.channels, options.block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    ProgressBar progress (! options.quiet);
    std::size_t next = 0;
    bool writeOk = true;
    for (long long pos = 0; pos < totalSamples && writeOk; pos += options.block)
    {
        // The last block is shorter: it holds only the samples left before totalSamples.
        const int n = (int) std::min<long long> (options.block, totalSamples - pos);
        // The avoid-reallocating flag keeps the memory when the last block shrinks the buffer.
        buffer.setSize (options.channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        // Events are taken in stored order until one falls at or beyond this block's end, so this
        // relies on them being in time order. An event whose sample lies before pos is placed at
        // offset 0.
        while (next < events.size() && events[next].sample < pos + n)
        {
            const auto& e = events[next].event;
            midi.addEvent (e.bytes, e.size, (int) std::max<long long> (0, events[next].sample - pos));
            ++next;
        }
        {
            // As a host does: the string installs wait for the block to finish.
            const juce::ScopedLock sl (plugin->getCallbackLock());
            plugin->processBlock (buffer, midi);
        }
        // Between blocks the renderer is the message thread: mapped preset loads and
        // what the block handed off run here, and the strings a change asked for are
        // installed from the next block on, so the same input always renders the same.
        plugin->finishPendingWork();
        // A write failure ends the loop through writeOk, and the error is reported after the loop.
        writeOk = wav.write (buffer, n);

        if (trace != nullptr)
        {
            const Fingering& fingering = plugin->getFingering();
            std::vector<int> plucked;
            for (int s = 0; s < StringCount; ++s)
            {
                const std::uint32_t count = fingering.pluckCount (s);
                // Counting with k != count on unsigned values still gives the right number of
                // plucks if a counter wraps past its maximum.
                for (std::uint32_t k = pluckCounts[(size_t) s]; k != count; ++k)
                    plucked.push_back (s);
                pluckCounts[(size_t) s] = count;
            }
            // A line is written only for blocks that changed the fingering or plucked a string,
            // timed at the block's end: the first 512-sample block at 44100 Hz is stamped
            // 0.011610.
            if (fingering.takeChange() || ! plucked.empty())
                writeTrace (*trace, (double) (pos + n) / options.rate, fingering, plucked);
        }
        progress.show ((double) (pos + n) / (double) totalSamples);
    }
    progress.done();
    plugin->releaseResources();

    // If a block failed to write, finish is not called; the temporary file is then deleted along
    // with wav.
    if (! writeOk || ! wav.finish())
    {
        err << "tovalin-render: " << wav.error << "\n";
        return writeError;
    }
    if (trace != nullptr)
    {
        trace->flush();
        // The stream's state after the flush shows whether any trace line failed to be written.
        if (! *trace)
        {
            err << "tovalin-render: cannot write " << options.traceFile << "\n";
            return writeError;
        }
    }

    // The state is taken after the render, so it holds the settings as they stand at the end, and
    // it is written through a temporary file and a rename.
    if (! options.saveStateFile.empty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! writeWholeFile (options.saveStateFile, state.getData(), state.getSize(), error))
        {
            err << "tovalin-render: " << error << "\n";
            return writeError;
        }
    }

    const std::string written = juce::File::getCurrentWorkingDirectory()
                                    .getChildFile (juce::String (options.output))
                                    .getFullPathName()
                                    .toStdString();
    // The demo message is printed even with -q; for an input file, -q silences the message.
    if (options.input.empty())
        err << "tovalin-render: wrote the demo performance to " << written << "\n";
    else if (! options.quiet)
        err << "tovalin-render: wrote " << written << "\n";
    return 0;
}

} // namespace tovalin
