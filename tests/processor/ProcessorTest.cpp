/*
 * Tests TovalinPlugin the way a host drives it: its identity, silence at an unsupported rate and
 * before preparation, and channel 0 copied to every output. It checks note timing through the
 * chord detection delay and the rate converter's leftover, that malformed MIDI is dropped, and
 * that the host's floating-point control state is restored. It also covers reset, no heap
 * allocation while processing, state chunk round trips, preference ranges, and the reported
 * latency and tail. Most timing tests set a large chordsDetectionDelay so notes stay in the
 * guitarist's queue, where their note and remaining time can be read through inside(plugin).
 */
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <new>

#include <xmmintrin.h>

using namespace tovalin;

namespace
{
// One note-on at a sample offset: note 64 on channel 1 by default, velocity 100.
juce::MidiBuffer noteOnAt (int sample, int note = 64, int channel = 1)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), sample);
    return m;
}

// Prefills every channel so a test can tell whether processing overwrote its input.
void fillWith (juce::AudioBuffer<float>& b, float v)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), v, b.getNumSamples());
}

struct Processor : ::testing::Test
{
    TovalinPlugin plugin;

    // Zero inputs and the given output count are set before prepareToPlay, so the plugin is
    // prepared for that layout.
    void prepare (double rate, int block, int channels = 2)
    {
        plugin.setPlayConfigDetails (0, channels, rate, block);
        plugin.prepareToPlay (rate, block);
    }

    // midi is taken by value, so a temporary can be passed and the caller's buffer is left alone.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer midi = {}) { plugin.processBlock (buffer, midi); }
};
} // namespace

TEST_F (Processor, PresentsItselfAsAnInstrument)
{
    EXPECT_EQ (plugin.getName(), juce::String ("Tovalin"));
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_FALSE (inside (plugin).disabled);
    EXPECT_TRUE (inside (plugin).constructed);
    EXPECT_EQ (plugin.getOutputChannelName (0), juce::String ("1"));
}

// At 50 kHz the rate is still recorded but flagged as unsupported, and blocks come out silent
// despite a note and a filled buffer. Preparing at 48 kHz sets the flag, and releaseResources
// leaves it set.
TEST_F (Processor, AnUnsupportedRateIsAcceptedButSilent)
{
    prepare (50000, 256);
    EXPECT_FALSE (inside (plugin).rateSupported);
    EXPECT_FLOAT_EQ (inside (plugin).hostSampleRate, 50000.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    fillWith (buffer, 0.7f);
    process (buffer, noteOnAt (10));
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f);

    prepare (48000, 256);
    EXPECT_TRUE (inside (plugin).rateSupported);
    plugin.releaseResources();
    EXPECT_TRUE (inside (plugin).rateSupported);
}

// Before any prepareToPlay, a block clears whatever the buffer held.
TEST_F (Processor, ABlockBeforePreparationIsSilent)
{
    juce::AudioBuffer<float> buffer (2, 64);
    fillWith (buffer, 0.3f);
    process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

// For 1, 2 and 4 outputs, every channel past 0 must equal channel 0 sample for sample. Twelve
// blocks of 128 give the note time to come through the body filter.
TEST_F (Processor, EveryOutputChannelGetsChannelZero)
{
    for (int channels : {1, 2, 4})
    {
        prepare (96000, 128, channels);
        float loudest = 0.0f;
        for (int b = 0; b < 12; ++b) // past the body filter's latency
        {
            juce::AudioBuffer<float> buffer (channels, 128);
            fillWith (buffer, 0.25f);
            if (b == 0)
                process (buffer, noteOnAt (3));
            else
                process (buffer);
            for (int c = 1; c < channels; ++c)
                for (int i = 0; i < 128; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), buffer.getSample (0, i)) << channels << " channels";
            loudest = std::max (loudest, buffer.getMagnitude (0, 0, 128));
        }
        EXPECT_GT (loudest, 0.0f) << "the note sounds";
    }
}

// With a 1000-sample delay and 512-sample blocks, a note at sample 100 stays queued. After the
// block its time reads 100 + 1000 - 512 = 588.
TEST_F (Processor, ANoteOnChannelOneIsQueuedForTheChordDetectionDelay)
{
    prepare (44100, 512);
    plugin.setPreference ("chordsDetectionDelay", 1000);
    juce::AudioBuffer<float> buffer (2, 512);
    process (buffer, noteOnAt (100));
    ASSERT_EQ (inside (plugin).guitarist.queue().size(), 1);
    EXPECT_EQ (inside (plugin).guitarist.queue().front().time, 100 + 1000 - 512);

    // A note-off before its start cancels it.
    juce::MidiBuffer off;
    // A note-off that arrives before the queued note starts removes it.
    off.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    process (buffer, off);
    EXPECT_TRUE (inside (plugin).guitarist.queue().empty());
}

// With no delay, the note is played inside its own block and nothing stays queued.
TEST_F (Processor, WithNoDelayTheGestureIsPlayedInsideItsBlock)
{
    prepare (44100, 512);
    plugin.setPreference ("chordsDetectionDelay", 0);
    juce::AudioBuffer<float> buffer (2, 512);
    process (buffer, noteOnAt (100));
    EXPECT_TRUE (inside (plugin).guitarist.queue().empty());
}

// At 192 kHz the leftover from the previous block shortens the chunk, so events in
// the block's last samples map beyond it; they are delivered all the same, in order.
TEST_F (Processor, EventsBeyondTheChunkAreStillDelivered)
{
    // Blocks run, at most five, until the converter holds a leftover. Then notes at the block's
    // last two samples must both be queued, in their order.
    prepare (192000, 64);
    plugin.setPreference ("chordsDetectionDelay", 100000);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 5 && inside (plugin).rateConverter.pendingOverflow() == 0; ++i)
        process (buffer);
    ASSERT_GT (inside (plugin).rateConverter.pendingOverflow(), 0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 62);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 63);
    process (buffer, midi);
    ASSERT_EQ (inside (plugin).guitarist.queue().size(), 2);
    EXPECT_EQ (inside (plugin).guitarist.queue().at (0).note, 60);
    EXPECT_EQ (inside (plugin).guitarist.queue().at (1).note, 62);
}

// A block no longer than the leftover renders nothing; its events wait for the next one.
TEST_F (Processor, EventsOfABlockThatRendersNothingAreDeliveredNext)
{
    // After a 509-sample block leaves an overflow, a 1-sample block may render nothing. Either way
    // its note must end up queued.
    prepare (192000, 512);
    plugin.setPreference ("chordsDetectionDelay", 100000);
    juce::AudioBuffer<float> big (2, 509);
    process (big);
    ASSERT_GE (inside (plugin).rateConverter.pendingOverflow(), 1);

    juce::AudioBuffer<float> one (2, 1);
    process (one, noteOnAt (0, 70));
    // Both outcomes are accepted: delivered in the 1-sample block, or after the following blocks.
    if (inside (plugin).guitarist.queue().empty())
    {
        process (one);
        process (big);
    }
    ASSERT_EQ (inside (plugin).guitarist.queue().size(), 1);
    EXPECT_EQ (inside (plugin).guitarist.queue().front().note, 70);
}

// A 20000-sample block spans several chunks. The note at 15000 gets time 15000 + 1000000 - 20000 =
// 995000, as if placed by its own sample.
TEST_F (Processor, BlocksLongerThanOneChunkPlaceEventsByTheirTime)
{
    prepare (44100, 512);
    plugin.setPreference ("chordsDetectionDelay", 1000000);
    juce::AudioBuffer<float> buffer (2, 20000);
    process (buffer, noteOnAt (15000));
    ASSERT_EQ (inside (plugin).guitarist.queue().size(), 1);
    EXPECT_EQ (inside (plugin).guitarist.queue().front().time, 15000 + 1000000 - 20000);
}

// Only the well-formed note-on at offset 5 is queued, even at velocity 1; the truncated note-on,
// system messages and stray data bytes are dropped.
TEST_F (Processor, MalformedAndSystemMessagesAreIgnored)
{
    prepare (48000, 256);
    plugin.setPreference ("chordsDetectionDelay", 100000);
    juce::MidiBuffer midi;
    const juce::uint8 truncatedNoteOn[] = {0x90, 60};
    const juce::uint8 sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const juce::uint8 clock[] = {0xF8};
    const juce::uint8 strayData[] = {0x40, 0x40, 0x40};
    midi.addEvent (truncatedNoteOn, 2, 1);
    midi.addEvent (sysex, 6, 2);
    midi.addEvent (clock, 1, 3);
    midi.addEvent (strayData, 3, 4);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 1), 5);
    juce::AudioBuffer<float> buffer (2, 256);
    process (buffer, midi);
    ASSERT_EQ (inside (plugin).guitarist.queue().size(), 1);
    EXPECT_EQ (inside (plugin).guitarist.queue().front().note, 64);
}

TEST_F (Processor, TheHostsFloatingPointStateIsRestored)
{
    prepare (88200, 128);
    // before is put back at the end, so later tests run with the original register.
    const unsigned int before = _mm_getcsr();
    _mm_setcsr (before & ~0x8040u);
    // Both readings mask out the same low bits, so only the control state the host set is
    // compared, not flags raised during the block.
    const unsigned int hostState = _mm_getcsr() & ~0x3Fu;
    juce::AudioBuffer<float> buffer (2, 128);
    process (buffer, noteOnAt (5));
    EXPECT_EQ (_mm_getcsr() & ~0x3Fu, hostState);
    _mm_setcsr (before);
}

TEST_F (Processor, ResetEngineClearsTheFingeringAndTheQueue)
{
    prepare (44100, 256);
    plugin.setPreference ("chordsDetectionDelay", 100000);
    juce::AudioBuffer<float> buffer (2, 256);
    process (buffer, noteOnAt (5));
    // A string is fingered by hand so that reset has a fingering to clear.
    inside (plugin).fingering.setString (0, 52, 0, StringState::Single);
    plugin.resetEngine();
    EXPECT_TRUE (inside (plugin).guitarist.queue().empty());
    EXPECT_EQ (inside (plugin).fingering.note[0], -1);
    EXPECT_EQ (inside (plugin).fingering.state[0], StringState::Free);
}

// For each rate, one warm-up block runs first. Then 20 full blocks and 20 one-sample blocks, each
// carrying notes, a sustain controller, the pitch wheel and mapped controllers, must make no
// counted allocation on this thread.
TEST_F (Processor, ProcessBlockDoesNotAllocateInSteadyState)
{
    if (! heap::allocationsAreCounted())
        GTEST_SKIP() << "allocations are counted in ordinary builds";
    for (int rate : {44100, 48000, 192000, 22050})
    {
        prepare (rate, 512);
        plugin.setPreference ("chordsDetectionDelay", 300);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // The event storage is reserved ahead, so adding events never grows it.
        midi.ensureSize (1024);
        process (buffer, midi);

        for (int i = 0; i < 8; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 52 + i * 3, (juce::uint8) 100), i * 60);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 7);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 8);
        // Mapped sources of the default set: vibrato, a held mode and a latched one.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 40), 9);
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90), 10);
        midi.addEvent (juce::MidiMessage::noteOff (1, 48), 200);
        midi.addEvent (juce::MidiMessage::noteOn (1, 51, (juce::uint8) 90), 210);

        juce::AudioBuffer<float> odd (2, 1);
        heap::resetCountedAllocations();
        heap::countAllocationsOnThisThread (true);
        for (int i = 0; i < 20; ++i)
            plugin.processBlock (buffer, midi);
        for (int i = 0; i < 20; ++i)
            plugin.processBlock (odd, midi);
        heap::countAllocationsOnThisThread (false);
        EXPECT_EQ (heap::countedAllocations(), 0) << rate << "\n" << heap::whereCountedAllocationsWere();
    }
}

// The state is XML with root TovalinSettings and is read back. Bytes that are not a state, and
// null with size 0, must be ignored, leaving the plugin constructed.
TEST_F (Processor, StateChunkRoundTripsAndForeignDataIsIgnored)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TovalinSettings"));
    plugin.setStateInformation (state.getData(), (int) state.getSize());

    const char garbage[] = "VC2!\xff\xff\xff\x7f<not xml";
    plugin.setStateInformation (garbage, (int) sizeof (garbage));
    plugin.setStateInformation (nullptr, 0);
    EXPECT_TRUE (inside (plugin).constructed);
}

// Out-of-range preferences are adjusted and setPreference still returns true. Latency 300 becomes
// 512 and 0 becomes 2, harmonics 0 becomes 1, performanceLevel 7 becomes 2, and bend -1 becomes 0.
// An unknown name returns false.
TEST_F (Processor, PreferencesFollowTheirRangeRules)
{
    EXPECT_TRUE (plugin.setPreference ("samplesOfLatency", 300));
    EXPECT_EQ (inside (plugin).settings.samplesOfLatency, 512);
    EXPECT_TRUE (plugin.setPreference ("samplesOfLatency", 0));
    EXPECT_EQ (inside (plugin).settings.samplesOfLatency, 2);
    EXPECT_TRUE (plugin.setPreference ("harmonics", 0));
    EXPECT_EQ (inside (plugin).settings.harmonics, 1);
    EXPECT_TRUE (plugin.setPreference ("performanceLevel", 7));
    EXPECT_EQ (inside (plugin).settings.performanceLevel, 2);
    EXPECT_TRUE (plugin.setPreference ("bend", -1));
    EXPECT_EQ (inside (plugin).settings.bend, 0);
    EXPECT_TRUE (plugin.setPreference ("chordsDetectionDelay", 441));
    EXPECT_EQ (inside (plugin).guitarist.chordDetectionDelay, 441);
    EXPECT_FALSE (plugin.setPreference ("volume", 1));
}

// Changes made while holding the callback lock, including a toggle and values that cross the 1/128
// threshold, must make no counted allocation.
TEST_F (Processor, ParameterChangesOnTheAudioThreadDoNotAllocate)
{
    if (! heap::allocationsAreCounted())
        GTEST_SKIP() << "allocations are counted in ordinary builds";
    prepare (44100, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    process (buffer);
    const juce::ScopedLock sl (plugin.getCallbackLock()); // as a mapped action runs
    heap::resetCountedAllocations();
    heap::countAllocationsOnThisThread (true);
    for (int i = 0; i < 10; ++i)
    {
        plugin.setParameter (ParameterTable::Volume, 0.1f * (float) i);
        plugin.setParameter (ParameterTable::PitchBend, 0.05f * (float) i);
        plugin.setParameter (ParameterTable::ToggleLegato, (float) (i % 2));
        plugin.setParameter (ParameterTable::Color, 0.1f * (float) i);
    }
    heap::countAllocationsOnThisThread (false);
    EXPECT_EQ (heap::countedAllocations(), 0) << heap::whereCountedAllocationsWere();
}

// Both parts are counted in 44.1 kHz samples and scaled to the host rate. At 44.1 kHz the latency
// is 441 + 256 = 697. At 96 kHz it is about 697 × 96000 / 44100 ≈ 1517, and with no delay about
// 256 × 2.177 ≈ 557.
TEST_F (Processor, TheReportedLatencyIsTheChordDelayAndTheBodyFilterInHostSamples)
{
    plugin.setPreference ("chordsDetectionDelay", 441); // 10 ms
    prepare (44100, 256);
    const int partition = inside (plugin).convolver.partitionLength();
    EXPECT_EQ (partition, 256); // the default latency preference
    EXPECT_EQ (plugin.getLatencySamples(), 441 + partition);
    prepare (96000, 256);
    EXPECT_NEAR (plugin.getLatencySamples(), (441 + partition) * 96000.0 / 44100.0, 1.0);
    plugin.setPreference ("chordsDetectionDelay", 0);
    EXPECT_NEAR (plugin.getLatencySamples(), partition * 96000.0 / 44100.0, 1.0);
}

// Hosts stop calling an instrument once its reported tail has passed after the last
// note: the tail must cover the string's release and the body and room's ring.
TEST_F (Processor, TailCoversTheReleaseAndTheBodyAndRoomRing)
{
    prepare (44100, 256);
    plugin.setPreference ("chordsDetectionDelay", 0);
    // Full mix and the largest room step give the longest ring. The body filter is built before
    // playing, as an offline host would have it.
    plugin.getParameters()[ParameterTable::Mix]->setValueNotifyingHost (1.0f);
    plugin.getParameters()[ParameterTable::RoomType]->setValueNotifyingHost (1.0f);
    plugin.finishPendingWork(); // the new body filter is built before playing, as offline
    const double tail = plugin.getTailLengthSeconds();
    ASSERT_GT (tail, 0.5);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    const int noteOffAt = 44100 / 2;
    // Runs to the note-off plus 1.5 tails, so sound past the reported end would be caught.
    for (int pos = 0; pos < noteOffAt + (int) (tail * 44100.0 * 1.5); pos += 256)
    {
        juce::MidiBuffer midi;
        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 57, (juce::uint8) 110), 0);
        if (noteOffAt >= pos && noteOffAt < pos + 256)
            midi.addEvent (juce::MidiMessage::noteOff (2, 57), noteOffAt - pos);
        process (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }
    float peak = 0.0f;
    int lastAudible = 0;
    for (size_t i = 0; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i]));
    // lastAudible is the last sample above peak × 1e-5, that is 100 dB below the peak.
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) > peak * 1e-5f)
            lastAudible = (int) i;
    // The allowed end adds the reported latency and one block of slack to the note-off plus the
    // tail.
    const int reportedEnd = noteOffAt + (int) (tail * 44100.0) + plugin.getLatencySamples() + 256;
    EXPECT_LE (lastAudible, reportedEnd);
    // Not grossly over-reported either: the ring lasts most of the reported tail.
    EXPECT_GT (lastAudible, noteOffAt + (int) (tail * 44100.0 * 0.5));
}
