// What comes in from outside (a host's values and texts, state chunks, user presets)
// and what a host does to end notes: nothing may silence the instrument, make it play
// NaN, leave a string ringing or lose a user's preset.
#include "presets/SafeXml.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace tovalin;
using P = ParameterTable;

namespace
{
// Both values are fixed for every test here. Take::peak turns seconds into sample indices with the
// same rate.
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

/** Blocks of one channel, with the MIDI a test puts in each. */
struct Take
{
    // Only channel 0 is kept, appended block after block.
    std::vector<float> samples;
    // Becomes false at the first NaN or infinite sample and stays false.
    bool finite = true;

    double peak (double fromSeconds, double toSeconds) const
    {
        // from is not clamped: if it lies past the end, the loop never runs and peak returns 0. to
        // is clamped, so at 60 blocks (30720 samples, about 0.70 s) a window up to 1.4 s ends at
        // the last sample.
        const auto from = (size_t) (fromSeconds * rate);
        const auto to = std::min (samples.size(), (size_t) (toSeconds * rate));
        double m = 0.0;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, (double) std::abs (samples[i]));
        return m;
    }
};

using Events = std::function<void (int block, juce::MidiBuffer&)>;

void prepare (TovalinPlugin& plugin)
{
    // No inputs and two outputs, at the fixed rate and block size.
    plugin.setPlayConfigDetails (0, 2, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
    // Whatever work preparing leaves pending is finished here, before the first block is
    // processed.
    plugin.finishPendingWork();
}

Take play (TovalinPlugin& plugin, int blocks, const Events& events)
{
    Take take;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (events)
            events (b, midi);
        // The buffer is reused, so it is cleared before each block and nothing from the last
        // output reaches the next call.
        buffer.clear();
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = buffer.getSample (0, i);
            take.finite = take.finite && std::isfinite (x);
            take.samples.push_back (x);
        }
    }
    return take;
}

/** A note on channel 1 in block 2, held to the end. */
Take playNote (TovalinPlugin& plugin, int blocks = 60)
{
    // The note starts at sample 2 × 512 + 17 = 1041, about 24 ms in. A peak window that starts at
    // 0.05 s therefore falls after the onset. No note-off is sent.
    return play (plugin, blocks,
                 [] (int b, juce::MidiBuffer& m)
                 {
                     if (b == 2)
                         m.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 17);
                 });
}

std::unique_ptr<juce::XmlElement> stateOf (TovalinPlugin& plugin)
{
    juce::MemoryBlock chunk;
    plugin.getStateInformation (chunk);
    // Reads the chunk back with JUCE's binary XML format, the one restore writes.
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

void restore (TovalinPlugin& plugin, const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    // The chunk is built with copyXmlToBinary, so setStateInformation receives it in the same
    // format getStateInformation produced.
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

/** The "Parameter" elements of parent with these ids get value text. */
void setValues (juce::XmlElement& parent, const std::vector<int>& ids, const juce::String& text)
{
    // Only direct children of parent are searched, and only those whose "id" is in ids are
    // changed.
    for (auto* e : parent.getChildWithTagNameIterator ("Parameter"))
        if (std::find (ids.begin(), ids.end(), e->getIntAttribute ("id")) != ids.end())
            e->setAttribute ("value", text);
}

const std::vector<int> soundParameters = {P::Volume,         P::Color,     P::AttackPlace,
                                          P::ExcitationType, P::PitchBend, P::Impedance};

bool voicesIdle (TovalinPlugin& plugin)
{
    for (const auto& v : inside (plugin).voices)
        if (! v->idle)
            return false;
    return true;
}

juce::MidiMessage on (int channel, int note) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }
juce::MidiMessage controller (int channel, int number)
{
    return juce::MidiMessage::controllerEvent (channel, number, 0);
}
} // namespace

// ---------------------------------------------------------------------------------
// Values

TEST (OutsideValues, BadValuesOnEveryEntryLeaveItPlayingAndSaveBackInRange)
{
    TemporaryHome home;
    enum class Entry
    {
        HostValue,
        HostText,
        StateChunk,
        UserPreset
    };
    // Four entries times six values gives 24 cases, each with a fresh plugin.
    const std::pair<Entry, const char*> entries[] = {{Entry::HostValue, "host value"},
                                                     {Entry::HostText, "host text"},
                                                     {Entry::StateChunk, "state chunk"},
                                                     {Entry::UserPreset, "user preset"}};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The text column is used by the text, chunk and preset entries. The numbers are used by the
    // host-value entry, where the empty text stands for NaN.
    const std::pair<const char*, float> values[] = {{"nan", nan},  {"inf", inf}, {"-inf", -inf},
                                                    {"-3", -3.0f}, {"4", 4.0f},  {"", nan}};

    for (const auto& [entry, entryName] : entries)
        for (const auto& [text, number] : values)
        {
            SCOPED_TRACE (juce::String (entryName) + " given \"" + text + "\"");
            TovalinPlugin plugin;
            switch (entry)
            {
                case Entry::HostValue:
                    for (int id : soundParameters)
                        plugin.getParameters()[id]->setValue (number);
                    break;
                case Entry::HostText:
                    for (int id : soundParameters)
                    {
                        auto* p = plugin.getParameters()[id];
                        // Whatever getValueForText makes of the text is passed straight to
                        // setValue.
                        p->setValue (p->getValueForText (text));
                    }
                    break;
                case Entry::StateChunk:
                {
                    // The plugin's own state is edited and restored, so the bad values arrive
                    // through a state chunk.
                    auto xml = stateOf (plugin);
                    setValues (*xml, soundParameters, text);
                    restore (plugin, *xml);
                    break;
                }
                case Entry::UserPreset:
                {
                    auto preset = std::make_unique<juce::XmlElement> ("Preset");
                    preset->setAttribute ("name", "Odd");
                    preset->setAttribute ("desc", "");
                    // The preset starts as the plugin's full current state. Only the sound
                    // parameters are then overwritten with the text.
                    plugin.savePreset (*preset);
                    setValues (*preset, soundParameters, text);
                    juce::XmlElement set ("PresetSet");
                    set.addChildElement (preset.release());
                    // The preset becomes the only entry of the user preset file inside the
                    // temporary home.
                    ASSERT_TRUE (home.userFile ("presets.tvc").replaceWithText (set.toString()));
                    auto& library = plugin.getPresetLibrary();
                    library.reload();
                    library.selectByName ("Odd");
                    // Without this check, a failed selection would leave defaults in place and the
                    // test would pass without testing anything.
                    ASSERT_EQ (library.getCurrentName(), juce::String ("Odd"));
                    break;
                }
            }
            // Preparing after the values arrive means the first block already runs with them.
            prepare (plugin);
            const Take take = playNote (plugin);
            EXPECT_TRUE (take.finite);
            // The window is clamped to the 60 blocks played, so it covers 0.05 s to about 0.70 s.
            EXPECT_GT (take.peak (0.05, 1.4), 1.0e-4) << "the note sounds";

            const auto saved = stateOf (plugin);
            for (auto* e : saved->getChildWithTagNameIterator ("Parameter"))
            {
                // A value that is missing or does not parse becomes -1 and fails the range check.
                const double v = numberFromText (e->getStringAttribute ("value")).value_or (-1.0);
                EXPECT_TRUE (std::isfinite (v) && v >= 0.0 && v <= 1.0) << e->toString();
            }
        }
}

TEST (OutsideValues, AValueBeyondTheRangeActsAsTheEndItIsStoredAt)
{
    // Restored 4.0 plays exactly as 1.0 does, for every side effect (the excitation's
    // rebuild, the bend posted to the strings), and -3 as 0.
    for (const auto& [beyond, end] : {std::pair<const char*, const char*> ("4", "1"), {"-3", "0"}})
    {
        // Two renders, first with the out-of-range text and then with the end value. They must
        // match sample for sample.
        std::vector<float> renders[2];
        int k = 0;
        for (const char* text : {beyond, end})
        {
            TovalinPlugin plugin;
            auto xml = stateOf (plugin);
            // ExcitationType and PitchBend are included because their side effects are part of
            // what must be identical.
            setValues (*xml, {P::ExcitationType, P::PitchBend, P::Volume}, text);
            restore (plugin, *xml);
            prepare (plugin);
            renders[k++] = playNote (plugin, 40).samples;
        }
        EXPECT_EQ (renders[0], renders[1]) << beyond << " against " << end;
    }
}

TEST (OutsideValues, ANonFiniteBlockIsSilencedAndTheEngineReset)
{
    // A NaN reaching the strings raises no floating-point flag: only the output shows it.
    TovalinPlugin plugin;
    prepare (plugin);
    auto& params = inside (plugin).stringParams;
    for (int s = 0; s < StringCount; ++s)
    {
        // NaN goes straight into each voice's gain through updateGain, bypassing the parameter
        // path.
        params[(size_t) s].volumeFactor = std::numeric_limits<float>::quiet_NaN();
        inside (plugin).voices[(size_t) s]->updateGain();
    }
    const Take poisoned = playNote (plugin, 20);
    EXPECT_TRUE (poisoned.finite);
    // A peak of exactly zero: the block that held non-finite output is silenced, not just damped.
    // The window is clamped to the 20 blocks, about 0.23 s.
    EXPECT_EQ (poisoned.peak (0.0, 1.0), 0.0);
    EXPECT_TRUE (voicesIdle (plugin)) << "the engine was reset";

    // The next volume change gives the strings a real gain again, and they play.
    plugin.setParameter (P::Volume, 0.6f);
    const Take after = playNote (plugin, 40);
    EXPECT_TRUE (after.finite);
    // 40 blocks is about 0.46 s, so the window ends there and not at 0.5 s.
    EXPECT_GT (after.peak (0.05, 0.5), 1.0e-3);
}

// ---------------------------------------------------------------------------------
// Nothing stuck

TEST (NothingStuck, EveryReleaseAHostSendsEndsTheNotes)
{
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> press, release;
        // Both flags default to false, so most cases below give only a name, a press and a
        // release.
        bool holdAudioAtRelease = false;
        bool learnAtRelease = false;
    };
    // Controller 123 is All Notes Off and 120 is All Sound Off in MIDI. An empty release list
    // means 123 on all 16 channels.
    const Case cases[] = {
        {"All Notes Off after a single note", {on (1, 64)}, {controller (1, 123)}},
        {"All Notes Off after a chord", {on (1, 60), on (1, 64), on (1, 67)}, {controller (1, 123)}},
        {"All Notes Off on a string channel", {on (3, 60)}, {controller (3, 123)}},
        {"All Notes Off on every channel", {on (1, 60), on (4, 66), on (6, 74)}, {}},
        {"All Sound Off", {on (1, 60), on (1, 64), on (1, 67), on (5, 71)}, {controller (1, 120)}},
        {"a unison on two string channels", {on (2, 64), on (4, 64)}, {off (2, 64), off (4, 64)}},
        {"note-offs while a rebuild holds the audio", {on (1, 64), on (3, 59)}, {off (1, 64), off (3, 59)}, true},
        {"a note-off while MIDI learn listens", {on (1, 64)}, {off (1, 64)}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        TovalinPlugin plugin;
        // With no chord-detection delay, the pressed notes sound at once and are not held back in
        // the queue.
        plugin.setPreference ("chordsDetectionDelay", 0);
        prepare (plugin);
        std::vector<juce::MidiMessage> release = c.release;
        if (release.empty())
            for (int channel = 1; channel <= 16; ++channel)
                release.push_back (controller (channel, 123));

        // The press lands at sample 10 of block 1, and 19 more blocks let the notes start before
        // the check.
        play (plugin, 20,
              [&] (int b, juce::MidiBuffer& m)
              {
                  if (b == 1)
                      for (const auto& e : c.press)
                          m.addEvent (e, 10);
              });
        ASSERT_FALSE (voicesIdle (plugin)) << "the notes sound";

        if (c.learnAtRelease)
            inside (plugin).actionMapper.startLearn (inside (plugin).actionMapper.createAction ("Toggle palm"), true);
        if (c.holdAudioAtRelease)
            inside (plugin).holdAudio (true);
        // The release arrives at sample 100 of a single block, while audio is held or learn is
        // listening if the case asks for it.
        play (plugin, 1,
              [&] (int, juce::MidiBuffer& m)
              {
                  for (const auto& e : release)
                      m.addEvent (e, 100);
              });
        if (c.holdAudioAtRelease)
            inside (plugin).holdAudio (false);

        // Released strings are damped to silence within the release time (50 ms).
        play (plugin, 8, {});
        EXPECT_TRUE (voicesIdle (plugin));
        int keysStillHeld = 0;
        // heldKeys is summed over every key channel and every note. Any key left down makes the
        // total nonzero.
        for (int channel = 1; channel <= Guitarist::KeyChannels; ++channel)
            for (int note = 0; note < 128; ++note)
                keysStillHeld += inside (plugin).guitarist.heldKeys (channel, note);
        EXPECT_EQ (keysStillHeld, 0);
        EXPECT_EQ (inside (plugin).guitarist.heldNoteCount, 0);
        if (c.learnAtRelease)
        {
            // Learn is still Listening, so the release did not complete or advance learning.
            EXPECT_EQ (inside (plugin).actionMapper.learnState(), ActionMapper2::LearnState::Listening)
                << "a release is never learnt";
        }
    }
}

TEST (NothingStuck, AfterAHostStopChordsAreReadAgainAsPlayed)
{
    TovalinPlugin plugin;
    plugin.setPreference ("chordsDetectionDelay", 0);
    prepare (plugin);
    auto events = [] (std::vector<juce::MidiMessage> list)
    {
        // The list is copied into the lambda, and its events are added at sample 0 of block 0
        // only.
        return [list] (int b, juce::MidiBuffer& m)
        {
            if (b == 0)
                for (const auto& e : list)
                    m.addEvent (e, 0);
        };
    };
    // Key 62 is still down when the host stops. If it were still counted as held afterwards, the
    // next three keys would not be read as C alone.
    play (plugin, 4, events ({on (1, 62)}));                         // a key still down at the stop
    play (plugin, 4, events ({controller (1, 123)}));                // the host stops
    play (plugin, 4, events ({on (1, 60), on (1, 64), on (1, 67)})); // C
    EXPECT_STREQ (inside (plugin).guitarist.chords().currentName, "C");
}

TEST (NothingStuck, AllNotesOffUnderSustainRingsUntilSustainEnds)
{
    TovalinPlugin plugin;
    plugin.setPreference ("chordsDetectionDelay", 0);
    prepare (plugin);
    // Sustain is switched on before any note, so it applies to the note that follows.
    plugin.setParameter (P::ToggleSustain, 1.0f);
    play (plugin, 4,
          [] (int b, juce::MidiBuffer& m)
          {
              if (b == 0)
                  m.addEvent (on (1, 64), 0);
              if (b == 2)
                  m.addEvent (controller (1, 123), 0);
          });
    play (plugin, 8, {});
    EXPECT_FALSE (voicesIdle (plugin)) << "held by sustain, as by a pedal";
    // All Notes Off released the key, but sustain keeps the voice sounding.
    EXPECT_EQ (inside (plugin).guitarist.heldKeys (1, 64), 0) << "but the key is up";
    plugin.setParameter (P::ToggleSustain, 0.0f);
    play (plugin, 8, {});
    // With sustain off, the voice is damped and idle within 8 blocks.
    EXPECT_TRUE (voicesIdle (plugin));
}

TEST (NothingStuck, TheReleaseOfALearntPressStaysWithLearn)
{
    TovalinPlugin plugin;
    plugin.setPreference ("chordsDetectionDelay", 0);
    prepare (plugin);
    auto& mapper = inside (plugin).actionMapper;
    // String 1 plays note 64 from its own channel.
    play (plugin, 2,
          [] (int b, juce::MidiBuffer& m)
          {
              if (b == 0)
                  m.addEvent (on (3, 64), 0);
          });
    // Channel 3 addresses string 1, and that string now sounds note 64.
    ASSERT_EQ (inside (plugin).fingering.note[1], 64);

    // Learn, waiting for a controller, is offered key 64 on the keyboard channel: the
    // Guitarist never sees that press, so it must not see its release either (which
    // would release whatever string sounds 64).
    mapper.startLearn (mapper.createAction ("Vibrato"), false);
    play (plugin, 1, [] (int, juce::MidiBuffer& m) { m.addEvent (on (1, 64), 0); });
    // The key press moved learn on to waiting for a controller, and it did not reach the
    // Guitarist.
    EXPECT_EQ (mapper.learnState(), ActionMapper2::LearnState::NeedController);
    play (plugin, 1, [] (int, juce::MidiBuffer& m) { m.addEvent (off (1, 64), 0); });
    EXPECT_EQ (inside (plugin).fingering.note[1], 64) << "string 1 still rings";
    EXPECT_EQ (mapper.learnState(), ActionMapper2::LearnState::NeedController) << "and the release was not learnt";
    mapper.cancelLearn();
}

TEST (NothingStuck, CancellingASingleNoteNeverTakesAStrumsString)
{
    Fingering fingering;
    Guitarist guitarist{fingering};
    // The long delay keeps the single note waiting in the queue, next to the strum's string.
    guitarist.chordDetectionDelay = 1000;
    // A strum still under way has string 2 at note 64 to come.
    guitarist.scheduleString (2, 64, 2, 90, 10, (int) StringState::Chord);
    guitarist.handleNoteEvent (on (1, 64), 0); // the key's own note waits for the delay
    guitarist.handleNoteEvent (off (1, 64), 5);
    ASSERT_EQ (guitarist.queue().size(), 1);
    // Releasing key 64 removed only its own single note. The strum's entry for string 2, also at
    // note 64, remains.
    EXPECT_EQ (guitarist.queue().front().string, 2) << "the strum's string stays";
    EXPECT_FALSE (guitarist.queue().front().singleNote);
}

// ---------------------------------------------------------------------------------
// Nothing lost

TEST (NothingLost, AHostRenameOfNoProgramChangesNothing)
{
    TemporaryHome home;
    TovalinPlugin plugin;
    auto& library = plugin.getPresetLibrary();
    library.save ("Mine", "");
    library.save ("Also mine", "");
    // Removing the current preset leaves no current program, so the host sees index -1.
    library.remove ("Also mine"); // the current preset is gone: the host's index is -1
    ASSERT_EQ (plugin.getCurrentProgram(), -1);
    plugin.changeProgramName (plugin.getCurrentProgram(), "Mine");
    // Renames for index -1 and for an index past the end are both expected to change nothing.
    plugin.changeProgramName (1000, "Mine");
    EXPECT_TRUE (library.getNames().contains ("Mine"));

    // A host rename onto another preset's name replaces nothing.
    library.save ("Other", "");
    const int other = library.getNames().indexOf ("Other");
    // Renaming onto a name already in use leaves both presets in place.
    plugin.changeProgramName (other, "Mine");
    EXPECT_TRUE (library.getNames().contains ("Mine"));
    EXPECT_TRUE (library.getNames().contains ("Other"));
    plugin.changeProgramName (other, "Renamed");
    EXPECT_TRUE (library.getNames().contains ("Renamed"));

    // A separate library reading the same file shows the rename and the kept preset were written
    // to disk, not just held in memory.
    GenericPresetLibrary fresh ("Preset", "presets.tvc", plugin);
    fresh.reload();
    EXPECT_TRUE (fresh.getNames().contains ("Mine"));
    EXPECT_TRUE (fresh.getNames().contains ("Renamed"));
}

TEST (NothingLost, TwoInstancesSavingKeepEachOthersPresets)
{
    TemporaryHome home;
    // Each instance loads the file before the other saves. Every save, rename or remove must
    // therefore merge with what is on disk instead of writing back only its own view.
    TovalinPlugin first, second; // both read the file before either saves
    first.getPresetLibrary().save ("From the first", "");
    second.getPresetLibrary().save ("From the second", "");
    first.getPresetLibrary().rename ("From the first", "Renamed by the first");
    second.getPresetLibrary().save ("Again from the second", "");
    // Removing a name that does not exist must not rewrite the file without the other instance's
    // presets.
    first.getPresetLibrary().remove ("Nothing of that name");

    const auto file = parseXmlFile (home.userFile ("presets.tvc"));
    ASSERT_NE (file, nullptr);
    juce::StringArray names;
    for (auto* e : file->getChildIterator())
        names.add (e->getStringAttribute ("name"));
    // The names are sorted, so the comparison does not depend on the order in which presets were
    // written.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (", "), "Again from the second, From the second, Renamed by the first");
}

TEST (NothingLost, StatesThatDeclareADocumentTypeAreRefused)
{
    TovalinPlugin plugin;
    auto xml = stateOf (plugin);
    setValues (*xml, {P::Volume}, "0.9");
    const juce::String text = xml->toString();
    const juce::String withDoctype =
        text.replace ("<TovalinSettings", "<!DOCTYPE TovalinSettings [<!ENTITY a \"0.9\">]>\n<TovalinSettings");
    // Guards that the replacement happened, so the chunk really carries a document type.
    ASSERT_NE (withDoctype, text);
    const float before = plugin.getParameters()[P::Volume]->getValue();
    juce::MemoryBlock chunk;
    {
        // The chunk is built by hand in the layout getXmlFromBinary reads: a header word, then the
        // text's byte length plus one for the terminator, then the text and a zero byte.
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) withDoctype.getNumBytesAsUTF8() + 1);
        out << withDoctype;
        out.writeByte (0);
    }
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Volume keeps its old value, so the whole state was refused and not only the entity.
    EXPECT_EQ (plugin.getParameters()[P::Volume]->getValue(), before);
}
