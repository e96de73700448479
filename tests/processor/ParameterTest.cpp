/*
 * Tests the parameter table behind TovalinPlugin, both through the host's parameter list and
 * through the internal table reached with inside(plugin). It covers the count, order, defaults and
 * step texts of the parameters, the 1/128 threshold that decides when a change fires, forced
 * toggles, and how palm and harmonics exclude each other as the host sees it. It also covers
 * reading and writing preset XML and how changes reach a sounding string. Each test gets a fresh
 * plugin from the fixture. Changes made off the audio thread are checked only after a block has
 * run or pending work is finished, because several of them land at the start of the next block.
 */
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace tovalin;
using P = ParameterTable;

namespace
{
// Fixture: a fresh plugin for each test, constructed but not prepared unless a test calls
// prepareToPlay itself.
struct Parameters : ::testing::Test
{
    TovalinPlugin plugin;
    // Returns the internal Param by table id, so tests can read fields the host never sees, such
    // as value, lastFiredValue, forced and neutralValue.
    Param& param (int id) { return inside (plugin).parameters.get (id); }
};

/** What the host is told. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Every per-parameter notification in arrival order, as (host index, normalized value) pairs;
    // the palm test searches it for the harmonics switch-off.
    std::vector<std::pair<int, float>> changes;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    // Whole-processor changes are not recorded; only per-parameter ones are checked.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

// The host list and allNames follow different orders: Volume is host index 4 but first in
// allNames. Only 18 of the 22 names are in listedNames.
TEST_F (Parameters, TwentyTwoInTheirOrderWithTheirDefaults)
{
    ASSERT_EQ (plugin.getParameters().size(), 22);
    EXPECT_EQ (plugin.getParameters()[4]->getName (100), juce::String ("Volume"));
    EXPECT_EQ (inside (plugin).parameters.allNames[0], juce::String ("Volume"));
    EXPECT_EQ (inside (plugin).parameters.allNames[14], juce::String ("Guitar type"));
    EXPECT_EQ (inside (plugin).parameters.listedNames.size(), 18);
    EXPECT_EQ (inside (plugin).parameters.listedNames[17], juce::String ("Toggle sustain"));
    // RoomType defaults to 0.6, which reads as the step "Medium 2".
    EXPECT_FLOAT_EQ (param (P::RoomType).value, 0.6f);
    EXPECT_EQ (param (P::RoomType).getText(), juce::String ("Medium 2"));
    EXPECT_EQ (param (P::ToggleChords).getText(), juce::String ("On"));
    EXPECT_FLOAT_EQ (param (P::PitchBend).neutralValue, 0.5f);
    // Host index 13 is the one reported when harmonics switches off in the palm test, and it is a
    // meta parameter; index 15 is not.
    EXPECT_TRUE (plugin.getParameters()[13]->isMetaParameter());
    EXPECT_FALSE (plugin.getParameters()[15]->isMetaParameter());
    // id starts at -1, so a lookup that leaves it untouched cannot pass the check for 21.
    int id = -1;
    EXPECT_TRUE (inside (plugin).parameters.findId ("Twang", id));
    EXPECT_EQ (id, 21);
}

TEST_F (Parameters, OnlyChangesOfMoreThanOneIn128Count)
{
    plugin.setParameter (P::Color, 0.5f); // the reference, whatever the first preset set
    // Guards the rest of the test: if this set had not fired, the later distances would be
    // measured from some other reference.
    ASSERT_FLOAT_EQ (param (P::Color).lastFiredValue, 0.5f);
    plugin.setParameter (P::Color, 0.505f);
    EXPECT_FLOAT_EQ (param (P::Color).value, 0.505f) << "stored";
    EXPECT_FLOAT_EQ (param (P::Color).lastFiredValue, 0.5f) << "but nothing triggered";
    plugin.setParameter (P::Color, 0.51f);
    EXPECT_FLOAT_EQ (param (P::Color).lastFiredValue, 0.51f) << "the new reference";
    EXPECT_TRUE (inside (plugin).precomputationThread.isRecomputePending());
}

// Each case sets a stepped parameter and reads back its step's name, while the host still reads
// back the exact float that was set, not the rounded step.
TEST_F (Parameters, StepsRoundAndNameTheirChoices)
{
    struct Case
    {
        int id;
        float value;
        const char* text;
    };
    for (const Case c : {Case{P::GuitarType, 0.06f, "Corvan's Classical"}, Case{P::GuitarType, 1.0f, "Vastro's Gypsy"},
                         Case{P::GuitarType, 0.5f, "Tamsk's Folk"}, Case{P::RoomType, 0.65f, "Medium 2"},
                         Case{P::StringType, 0.7f, "Steel"}})
    {
        plugin.setParameter (c.id, c.value);
        EXPECT_EQ (param (c.id).getText(), juce::String (c.text)) << c.value;
        EXPECT_FLOAT_EQ (plugin.getParameters()[c.id]->getValue(), c.value);
    }
    // The room was last set to 0.65, and 0.62 rounds to the same step. For stepped parameters the
    // step decides, even though 0.03 is more than 1/128.
    EXPECT_FALSE (param (P::RoomType).hasChangedEnough (0.62f)) << "the same step";
    EXPECT_FLOAT_EQ (param (P::RoomType).valueForText ("Large 2"), 1.0f);
    // Text lookup is exact and case-sensitive; an unknown name gives 0 for a stepped parameter.
    EXPECT_FLOAT_EQ (param (P::RoomType).valueForText ("large 2"), 0.0f) << "exact names only";
    // For a toggle, an unknown text gives 1.0 instead.
    EXPECT_FLOAT_EQ (param (P::ToggleChords).valueForText ("maybe"), 1.0f) << "a toggle's default";
}

// A forced toggle holds its forced value (0.9888 here), which reads as On although it is below 1.
// Any other value sent later clears forced.
TEST_F (Parameters, AForcedToggleReadsOnUntilAnotherValueArrives)
{
    Param& palm = param (P::TogglePalm);
    {
        const juce::ScopedLock pl (inside (plugin).parameters.parameterLock);
        palm.forced = true;
        palm.forcePending = true;
    }
    plugin.setParameterNotifyingHost (P::TogglePalm, palm.getForcedValue());
    EXPECT_FLOAT_EQ (palm.value, 0.9888f);
    EXPECT_EQ (palm.getText(), juce::String ("On"));
    EXPECT_TRUE (palm.forced);
    // A plain 1.0 also reads On, but it is a different value, so forcing ends.
    plugin.setParameterNotifyingHost (P::TogglePalm, 1.0f);
    EXPECT_FALSE (palm.forced);
    EXPECT_FLOAT_EQ (palm.value, 1.0f);
}

// Switching palm on while harmonics is on turns harmonics off. The host is told of that second
// change at index 13, and the guitarist's touch mode follows the toggle left on.
TEST_F (Parameters, PalmAndHarmonicsSwitchEachOtherOffAsTheHostSees)
{
    HostRecorder host;
    plugin.addListener (&host);
    plugin.setParameterNotifyingHost (P::ToggleHarmonics, 1.0f);
    plugin.setParameterNotifyingHost (P::TogglePalm, 1.0f);
    EXPECT_FLOAT_EQ (param (P::ToggleHarmonics).value, 0.0f);
    EXPECT_FLOAT_EQ (param (P::TogglePalm).value, 1.0f);
    const auto harmonicsOff = std::find (host.changes.begin(), host.changes.end(), std::make_pair (13, 0.0f));
    EXPECT_NE (harmonicsOff, host.changes.end()) << "the host is told that harmonics went off";
    EXPECT_EQ (inside (plugin).guitarist.touchMode, Guitarist::TouchMode::Palm);

    // Turning palm off does not bring harmonics back; the touch mode goes to None.
    plugin.setParameterNotifyingHost (P::TogglePalm, 0.0f);
    EXPECT_FLOAT_EQ (param (P::ToggleHarmonics).value, 0.0f) << "switching one off leaves the other";
    EXPECT_EQ (inside (plugin).guitarist.touchMode, Guitarist::TouchMode::None);
    // The listener is a local, so it is removed before it goes out of scope while the fixture's
    // plugin lives on.
    plugin.removeListener (&host);
}

// Unusable entries are skipped: an id beyond the 22, an entry without a value, one without an id,
// and a child that is not a Parameter element. Color is read first and must come out unchanged.
TEST_F (Parameters, ReadParametersSkipsWhatItCannotUse)
{
    juce::XmlElement preset ("Preset");
    auto add = [&preset] (const char* id, const char* value, const char* forced = nullptr)
    {
        auto* e = preset.createNewChildElement ("Parameter");
        if (id != nullptr)
            e->setAttribute ("id", id);
        if (value != nullptr)
            e->setAttribute ("value", value);
        if (forced != nullptr)
            e->setAttribute ("auto", forced);
    };
    add ("30", "0.9");
    add ("6", nullptr);
    add (nullptr, "0.9");
    add ("21", "0.25");
    // auto="1" marks the entry as forced. Legato comes back forced, and the change reaches the
    // guitarist.
    add ("15", "0.9888", "1");
    preset.createNewChildElement ("Other")->setAttribute ("id", 6);
    const float colour = param (P::Color).value;
    plugin.readParameters (preset);
    EXPECT_FLOAT_EQ (param (P::Color).value, colour);
    EXPECT_FLOAT_EQ (param (P::Twang).value, 0.25f);
    EXPECT_TRUE (param (P::ToggleLegato).forced);
    EXPECT_TRUE (inside (plugin).guitarist.legato);

    // writeParameters writes all 22 parameters in host-index order with a title. It writes the
    // forced flag back as auto, so id 21 is Twang, as findId also reports.
    juce::XmlElement written ("Preset");
    inside (plugin).parameters.writeParameters (written);
    ASSERT_EQ (written.getNumChildElements(), 22);
    EXPECT_EQ (written.getChildElement (21)->getStringAttribute ("title"), juce::String ("Twang"));
    EXPECT_EQ (written.getChildElement (15)->getIntAttribute ("auto"), 1);
}

// While restoringState is set, values are stored but no recompute is queued. Once it is cleared,
// moving the guitar from 1.0 to 0.0 is a real step change and queues one.
TEST_F (Parameters, ChangesWhileRestoringStateRequestNoRecompute)
{
    inside (plugin).restoringState = true;
    plugin.setParameter (P::Impedance, 0.9f);
    plugin.setParameter (P::GuitarType, 1.0f);
    EXPECT_FALSE (inside (plugin).precomputationThread.isRecomputePending());
    EXPECT_FLOAT_EQ (param (P::Impedance).value, 0.9f);
    inside (plugin).restoringState = false;
    plugin.setParameter (P::GuitarType, 0.0f);
    EXPECT_TRUE (inside (plugin).precomputationThread.isRecomputePending()) << "a new guitar brings a new admittance";
}

// A note on channel 4 (string 2 per the comment) is started first. String 2's voice and live model
// are then checked after each change and block.
TEST_F (Parameters, SideEffectsReachTheStrings)
{
    plugin.setPlayConfigDetails (0, 2, 44100, 256);
    plugin.prepareToPlay (44100, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (4, 69, (juce::uint8) 100), 0); // string 2, fret 7
    {
        // Blocks run under the callback lock here, as in the other tests in this file.
        const juce::ScopedLock sl (plugin.getCallbackLock());
        plugin.processBlock (buffer, midi);
    }
    StringVoice& voice = *inside (plugin).voices[2];
    const auto block = [&] (juce::MidiBuffer events)
    {
        const juce::ScopedLock sl (plugin.getCallbackLock());
        plugin.processBlock (buffer, events);
    };
    const juce::MidiBuffer none;

    // A playing change from outside the audio thread lands at the start of the next
    // block, while the host already sees the new value.
    plugin.setParameterNotifyingHost (P::Volume, 0.9f);
    EXPECT_FLOAT_EQ (plugin.getParameters()[P::Volume]->getValue(), 0.9f);
    EXPECT_FALSE (voice.gainFading);
    block (none);
    EXPECT_TRUE (voice.gainFading) << "the sounding string glides to its new level";
    // The expected factor at value 0.9 is exp(0.96), about 2.61.
    EXPECT_NEAR (inside (plugin).stringParams[2].volumeFactor, std::exp (0.4f * 2.4f), 1e-5);

    plugin.setParameterNotifyingHost (P::PitchBend, 1.0f);
    block (none); // the bend reaches the mover at the start of the next run
    EXPECT_TRUE (inside (plugin).liveModels[2]->fretMover.bending);
    EXPECT_GT (inside (plugin).liveModels[2]->fretMover.bendTarget, 0.0f);

    // The pluck records are rebuilt off the audio thread while blocks may run (the
    // precomputation thread within 30 ms; here at once, as an offline host has it).
    plugin.setParameterNotifyingHost (P::ExcitationType, 1.0f);
    // finishPendingWork does at once what the precomputation thread would do later, so the new
    // excitation's gestures can be read straight away.
    plugin.finishPendingWork();
    EXPECT_FLOAT_EQ (inside (plugin).velocityMapper.excitation().gestures[0].mass,
                     ExcitationEndpoints::pickSoftGesture.mass);

    // Sustain: a released note rings on, and switching sustain off ends it.
    plugin.setParameterNotifyingHost (P::ToggleSustain, 1.0f);
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (4, 69), 0);
    block (off);
    // With sustain on, the note-off leaves the voice undamped; switching sustain off damps it in
    // the next block.
    EXPECT_FALSE (voice.damping);
    plugin.setParameterNotifyingHost (P::ToggleSustain, 0.0f);
    block (none);
    EXPECT_TRUE (voice.damping);
}

// While another thread holds the callback lock (as a block does), a volume or toggle
// change made elsewhere returns at once and takes effect in the next block: the
// audio thread never waits on a thread that may lose its core holding that lock.
TEST_F (Parameters, PlayingChangesNeverWaitForTheCallbackLock)
{
    plugin.setPlayConfigDetails (0, 2, 44100, 256);
    plugin.prepareToPlay (44100, 256);
    // held signals that the lock is taken and release ends the hold. gaveUp records that two
    // seconds passed first, which would mean the changes blocked on the lock.
    std::atomic<bool> held{false}, release{false}, gaveUp{false};
    std::thread blockHolder (
        [&]
        {
            // Held until the changes have returned, or for two seconds at most.
            const juce::ScopedLock sl (plugin.getCallbackLock());
            held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
            while (! release && ! gaveUp)
                gaveUp = std::chrono::steady_clock::now() > until;
        });
    // Spins until the other thread owns the lock, so the changes below really meet a held lock.
    while (! held)
        std::this_thread::yield();
    // If any of these three waited for the lock, the holder would only let go after its timeout,
    // setting gaveUp before release is ever stored.
    plugin.setParameterNotifyingHost (P::TogglePalm, 1.0f);
    plugin.setParameterNotifyingHost (P::ToggleHarmonics, 1.0f); // switches palm off
    plugin.setParameterNotifyingHost (P::Volume, 0.2f);
    release = true;
    blockHolder.join();
    EXPECT_FALSE (gaveUp) << "the changes waited for the callback lock";
    // The toggles are deferred, so the touch mode is still None until a block runs.
    EXPECT_EQ (inside (plugin).guitarist.touchMode, Guitarist::TouchMode::None) << "not before the next block";
    // Read before the block, so the deferred volume can be seen to change afterwards.
    const float volumeBefore = inside (plugin).stringParams[0].volumeFactor;

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer none;
    {
        const juce::ScopedLock sl (plugin.getCallbackLock());
        plugin.processBlock (buffer, none);
    }
    // Deferred toggles are replayed in their order: harmonics came after palm, so harmonics wins
    // and the host reads palm as 0.
    EXPECT_EQ (inside (plugin).guitarist.touchMode, Guitarist::TouchMode::Harmonics) << "the one switched on last wins";
    EXPECT_FLOAT_EQ (plugin.getParameters()[P::TogglePalm]->getValue(), 0.0f);
    // A plugin that was never prepared applies volume at once. It gives the reference factor for
    // 0.2 that the deferred change must reach.
    TovalinPlugin unprepared; // no blocks run: applied at once
    unprepared.setParameterNotifyingHost (P::Volume, 0.2f);
    EXPECT_NE (volumeBefore, inside (plugin).stringParams[0].volumeFactor);
    EXPECT_FLOAT_EQ (inside (plugin).stringParams[0].volumeFactor, inside (unprepared).stringParams[0].volumeFactor);
}
