// What a plug-in host sees of the processor, and what a host may do to it: the
// parameters' permanent ids and reported defaults, the bus layouts, the latency, and
// calls in any order.
#include "processor/HostParameter.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace tovalin;
using P = ParameterTable;

namespace
{
/** Renders a few notes after prepareToPlay and returns channel 0. */
std::vector<float> renderNotes (TovalinPlugin& plugin, double rate = 44100, int block = 512, int blocks = 60)
{
    plugin.setPlayConfigDetails (0, 2, rate, block);
    plugin.prepareToPlay (rate, block);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 2)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 17);
            midi.addEvent (juce::MidiMessage::noteOn (3, 52, (juce::uint8) 90), 200);
        }
        if (b == 30)
            midi.addEvent (juce::MidiMessage::noteOn (1, 71, (juce::uint8) 110), 5);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 1.0e9;
    double m = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max (m, (double) std::abs (a[i] - b[i]));
    return m;
}

double peak (const std::vector<float>& x)
{
    double m = 0.0;
    for (float v : x)
        m = std::max (m, (double) std::abs (v));
    return m;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

struct LatencyListener : juce::AudioProcessorListener
{
    std::atomic<int> latencyChanges{0};
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};
} // namespace

TEST (HostFacing, EveryParameterKeepsItsPermanentStringId)
{
    // Hosts store automation and saved values under these ids: they never change.
    const char* const expected[P::Count] = {"guitarType",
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
    TovalinPlugin plugin;
    ASSERT_EQ (plugin.getParameters().size(), P::Count);
    juce::StringArray seen;
    for (int i = 0; i < P::Count; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (plugin.getParameters()[i]);
        ASSERT_NE (withId, nullptr) << i;
        EXPECT_EQ (withId->getParameterID(), juce::String (expected[i])) << plugin.getParameters()[i]->getName (64);
        seen.addIfNotAlreadyThere (withId->getParameterID());
    }
    EXPECT_EQ (seen.size(), P::Count) << "ids are unique";
}

TEST (HostFacing, TheReportedDefaultsAreWhatAFreshInstancePlays)
{
    // Hosts take the defaults for a fresh instance's values (and Ardour saves them).
    TovalinPlugin plugin;
    const ParameterTable bare{TovalinPlugin::guitarChoices(), TovalinPlugin::roomChoices()};
    int movedByStartupPreset = 0;
    for (auto* p : plugin.getParameters())
    {
        const int i = p->getParameterIndex();
        EXPECT_FLOAT_EQ (p->getDefaultValue(), p->getValue()) << p->getName (64);
        if (std::abs (bare.get (i).value - p->getValue()) > 1.0e-6f)
            ++movedByStartupPreset;
    }
    EXPECT_GT (movedByStartupPreset, 0) << "the startup preset sets values of its own";
}

TEST (HostFacing, AHostThatPushesTheReportedDefaultsChangesNothing)
{
    // A reopened session: the host creates an instance and sets every parameter to the
    // value it stored for a fresh one. The instrument must sound as before.
    TovalinPlugin untouched;
    TovalinPlugin pushed;
    for (auto* p : pushed.getParameters())
        p->setValueNotifyingHost (untouched.getParameters()[p->getParameterIndex()]->getDefaultValue());
    const auto a = renderNotes (untouched);
    const auto b = renderNotes (pushed);
    ASSERT_GT (peak (a), 1.0e-3);
    ASSERT_EQ (a.size(), b.size());
    EXPECT_EQ (a, b);
}

TEST (HostFacing, OnlyTheLayoutsWeMeanAreAccepted)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input;
        Set output;
        bool accepted;
    };
    TovalinPlugin plugin;
    for (const Case& c :
         {Case{Set::disabled(), Set::stereo(), true}, Case{Set::disabled(), Set::mono(), true},
          Case{Set::stereo(), Set::stereo(), false}, Case{Set::mono(), Set::stereo(), false},
          Case{Set::disabled(), Set::quadraphonic(), false}, Case{Set::disabled(), Set::discreteChannels (64), false},
          Case{Set::disabled(), Set::disabled(), false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        if (! c.input.isDisabled())
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
}

TEST (HostFacing, TheLatencyFollowsBothPreferencesAndTheHostIsTold)
{
    TovalinPlugin plugin;
    LatencyListener listener;
    plugin.addListener (&listener);
    plugin.setPlayConfigDetails (0, 2, 48000, 256);
    plugin.prepareToPlay (48000, 256);
    const int before = plugin.getLatencySamples();
    EXPECT_GT (before, 0);

    listener.latencyChanges = 0;
    ASSERT_TRUE (plugin.setPreference ("samplesOfLatency", 1024));
    const int largerPartition = plugin.getLatencySamples();
    EXPECT_GT (largerPartition, before) << "a larger partition is a longer delay";
    EXPECT_EQ (inside (plugin).convolver.partitionLength(), 1024);
    EXPECT_GE (listener.latencyChanges.load(), 1);

    listener.latencyChanges = 0;
    ASSERT_TRUE (plugin.setPreference ("chordsDetectionDelay", 2205)); // 50 ms
    EXPECT_NEAR (plugin.getLatencySamples() - largerPartition, 2205 * 48000.0 / 44100.0, 1.0);
    EXPECT_GE (listener.latencyChanges.load(), 1);
    plugin.removeListener (&listener);
}

TEST (HostFacing, CallsInAnyOrderNeitherCrashNorHang)
{
    TovalinPlugin plugin;
    juce::AudioBuffer<float> buffer (2, 300);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);

    // Before any preparation: silence.
    buffer.clear();
    plugin.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 300), 0.0f);

    // A state before preparation, release before preparation and twice.
    juce::MemoryBlock state;
    {
        TovalinPlugin other;
        other.setParameterNotifyingHost (P::StringType, 1.0f);
        other.getStateInformation (state);
    }
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    plugin.releaseResources();
    plugin.releaseResources();

    // Preparations without release, with other rates and block sizes, blocks larger
    // and smaller than announced, and a rate change between two blocks.
    const double rates[] = {44100, 96000, 22050, 48000, 192000, 44100};
    const int blocks[] = {64, 4096, 1, 300, 17, 512};
    for (int k = 0; k < 6; ++k)
    {
        plugin.setPlayConfigDetails (0, 2, rates[k], blocks[k]);
        plugin.prepareToPlay (rates[k], blocks[k]);
        for (int size : {blocks[k], 1, 4096, 300})
        {
            juce::AudioBuffer<float> b (2, size);
            b.clear();
            juce::MidiBuffer m;
            m.addEvent (juce::MidiMessage::noteOn (1, 52 + size % 30, (juce::uint8) 90), size / 2);
            plugin.processBlock (b, m);
            ASSERT_TRUE (allFinite (b)) << rates[k] << " Hz, " << size;
        }
    }
    EXPECT_EQ (inside (plugin).parameters.get (P::StringType).getText(), juce::String ("Steel"));
    plugin.releaseResources();
    plugin.releaseResources();
    buffer.clear();
    plugin.processBlock (buffer, midi); // after release: no crash
    EXPECT_TRUE (allFinite (buffer));
}

TEST (HostFacing, AnInstanceIsDestroyedWhileAnotherPlays)
{
    TovalinPlugin playing;
    playing.setPlayConfigDetails (0, 2, 44100, 256);
    playing.prepareToPlay (44100, 256);
    std::atomic<bool> stop{false};
    std::atomic<int> blocksPlayed{0};
    std::atomic<bool> finite{true};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> b (2, 256);
            int n = 0;
            while (! stop)
            {
                juce::MidiBuffer m;
                if (n++ % 40 == 0)
                    m.addEvent (juce::MidiMessage::noteOn (1, 55 + n % 20, (juce::uint8) 100), 10);
                b.clear();
                const juce::ScopedLock sl (playing.getCallbackLock());
                playing.processBlock (b, m);
                finite = finite && allFinite (b);
                ++blocksPlayed;
            }
        });
    for (int i = 0; i < 3; ++i)
    {
        auto doomed = std::make_unique<TovalinPlugin>();
        renderNotes (*doomed, 48000, 256, 8);
        doomed.reset();
    }
    // The other instance is still playing.
    const int before = blocksPlayed.load();
    while (blocksPlayed.load() < before + 20)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
}

namespace
{
/** Silent blocks while the precomputation thread computes and installs what the
    last changes asked for, as a host's idle moments would. */
void settleAfterChanges (TovalinPlugin& plugin)
{
    plugin.setPlayConfigDetails (0, 2, 44100, 512);
    plugin.prepareToPlay (44100, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 8; ++i)
    {
        juce::MidiBuffer none;
        plugin.processBlock (buffer, none);
        plugin.finishPendingWork();
    }
    plugin.releaseResources();
}
} // namespace

// Strings recomputed on the precomputation thread (any change of a sound parameter)
// keep each string's own data: a sound changed and changed back plays as before, and a
// state saved after such changes restores the same sound (a VST3 host showed both
// wrong: every string had become the low E string's model).
TEST (HostFacing, ASoundChangedAndChangedBackPlaysAsBefore)
{
    for (int id : {P::StringType, P::Color})
    {
        TovalinPlugin untouched, changed;
        untouched.setCurrentProgram (7);
        changed.setCurrentProgram (7);
        auto* param = changed.getParameters()[id];
        const float before = param->getValue();
        param->setValueNotifyingHost (before < 0.5f ? 0.9f : 0.1f);
        settleAfterChanges (changed);

        juce::MemoryBlock state;
        changed.getStateInformation (state);
        TovalinPlugin restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        const auto asChanged = renderNotes (changed);
        changed.releaseResources();
        const auto asRestored = renderNotes (restored);
        ASSERT_GT (peak (asChanged), 1.0e-3);
        // Strings computed at start and strings recomputed later round alike within
        // far below hearing; the fault gave differences near the sound's own level.
        const double tolerance = peak (asChanged) * 1.0e-5;
        EXPECT_LT (maxDifference (asChanged, asRestored), tolerance)
            << param->getName (64) << ": a restored state sounds as saved";

        param->setValueNotifyingHost (before);
        settleAfterChanges (changed);
        const auto changedBack = renderNotes (changed);
        const auto reference = renderNotes (untouched);
        EXPECT_LT (maxDifference (changedBack, reference), tolerance)
            << param->getName (64) << " changed and changed back";
    }
}

// While blocks may run, a guitar change is built and loaded off the audio thread (the
// precomputation thread): a host preparing and releasing meanwhile (a VST3 host does
// both around every run) must not meet the load in the body filter.
TEST (HostFacing, AGuitarChangeMeetsPreparesAndReleases)
{
    TovalinPlugin plugin;
    plugin.setPlayConfigDetails (0, 2, 44100, 256);
    plugin.prepareToPlay (44100, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    bool finite = true;
    for (int i = 0; i < 60; ++i)
    {
        plugin.getParameters()[P::GuitarType]->setValueNotifyingHost ((float) (i % 9) / 8.0f);
        for (int k = 0; k < 20; ++k)
        {
            plugin.releaseResources();
            plugin.prepareToPlay (k % 2 == 0 ? 48000 : 44100, 256);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 100), 10);
            {
                const juce::ScopedLock host (plugin.getCallbackLock()); // as hosts hold it
                plugin.processBlock (buffer, midi);
            }
            finite = finite && allFinite (buffer);
        }
    }
    plugin.finishPendingWork();
    EXPECT_TRUE (finite);
    EXPECT_EQ (inside (plugin).parameters.get (P::GuitarType).getText(), TovalinPlugin::guitarChoices()[59 % 9]);
}

// A host automating every parameter from a thread of its own, every 2 ms with values at
// random, while blocks of changing sizes play chords and single notes: the output stays
// finite, whatever combination of settings the blocks meet.
TEST (HostFacing, RandomAutomationFromAnotherThreadKeepsTheOutputFinite)
{
    for (const unsigned seed : {5u, 6u, 7u})
    {
        TovalinPlugin plugin;
        plugin.setPlayConfigDetails (0, 2, 48000, 1024);
        plugin.prepareToPlay (48000, 1024);
        std::atomic<bool> done{false};
        std::thread host (
            [&]
            {
                juce::Random random ((juce::int64) seed);
                while (! done)
                {
                    for (auto* param : plugin.getParameters())
                        param->setValueNotifyingHost (random.nextFloat());
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
        juce::AudioBuffer<float> buffer (2, 1024);
        const int sizes[] = {256, 100, 1024};
        bool finite = true;
        int firstFault = -1;
        for (int k = 0, pos = 0; pos < 48000 * 4 && finite; ++k)
        {
            const int n = sizes[k % 3];
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            view.clear();
            juce::MidiBuffer midi;
            if (k % 40 == 0)
                for (int note : {60, 64, 67})
                    midi.addEvent (juce::MidiMessage::noteOn (1, note + k % 12, (juce::uint8) 90), 0);
            if (k % 40 == 20)
                midi.addEvent (juce::MidiMessage::noteOn (3, 50, (juce::uint8) 110), n / 2);
            if (k % 40 == 30)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            {
                const juce::ScopedLock sl (plugin.getCallbackLock());
                plugin.processBlock (view, midi);
            }
            finite = allFinite (view);
            if (! finite)
                firstFault = pos;
            pos += n;
        }
        done = true;
        host.join();
        EXPECT_TRUE (finite) << "seed " << seed << ": first non-finite block at sample " << firstFault;
    }
}

// While the body filter is rebuilt the instrument plays silence itself and never shows
// the host a suspended processor: JUCE's LV2 wrapper, finding one suspended, copies its
// unprocessed buffer (stale samples, or memory never written) to the host's outputs.
TEST (HostFacing, ARebuildIsSilentWithoutSuspendingTheProcessor)
{
    TovalinPlugin plugin;
    plugin.setPlayConfigDetails (0, 2, 44100, 256);
    plugin.prepareToPlay (44100, 256);
    std::atomic<bool> done{false}, everSuspended{false};
    std::atomic<int> blocks{0};
    std::thread host (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! done)
            {
                const juce::ScopedLock sl (plugin.getCallbackLock());
                everSuspended = everSuspended || plugin.isSuspended();
                plugin.processBlock (buffer, midi);
                ++blocks;
            }
        });
    for (int i = 1; i <= 12; ++i)
    {
        const int before = inside (plugin).bodyFilterBuilds();
        plugin.getParameters()[P::GuitarType]->setValueNotifyingHost ((float) (i % 9) / 8.0f);
        for (int wait = 0; wait < 200 && inside (plugin).bodyFilterBuilds() == before; ++wait)
        {
            plugin.finishPendingWork();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
    done = true;
    host.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GE (inside (plugin).bodyFilterBuilds(), 12);
    EXPECT_FALSE (everSuspended.load());

    // A block that comes while the audio is held is silent, whatever the buffer held.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    inside (plugin).holdAudio (true);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 256);
    plugin.processBlock (buffer, midi);
    inside (plugin).holdAudio (false);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);

    // Holds from two threads' rebuilds nest: the first to finish leaves the audio held
    // for the other.
    inside (plugin).holdAudio (true);
    inside (plugin).holdAudio (true);
    inside (plugin).holdAudio (false);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 256);
    plugin.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    inside (plugin).holdAudio (false);
    EXPECT_FALSE (inside (plugin).isAudioHeld());
}

// A host holds the callback lock around every block, and its audio thread must never
// wait for another thread: a restored state (new mappings, a new sound precision, a new
// guitar) and the rebuilds it starts complete while that lock is held elsewhere.
TEST (HostFacing, ARestoreAndItsRebuildsNeverNeedTheCallbackLock)
{
    juce::MemoryBlock state;
    {
        TovalinPlugin source;
        source.getActionMapper().clearMappings();
        source.setPreference ("performanceLevel", 0);
        source.getParameters()[P::GuitarType]->setValueNotifyingHost (5.0f / 8.0f);
        source.getStateInformation (state);
    }
    TovalinPlugin plugin;
    plugin.setPreference ("performanceLevel", 2);
    plugin.setPlayConfigDetails (0, 2, 44100, 256);
    plugin.prepareToPlay (44100, 256);
    plugin.finishPendingWork();
    ASSERT_FALSE (plugin.getActionMapper().mappingsOf (1).empty()); // the default set maps the wheel
    const int buildsBefore = inside (plugin).bodyFilterBuilds();

    std::atomic<bool> locked{false}, release{false}, restored{false};
    std::thread host (
        [&]
        {
            const juce::ScopedLock sl (plugin.getCallbackLock());
            locked = true;
            while (! release)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    while (! locked)
        std::this_thread::yield();
    std::thread restore (
        [&]
        {
            plugin.setStateInformation (state.getData(), (int) state.getSize());
            plugin.finishPendingWork();
            restored = true;
        });
    for (int waited = 0; waited < 20000 && ! restored; waited += 5)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    const bool restoredWhileLocked = restored;
    release = true;
    host.join();
    restore.join();

    EXPECT_TRUE (restoredWhileLocked) << "the restore waited for the callback lock";
    EXPECT_TRUE (plugin.getActionMapper().mappingsOf (1).empty());
    EXPECT_GT (inside (plugin).bodyFilterBuilds(), buildsBefore);
    EXPECT_NEAR (plugin.getParameters()[P::GuitarType]->getValue(), 5.0f / 8.0f, 1e-6f);
}

TEST (HostFacing, NotesPlayedAgainAfterAReleaseSoundTheSame)
{
    // A host releases and prepares again between takes (a transport stop, an
    // offline export after a realtime pass): the same notes must give the same bits.
    // Two things used to carry over: a centred pitch bend nudged each newly built
    // string's fretting point one step off its rest at its first note, and the body
    // filter, left awake by the first take, started its transform frames elsewhere.
    TovalinPlugin plugin;
    const auto first = renderNotes (plugin);
    ASSERT_GT (peak (first), 1.0e-3);
    plugin.releaseResources();
    const auto second = renderNotes (plugin);
    EXPECT_EQ (maxDifference (first, second), 0.0);
    plugin.releaseResources();
    plugin.releaseResources();
    EXPECT_EQ (maxDifference (first, renderNotes (plugin)), 0.0);

    TovalinPlugin fresh;
    EXPECT_EQ (maxDifference (first, renderNotes (fresh)), 0.0);
}
