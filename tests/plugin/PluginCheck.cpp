// tovalin-plugin-check: a small plug-in host that loads one built format of the
// instrument from its file and checks what a validator would. Exit status 0 when every
// check passes, 1 when one fails, 2 on a wrong command line or a plug-in that does not
// load.
//
//   tovalin-plugin-check VST  path/to/libTovalin.so
//   tovalin-plugin-check VST3 path/to/Tovalin.vst3
//   tovalin-plugin-check LV2  path/to/Tovalin.lv2 <plug-in URI>
#include "../MessagePump.h"
#include "../TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Instance = juce::AudioPluginInstance;

int failures = 0;

void check (bool ok, const juce::String& what)
{
    std::printf ("%s %s\n", ok ? "  ok  " : "FAILED", what.toRawUTF8());
    std::fflush (stdout);
    if (! ok)
        ++failures;
}

/** The parameters' permanent string ids, in the processor's order. */
const char* const parameterIds[] = {"guitarType",
                                    "roomType",
                                    "stringType",
                                    "attackPlace",
                                    "volume",
                                    "impedance",
                                    "color",
                                    "inharmonicity",
                                    "mix",
                                    "excitationType",
                                    "strummingSpeed",
                                    "vibratoFrequency",
                                    "pitchBend",
                                    "toggleHarmonics",
                                    "togglePalm",
                                    "toggleLegato",
                                    "toggleSustain",
                                    "toggleChords",
                                    "vibratoMaxFrequency",
                                    "palmMuteAmount",
                                    "harmonicsAmount",
                                    "twang"};
constexpr int parameterCount = (int) (sizeof (parameterIds) / sizeof (parameterIds[0]));

struct Host
{
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    juce::String formatName;
    juce::String lv2Uri;

    std::unique_ptr<Instance> create (double rate = 44100, int block = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, rate, block, error);
        if (instance == nullptr)
            std::printf ("FAILED creating an instance: %s\n", error.toRawUTF8());
        return instance;
    }

    /** How this format names parameter id to a host: VST 2.4 by index, VST3 by the
        number JUCE's wrapper derives from the string id, LV2 by a URI under ours. */
    juce::String hostIdOf (int index) const
    {
        const juce::String id (parameterIds[index]);
        if (formatName == "VST")
            return juce::String (index);
        if (formatName == "VST3")
            return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
        return "des:" + lv2Uri + ":" + id; // JUCE's LV2 host marks a parameter's URI with "des:"
    }

    /** Our parameters in the processor's order, found by their ids among what the
        host shows (a VST3 host also sees the wrapper's MIDI-controller, bypass and
        program parameters). Missing ones are nullptr. */
    std::vector<juce::AudioProcessorParameter*> ourParameters (Instance& p) const
    {
        std::vector<juce::AudioProcessorParameter*> ours ((size_t) parameterCount, nullptr);
        for (auto* param : p.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                for (int i = 0; i < parameterCount; ++i)
                    if (hosted->getParameterID() == hostIdOf (i))
                        ours[(size_t) i] = param;
        return ours;
    }
};

/** A short performance: a single note, a chord and a string played directly. */
juce::MidiBuffer eventsOfBlock (int64_t blockStart, int blockLength, int64_t firstNoteAt)
{
    struct Event
    {
        int64_t time;
        juce::MidiMessage message;
    };
    static const Event events[] = {
        {0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100)},
        {11025, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)},
        {11030, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90)},
        {11034, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90)},
        {22050, juce::MidiMessage::noteOn (3, 50, (juce::uint8) 110)},
        {33075, juce::MidiMessage::noteOff (1, 60)},
    };
    juce::MidiBuffer midi;
    for (const auto& e : events)
    {
        const int64_t t = firstNoteAt + e.time - blockStart;
        if (t >= 0 && t < blockLength)
            midi.addEvent (e.message, (int) t);
    }
    return midi;
}

struct Render
{
    std::vector<float> left, right;
    bool finite = true;

    double peak (size_t from = 0, size_t to = SIZE_MAX) const
    {
        double m = 0.0;
        for (size_t i = from; i < std::min (to, left.size()); ++i)
            m = std::max (m, (double) std::abs (left[i]));
        return m;
    }

    /** The first sample within 60 dB of the peak, or -1. (The body filter works on
        spectra: the block that carries an onset has rounding noise, far below
        hearing, in its samples before it.) */
    int64_t firstSound() const
    {
        const double threshold = peak() * 1.0e-3;
        for (size_t i = 0; i < left.size(); ++i)
            if (std::abs (left[i]) > threshold)
                return (int64_t) i;
        return -1;
    }
};

/** Lets the instance settle as a host's first moments would: silent blocks at the
    rate of real time, with the message thread running. A change of sound (a preset,
    restored state, a parameter) installs new strings from the precomputation thread
    at the start of whichever block follows their computation, so two instances play
    the same samples only once those installs are over. The blocks are of a fixed
    length, so that what follows starts at the same point of the rate converter. */
void settle (Instance& p, double rate, int maxBlock, double seconds = 0.6)
{
    const int block = juce::jmin (256, maxBlock);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * rate / block);
    const double blockMs = 1000.0 * block / rate;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        tovalin::test::dispatchPendingMessages();
        juce::Thread::sleep (juce::jmax (1, (int) blockMs));
    }
}

/** Prepares the instance, lets it settle, and plays the performance in blocks of the
    given sizes (cycled; the largest is the announced maximum); eachBlock runs before
    every block, on this thread. */
Render play (Instance& p, double rate, int64_t totalSamples, int64_t firstNoteAt, const std::vector<int>& blockSizes,
             const std::function<void (int)>& eachBlock = {}, bool settleFirst = true)
{
    const int maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
    // JUCE's VST3 host skips prepareToPlay when it is still active at the rate and
    // block size it holds, and setPlayConfigDetails sets those without preparing; its
    // VST 2.4 host, still powered on, sends the new block size without the suspend and
    // resume that would prepare the plug-in. Either way an instance left prepared for
    // smaller blocks (the unusual-orders check) would get blocks larger than it was
    // told, overrunning the wrapper's scratch buffers. Released first, it is prepared.
    const auto format = p.getPluginDescription().pluginFormatName;
    if (format == "VST3" || format == "VST")
        p.releaseResources();
    p.setPlayConfigDetails (0, 2, rate, maxBlock);
    p.prepareToPlay (rate, maxBlock);
    if (settleFirst)
        settle (p, rate, maxBlock);
    Render r;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), maxBlock);
    int64_t pos = 0;
    for (int k = 0; pos < totalSamples; ++k)
    {
        const int n = (int) std::min<int64_t> (blockSizes[(size_t) k % blockSizes.size()], totalSamples - pos);
        if (eachBlock)
            eachBlock (k);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        view.clear();
        auto midi = eventsOfBlock (pos, n, firstNoteAt);
        p.processBlock (view, midi);
        for (int i = 0; i < n; ++i)
        {
            const float l = view.getSample (0, i), rr = view.getSample (1, i);
            if (r.finite && ! (std::isfinite (l) && std::isfinite (rr)))
                std::printf (
                    "        the first sample that is not finite: block %d (of %d samples), sample %d: %g %g\n", k, n,
                    i, (double) l, (double) rr);
            r.finite = r.finite && std::isfinite (l) && std::isfinite (rr);
            r.left.push_back (l);
            r.right.push_back (rr);
        }
        pos += n;
    }
    p.releaseResources();
    return r;
}

Render playPlain (Instance& p, double rate = 44100, int block = 512)
{
    return play (p, rate, (int64_t) (rate * 1.5), (int64_t) (rate * 0.1), {block});
}

double maxDifference (const Render& a, const Render& b)
{
    if (a.left.size() != b.left.size())
        return 1.0e9;
    double m = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
        m = std::max (m, (double) std::abs (a.left[i] - b.left[i]));
    return m;
}

/** The latency the host holds for the instance once prepared at rate: after one block
    (the LV2 host reads the plug-in's latency port after each run) and the message
    thread's turn (the VST3 wrapper announces a change asynchronously). */
int hostLatency (Instance& p, double rate)
{
    p.setPlayConfigDetails (0, 2, rate, 512);
    p.prepareToPlay (rate, 512);
    settle (p, rate, 512, 0.05);
    const int l = p.getLatencySamples();
    p.releaseResources();
    return l;
}

/** Applies edit to our own state chunk wherever it sits inside the host's state of
    this format: as it is (VST 2.4), base64-encoded inside an XML document (VST3) or
    base64-encoded as a string of the LV2 state's Turtle text. */
juce::MemoryBlock editInnerChunk (const juce::MemoryBlock& state, const juce::String& formatName,
                                  const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& edit)
{
    if (formatName == "VST")
        return edit (state);
    if (formatName == "VST3")
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr)
            return state;
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            juce::MemoryBlock inner;
            inner.fromBase64Encoding (component->getAllSubText());
            component->deleteAllTextElements();
            component->addTextElement (edit (inner).toBase64Encoding());
        }
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }
    // LV2: the quoted literal that decodes to a chunk.
    auto text = state.toString();
    for (int open = text.indexOfChar ('"'); open >= 0;)
    {
        const int close = text.indexOfChar (open + 1, '"');
        if (close < 0)
            break;
        juce::MemoryBlock inner;
        if (inner.fromBase64Encoding (text.substring (open + 1, close)) && inner.getSize() > 8 &&
            std::memcmp (inner.getData(), "VC2!", 4) == 0)
        {
            text = text.substring (0, open + 1) + edit (inner).toBase64Encoding() + text.substring (close);
            break;
        }
        open = text.indexOfChar (close + 1, '"');
    }
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Restores into target the state of source with our chunk edited. */
void restoreEdited (const juce::String& formatName, Instance& source, Instance& target,
                    const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& edit)
{
    juce::MemoryBlock state;
    if (formatName == "VST")
    {
        // The host's own state is a bank file around the chunk: the chunk itself.
        juce::VSTPluginFormat::getChunkData (&source, state, false);
        const auto edited = edit (state);
        juce::VSTPluginFormat::setChunkData (&target, edited.getData(), (int) edited.getSize(), false);
        return;
    }
    source.getStateInformation (state);
    const auto edited = editInnerChunk (state, formatName, edit);
    target.setStateInformation (edited.getData(), (int) edited.getSize());
}

/** Our chunk with its XML text cut short and scrambled after the header. */
juce::MemoryBlock damageChunk (const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock block (chunk);
    auto* bytes = static_cast<char*> (block.getData());
    for (size_t k = 8 + 40; k < block.getSize(); k += 7)
        bytes[k] = (char) ('<' + (int) (k % 5));
    return block;
}

/** Our chunk with one preference changed in its XML. */
juce::MemoryBlock withPreference (const juce::MemoryBlock& chunk, const char* key, int value)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr)
        return chunk;
    if (auto* e = xml->getChildByName (key))
        e->setAttribute ("value", value);
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

void runChecks (Host& host, const juce::String& formatName)
{
    const auto& d = host.description;
    std::printf ("%s: %s by %s, version %s\n", formatName.toRawUTF8(), d.name.toRawUTF8(),
                 d.manufacturerName.toRawUTF8(), d.version.toRawUTF8());
    // The VST 2.4 host names the plug-in after its file and keeps the effect's own name
    // as the descriptive one; the LV2 description holds no version.
    check (formatName == "VST" ? d.descriptiveName == "Tovalin" : d.name == "Tovalin",
           "the name is Tovalin (" + d.name + ", " + d.descriptiveName + ")");
    check (d.manufacturerName == "Marvesk", "the vendor is Marvesk");
    check (d.version.startsWith ("1.3.0") || formatName == "LV2", "the version is 1.3.0");
    check (d.isInstrument, "it is an instrument");
    check (d.numInputChannels == 0, "no audio input (" + juce::String (d.numInputChannels) + ")");
    check (d.numOutputChannels == 2, "two outputs (" + juce::String (d.numOutputChannels) + ")");
    if (formatName == "VST")
        check (d.uniqueId == 0x54764C6E, "the unique id is 'TvLn'");

    auto main = host.create();
    if (main == nullptr)
    {
        ++failures;
        return;
    }
    check (main->acceptsMidi() && ! main->producesMidi(), "MIDI in, no MIDI out");
    check (main->getTotalNumInputChannels() == 0 && main->getTotalNumOutputChannels() == 2,
           "buses: 0 in, 2 out (" + juce::String (main->getTotalNumInputChannels()) + ", " +
               juce::String (main->getTotalNumOutputChannels()) + ")");

    // Several instances alive at once play the same notes alike.
    {
        std::vector<std::unique_ptr<Instance>> many;
        for (int i = 0; i < 3; ++i)
            many.push_back (host.create());
        std::vector<Render> renders;
        for (auto& p : many)
            renders.push_back (playPlain (*p));
        double worst = 0.0;
        for (auto& r : renders)
            worst = std::max (worst, maxDifference (r, renders[0]));
        check (renders[0].peak() > 1.0e-3 && renders[0].finite, "notes give finite, non-silent audio");
        check (worst == 0.0,
               "three instances alive at once play the same samples (difference " + juce::String (worst, 6) + ")");
        check (renders[0].left == renders[0].right, "both outputs carry the same samples");
    }

    // Every supported rate: silence before the first note, sound after it; the first
    // sound comes the reported latency after the note.
    const int latency44 = hostLatency (*main, 44100);
    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        const int latency = hostLatency (*main, rate);
        const int64_t firstNote = (int64_t) (rate * 0.2);
        const auto r = play (*main, rate, (int64_t) (rate * 0.8), firstNote, {256});
        const double before = r.peak (0, (size_t) firstNote);
        const bool quietBefore = before < 1.0e-6; // -120 dB: the body filter's rounding noise at most
        const double after = r.peak ((size_t) firstNote);
        const int64_t onset = r.firstSound() - firstNote;
        // The rate converter's filter reaches a few samples ahead of its centre.
        const int64_t converterSpread = rate == 44100.0 ? 0 : (int64_t) std::ceil (rate / 44100.0 * 12);
        check (r.finite && quietBefore && after > 1.0e-3,
               juce::String (rate, 0) + " Hz: silent before the first note (peak " + juce::String (before, 9) +
                   "), sounding after (peak " + juce::String (after, 3) + ")");
        check (std::abs (latency - latency44 * rate / 44100.0) <= 1.0 && onset >= latency - converterSpread &&
                   onset <= latency + converterSpread + (int64_t) (rate * 0.002),
               juce::String (rate, 0) + " Hz: latency " + juce::String (latency) + " samples reported, first sound " +
                   juce::String (onset) + " samples after the note");
    }
    {
        const auto r = play (*main, 50000, 40000, 1000, {256});
        check (r.finite && r.peak() == 0.0, "50000 Hz, unsupported: silence");
    }
    std::printf ("        tail %.3f s\n", main->getTailLengthSeconds());
    check (latency44 > 0, "the latency reaches the host (" + juce::String (latency44) + " samples at 44100 Hz)");
    {
        // A longer chord-detection delay (a preference, carried in the state) adds to
        // the latency the host sees.
        auto delayed = host.create();
        restoreEdited (formatName, *main, *delayed,
                       [] (const juce::MemoryBlock& chunk)
                       { return withPreference (chunk, "chordsDetectionDelay", 441); });
        const int latency = hostLatency (*delayed, 44100);
        check (latency == latency44 + 441, "a chord-detection delay of 441 samples: latency " + juce::String (latency));
    }

    // Block sizes from 1 to 4096, changing from call to call. The engine renders in
    // chunks that follow the host's blocks, and its floating-point sums round a little
    // differently when they are cut elsewhere: the same samples are promised only for
    // the same blocks, and otherwise the same sound.
    {
        juce::Random random (7);
        std::vector<int> sizes;
        for (int i = 0; i < 400; ++i)
            sizes.push_back (i % 50 == 0 ? 4096 : i % 7 == 0 ? 1 : 1 + random.nextInt (4096));
        auto fresh = host.create();
        const auto varying = play (*fresh, 44100, 66150, 4410, sizes);
        auto fixed = host.create();
        const auto reference = play (*fixed, 44100, 66150, 4410, {512, 4096});
        const double diff = maxDifference (varying, reference);
        check (varying.finite && varying.peak() > 1.0e-3 && diff < 1.0e-4,
               "blocks of 1 to 4096 samples, changing each call, play as fixed blocks (difference " +
                   juce::String (diff, 7) + ")");
    }

    // Every parameter, found by its permanent id: a name, texts, values that stick;
    // then automated every block.
    {
        auto p = host.create();
        const auto params = host.ourParameters (*p);
        const int found = (int) std::count_if (params.begin(), params.end(), [] (auto* x) { return x != nullptr; });
        check (found == parameterCount, juce::String (found) + " of our " + juce::String (parameterCount) +
                                            " parameters found by their ids (the host shows " +
                                            juce::String (p->getParameters().size()) + ")");
        if (found != parameterCount)
            for (auto* param : p->getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
                    hosted != nullptr && param->getParameterIndex() < 30)
                    std::printf ("        the host shows %s (%s)\n", hosted->getParameterID().toRawUTF8(),
                                 param->getName (64).toRawUTF8());
        bool named = true, texts = true, sticks = true;
        juce::StringArray names;
        for (auto* param : params)
        {
            if (param == nullptr)
                continue;
            named = named && param->getName (64).isNotEmpty();
            names.addIfNotAlreadyThere (param->getName (64));
            for (float v : {0.0f, 0.5f, 1.0f})
            {
                param->setValueNotifyingHost (v);
                texts = texts && param->getText (v, 64).isNotEmpty() && param->getCurrentValueAsText().isNotEmpty();
                const int steps = param->getNumSteps();
                const float tolerance = steps > 1 && steps < 1000 ? 0.5f / (float) (steps - 1) + 1.0e-4f : 1.0e-3f;
                if (std::abs (param->getValue() - v) > tolerance)
                {
                    sticks = false;
                    std::printf ("        %s set to %.3f reads %.3f\n", param->getName (64).toRawUTF8(), v,
                                 param->getValue());
                }
            }
        }
        check (named && names.size() == found, "every parameter has a name of its own");
        check (texts, "every parameter has a text at every value");
        check (sticks, "every parameter keeps the value set");

        juce::Random random (11);
        const auto r = play (
            *p, 44100, 44100, 2205, {512},
            [&] (int)
            {
                for (auto* param : params)
                    if (param != nullptr)
                        param->setValue (random.nextFloat());
            },
            false);
        check (r.finite, "every parameter automated every block: finite output");
    }

    // Programs by number and by name.
    {
        auto p = host.create();
        const int count = p->getNumPrograms();
        bool selectable = true, named = true;
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
        {
            p->setCurrentProgram (i);
            selectable = selectable && p->getCurrentProgram() == i;
            const auto name = p->getProgramName (i);
            named = named && name.isNotEmpty();
            names.addIfNotAlreadyThere (name);
        }
        check (count >= 16, juce::String (count) + " programs");
        check (selectable, "every program is selected by its number");
        check (named && names.size() == count, "every program has a name of its own");
        p->setCurrentProgram (count / 2);
        const auto r = playPlain (*p);
        check (r.finite && r.peak() > 1.0e-3, "program " + p->getProgramName (count / 2) + " plays");
    }

    // State: another instance restored from it renders the same samples.
    {
        auto a = host.create();
        a->setCurrentProgram (7);
        for (auto* param : host.ourParameters (*a))
            if (param != nullptr && (param->getName (64) == "String type" || param->getName (64) == "Color"))
                param->setValueNotifyingHost (param->getValue() < 0.5f ? 0.9f : 0.1f);
        // VST3 and LV2 hosts hand parameter changes to the plug-in with its next block:
        // the state is taken once they have been played.
        const auto ra = playPlain (*a);
        tovalin::test::dispatchPendingMessages();
        juce::MemoryBlock state;
        a->getStateInformation (state);
        auto b = host.create();
        b->setStateInformation (state.getData(), (int) state.getSize());
        const auto rb = playPlain (*b);
        auto fresh = host.create();
        const auto rf = playPlain (*fresh);
        // The changed strings are installed at a block that depends on the precomputation
        // thread's timing, in the first instance as in the restored one: the same within
        // rounding (the promise of identical samples holds once installs have settled).
        check (ra.peak() > 1.0e-3 && maxDifference (ra, rb) < 1.0e-4 && maxDifference (ra, rf) > 1.0e-3,
               "a restored state renders the same samples (difference " + juce::String (maxDifference (ra, rb), 6) +
                   "; from a fresh instance " + juce::String (maxDifference (ra, rf), 3) + ")");

        // Damaged chunks: the instance keeps working.
        juce::Random random (3);
        std::vector<juce::MemoryBlock> damaged;
        damaged.emplace_back (state.getData(), state.getSize() / 2);
        juce::MemoryBlock noise (state.getSize());
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);
        damaged.push_back (noise);
        damaged.emplace_back();
        bool working = true;
        for (auto& chunk : damaged)
        {
            auto c = host.create();
            c->setStateInformation (chunk.getData(), (int) chunk.getSize());
            const auto r = playPlain (*c);
            working = working && r.finite && r.peak() > 1.0e-3;
        }
        {
            // Our own chunk damaged inside an intact host state.
            auto c = host.create();
            restoreEdited (formatName, *a, *c, damageChunk);
            const auto r = playPlain (*c);
            working = working && r.finite && r.peak() > 1.0e-3;
        }
        check (working, "damaged state chunks leave the instance playing");
    }

    // Parameter changes from another thread while blocks run.
    {
        auto p = host.create();
        const auto params = host.ourParameters (*p);
        std::atomic<bool> done{false};
        std::thread changer (
            [&]
            {
                juce::Random random (5);
                while (! done)
                {
                    for (auto* param : params)
                        if (param != nullptr)
                            param->setValueNotifyingHost (random.nextFloat());
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
        const auto r = play (*p, 48000, 96000, 4800, {256, 100, 1024}, {}, false);
        done = true;
        changer.join();
        tovalin::test::dispatchPendingMessages();
        check (r.finite, "parameter changes from another thread while blocks run");
    }

    // Calls in unusual orders: process before prepare, release twice, prepare twice.
    {
        auto p = host.create();
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        // JUCE's VST 2.4 host itself has no buffers before it is prepared (its
        // processBlock would crash, whatever the plug-in), so it is spared that call.
        if (formatName != "VST")
            p->processBlock (buffer, midi);
        p->releaseResources();
        p->releaseResources();
        p->prepareToPlay (44100, 256);
        p->prepareToPlay (48000, 128);
        const auto r = playPlain (*p);
        check (r.finite && r.peak() > 1.0e-3, "process before prepare, release twice, prepare twice: still plays");
    }

    // The editor, when there is one, opened and closed many times.
    if (main->hasEditor())
    {
        bool sized = true;
        for (int i = 0; i < 10; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (main->createEditorIfNeeded());
            if (editor == nullptr)
            {
                sized = false;
                break;
            }
            sized = sized && editor->getWidth() == 721 && editor->getHeight() == 292;
            tovalin::test::dispatchPendingMessages();
        }
        check (sized, "the editor (721 x 292) opened and closed ten times");
    }
    else
    {
        std::printf ("        no editor\n");
    }
}
} // namespace

namespace tovalin::test
{
void forgiveXErrors();
}

int main (int argc, char** argv)
{
    if (argc < 3 || (juce::String (argv[1]) == "LV2" && argc < 4))
    {
        std::fprintf (stderr, "usage: tovalin-plugin-check VST|VST3|LV2 <plug-in file> [<LV2 URI>]\n");
        return 2;
    }
    const juce::String formatName (argv[1]);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    // The instrument reads the user's preferences and presets: a folder of its own
    // keeps every run alike.
    const tovalin::TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    // A bare X server draws harmless protocol errors that Xlib would end the process on.
    tovalin::test::forgiveXErrors();

    Host host;
    host.formatName = formatName;
    juce::AudioPluginFormat* format = nullptr;
    if (formatName == "VST")
        format = new juce::VSTPluginFormat();
    else if (formatName == "VST3")
        format = new juce::VST3PluginFormat();
    else if (formatName == "LV2")
        format = new juce::LV2PluginFormat();
    if (format == nullptr)
    {
        std::fprintf (stderr, "unknown format %s\n", argv[1]);
        return 2;
    }
    host.formats.addFormat (format);

    juce::String identifier = file.getFullPathName();
    if (formatName == "LV2")
    {
        format->searchPathsForPlugins (juce::FileSearchPath (file.getParentDirectory().getFullPathName()), false);
        identifier = argv[3];
        host.lv2Uri = identifier;
    }
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "%s: no %s plug-in found in %s\n", argv[0], argv[1], identifier.toRawUTF8());
        return 2;
    }
    host.description = *found[0];
    runChecks (host, formatName);
    std::printf ("%s: %s\n", formatName.toRawUTF8(),
                 failures == 0 ? "all checks passed" : (juce::String (failures) + " checks FAILED").toRawUTF8());
    return failures == 0 ? 0 : 1;
}
