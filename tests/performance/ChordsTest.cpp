#include "engine/GuitarConstants.h"
#include "performance/ChordLibrary.h"
#include "performance/ChordShapes.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"
#include "tools/chords/ChordSearch.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

using namespace tovalin;

namespace
{
/** The processor's Guitarist with its strings; strums show in the Fingering (the
    first string, at once) and in the queue (the others, one step apart). */
struct Chords : ::testing::Test
{
    TovalinPlugin plugin;
    Guitarist& guitarist = inside (plugin).guitarist;
    Fingering& fingering = inside (plugin).fingering;

    void SetUp() override
    {
        plugin.setPreference ("chordsDetectionDelay", 0);
        plugin.setPlayConfigDetails (0, 2, 44100, 256);
        plugin.prepareToPlay (44100, 256);
    }

    void on (int note, int velocity = 100)
    {
        guitarist.handleNoteEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    }
    void off (int note) { guitarist.handleNoteEvent (juce::MidiMessage::noteOff (1, note), 0); }
    void playDue()
    {
        int t = 0;
        while (guitarist.peekNextEventTime (t))
            guitarist.processDueEvent (t);
    }

    struct Strum
    {
        std::array<int, StringCount> fret{-1, -1, -1, -1, -1, -1};
        int first = -1;                          // the string struck at once
        std::array<int, StringCount> delay{};    // of the others, in samples
        std::array<int, StringCount> velocity{}; // of the others
        std::vector<int> order;                  // strings as queued
    };

    /** The strum that the last note-on started. */
    Strum strum() const
    {
        Strum s;
        for (int i = 0; i < StringCount; ++i)
            if (fingering.state[i] == StringState::Chord)
                s.fret[(size_t) i] = fingering.fret[i];
        const DelayedEventQueue& q = guitarist.queue();
        for (int k = 0; k < q.size(); ++k)
        {
            const DelayedEvent& e = q.at (k);
            s.fret[(size_t) e.string] = e.fret;
            s.delay[(size_t) e.string] = e.time;
            s.velocity[(size_t) e.string] = e.velocity;
            s.order.push_back (e.string);
        }
        // Of the chord strings, the one not waiting in the queue was struck at once.
        for (int i = 0; i < StringCount; ++i)
            if (fingering.state[i] == StringState::Chord &&
                std::find (s.order.begin(), s.order.end(), i) == s.order.end())
                s.first = i;
        return s;
    }
};
} // namespace

TEST_F (Chords, HeldNotesAreRecognisedNamedVoicedAndStrummed)
{
    struct Case
    {
        std::vector<int> notes;
        bool inversions;
        const char* name;
        std::array<int, StringCount> fret;
    };
    const Case cases[] = {
        {{52, 56, 59}, false, "E", {0, 2, 2, 1, 0, 0}},        {{60, 64, 67}, false, "C", {-1, 3, 2, 0, 1, 0}},
        {{55, 60, 64}, true, "C\\G", {3, 3, 2, 0, 1, 0}},      {{64, 67, 72}, true, "C\\E", {-1, -1, 2, 0, 1, 0}},
        {{57, 60, 64, 67}, false, "Am7", {-1, 0, 2, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        guitarist.detectInversions = c.inversions;
        for (int n : c.notes)
            on (n);
        const Strum s = strum();
        EXPECT_EQ (fingering.getChordName(), c.name);
        EXPECT_EQ (s.fret, c.fret);
        // Downward: the lowest played string at once, the others in order, one step apart
        // (the spread is the preset's "Strumming speed").
        int n = 0;
        for (int f : c.fret)
            n += f != -1 ? 1 : 0;
        const int step = (int) std::lround (inside (plugin).stringParams[0].strumSamples / (double) (n - 1));
        int j = 0;
        for (int i = 0; i < StringCount; ++i)
            if (c.fret[(size_t) i] != -1)
            {
                if (j == 0)
                    EXPECT_EQ (s.first, i);
                else
                    EXPECT_EQ (s.delay[(size_t) i], j * step) << "string " << i;
                ++j;
            }
        for (int n : c.notes)
            off (n);
        playDue();
        inside (plugin).guitarist.resetPerformance();
        fingering.reset();
    }
}

TEST_F (Chords, GroupsThatFormNoChordPlayAsSingleNotes)
{
    for (const std::vector<int>& notes :
         {std::vector<int>{48, 52, 55}, std::vector<int>{76, 80, 83}, std::vector<int>{51, 55, 58}})
    {
        for (bool inversions : {false, true})
        {
            guitarist.detectInversions = inversions;
            for (int n : notes)
                on (n);
            EXPECT_EQ (guitarist.chords().currentRoot, -1) << notes[0];
            EXPECT_EQ (fingering.getChordName(), "");
            for (int k = 0; k < guitarist.queue().size(); ++k)
                EXPECT_EQ (guitarist.queue().at (k).type, (int) StringState::Single);
            for (int n : notes)
                off (n);
            guitarist.resetPerformance();
            fingering.reset();
        }
    }
    // Without inversion detection the lower G keeps C from being found.
    guitarist.detectInversions = false;
    for (int n : {55, 60, 64})
        on (n);
    EXPECT_EQ (guitarist.chords().currentRoot, -1);
}

TEST_F (Chords, TheSpreadFollowsTheStrummingSpeed)
{
    for (auto [speed, samples, step] : {std::tuple (1.0f, 882, 176), {0.5f, 1764, 353}, {0.0f, 2646, 529}})
    {
        SoundControls c = plugin.currentSoundControls();
        c.strummingSpeed = speed;
        StringParams p;
        recomputeParams (p, c, inside (plugin).stringPreferences(), nullptr);
        EXPECT_EQ (p.strumSamples, samples);
        inside (plugin).stringParams[0].strumSamples = p.strumSamples;

        for (int n : {52, 56, 59})
            on (n);
        EXPECT_EQ (strum().delay[5], 5 * step) << speed;
        for (int n : {52, 56, 59})
            off (n);
        guitarist.resetPerformance();
        fingering.reset();
    }
}

TEST_F (Chords, RestrumsAccentTheStringsByVelocityAndDirection)
{
    for (int n : {52, 56, 59})
        on (n);
    playDue();

    // A soft restrum downward accents the middle strings only.
    guitarist.chords().restrumDown (63);
    Strum s = strum();
    EXPECT_EQ (s.first, 0);
    EXPECT_EQ (s.order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ (s.velocity, (std::array<int, StringCount>{0, 0, 0, 50, 50, 0}));
    playDue();

    // Upward and hard: every string, the first at full strength, the rest at 0.9, 0.8...
    guitarist.chords().restrumUp (120);
    s = strum();
    EXPECT_EQ (s.first, 5);
    EXPECT_EQ (s.order, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ (s.velocity, (std::array<int, StringCount>{96, 96, 96, 96, 107, 0}))
        << "0.9 in single precision, truncated";
    playDue();

    // Striking a chord note again: the second-lowest strums up, any other down.
    off (52);
    off (59);
    EXPECT_EQ (guitarist.chords().currentRoot, 52) << "the chord rings while a key is held";
    on (56);
    EXPECT_EQ (strum().first, 5);
    playDue();
    on (52);
    EXPECT_EQ (strum().first, 0);
}

TEST_F (Chords, ReleasingTheLastKeyReleasesTheChord)
{
    for (bool sustain : {false, true})
    {
        guitarist.setSustain (sustain);
        for (int n : {52, 56, 59})
            on (n);
        off (56); // before the strum has finished: the queue still holds strings
        off (52);
        EXPECT_EQ (guitarist.chords().currentRoot, 52);
        EXPECT_FALSE (guitarist.queue().empty());
        off (59);
        EXPECT_EQ (guitarist.chords().currentRoot, -1);
        EXPECT_EQ (fingering.getChordName(), "");
        EXPECT_TRUE (guitarist.queue().empty());
        EXPECT_EQ (fingering.state[0], sustain ? StringState::Sustained : StringState::Free);
        EXPECT_EQ (fingering.fret[0], -1);
        EXPECT_EQ ((bool) inside (plugin).voices[0]->damping, ! sustain) << "sustain keeps it ringing";

        // The next strum ends what sustain kept.
        for (int n : {52, 56, 59})
            on (n);
        EXPECT_EQ (fingering.state[0], StringState::Chord);
        for (int n : {52, 56, 59})
            off (n);
        guitarist.setSustain (false);
        guitarist.resetPerformance();
        fingering.reset();
    }
}

TEST_F (Chords, ANoteAlreadySoundingIsTakenIntoTheStrum)
{
    // A note played well before the chord is released as the strum starts and played
    // again as a chord string; one played a moment before (the same hand's chord, its
    // keys a few milliseconds apart) keeps sounding and is taken over unplucked.
    for (const bool sameHand : {false, true})
    {
        SCOPED_TRACE (sameHand ? "a moment before" : "well before");
        inside (plugin).processor.resetEngine();
        on (64); // a single note first
        playDue();
        ASSERT_EQ (fingering.note[2], 64);
        ASSERT_EQ (fingering.state[2], StringState::Single);
        const auto plucks = fingering.pluckCount (2);
        if (! sameHand)
            guitarist.advanceQueue (Guitarist::HandChordSamples);
        on (60); // still a single note, waiting in the queue
        on (67); // C major
        EXPECT_EQ (fingering.getChordName(), "C");
        const Strum s = strum();
        EXPECT_EQ (s.fret[2], 2) << "a chord string";
        if (sameHand)
        {
            EXPECT_EQ (fingering.state[2], StringState::Chord);
            EXPECT_FALSE (inside (plugin).voices[2]->damping) << "not damped";
            EXPECT_EQ (std::count (s.order.begin(), s.order.end(), 2), 0) << "nor queued again";
            EXPECT_EQ (fingering.pluckCount (2), plucks) << "nor plucked again";
        }
        else
        {
            EXPECT_TRUE (inside (plugin).voices[2]->damping) << "released at the start of the strum";
            EXPECT_EQ (std::count (s.order.begin(), s.order.end(), 2), 1) << "and played again";
        }
        for (int k = 0; k < guitarist.queue().size(); ++k)
            EXPECT_NE (guitarist.queue().at (k).type, (int) StringState::Single)
                << "the waiting single note is dropped";
        for (const int note : {60, 64, 67})
            off (note);
    }
}

TEST_F (Chords, StrumHoldSetsTheDirectionOfNewChords)
{
    guitarist.chords().setStrumHold (TranscriptionChordsMode::StrumHold::Up, true, 100);
    for (int n : {60, 64, 67})
        on (n);
    EXPECT_EQ (strum().first, 5) << "held up: the new chord strums upward";
    guitarist.chords().setStrumHold (TranscriptionChordsMode::StrumHold::Down, false, 100);
    EXPECT_EQ (guitarist.chords().strumHold, TranscriptionChordsMode::StrumHold::Up) << "another key's release";
    guitarist.chords().setStrumHold (TranscriptionChordsMode::StrumHold::Up, false, 100);
    EXPECT_EQ (guitarist.chords().strumHold, TranscriptionChordsMode::StrumHold::None);
}

// Every entry of the library, whatever found it: a voicing a hand can play, named as
// the chord reads. The searched ones also sound only the chord's notes, hold all that
// its name promises, and mute only edge strings.
TEST (ChordLibrary, EveryVoicingIsPlayableAndSoundsItsChord)
{
    const ChordLibrary library;
    int searched = 0;
    for (int root = 52; root <= 75; ++root)
        for (int mask : ChordShapeMasks)
            EXPECT_TRUE (library.contains (root, mask)) << root << " " << std::hex << mask;
    for (const ChordLibrary::Entry& e : library.entries())
    {
        SCOPED_TRACE (std::to_string (e.root) + " " + e.voicing.name);
        EXPECT_EQ (std::string (e.voicing.name), nameChord (e.root, e.mask, {}));
        const chords::VoicingCheck c = chords::checkVoicing (e.root, e.mask, e.voicing.fret);
        EXPECT_TRUE (c.inRange);
        EXPECT_TRUE (c.reachable);
        for (int s = 0; s < StringCount; ++s)
            EXPECT_EQ (e.voicing.kind[s], e.voicing.fret[s] == -1 ? 3 : 0);
        bool fixed = false;
        for (const ChordRow& r : FixedChordRows)
            fixed = fixed || (r.root == e.root && r.mask == e.mask);
        if (fixed)
            continue;
        ++searched;
        EXPECT_TRUE (c.fingered);
        EXPECT_TRUE (c.inChord);
        EXPECT_TRUE (c.complete);
        EXPECT_TRUE (c.contiguous);
        EXPECT_TRUE (c.rootInBass);
        EXPECT_GE (c.played, 3);
    }
    EXPECT_GT (searched, 900);
    EXPECT_TRUE (library.lookup (40, 0x91).noChord);
}

TEST_F (Chords, DoublingsAndBassesCountWhateverTheirOrderOrDistance)
{
    struct Case
    {
        std::vector<int> notes; // in the order played
        const char* name;
    };
    const Case cases[] = {
        {{60, 64, 67, 72}, "C"},    {{72, 60, 64, 67}, "C"},    {{60, 72, 64, 67}, "C"},
        {{48, 60, 64, 67}, "C"},    {{64, 60, 67, 48}, "C"},    {{43, 60, 64, 67}, "C\\G"}, // a pianist's bass
        {{60, 64, 67, 43}, "C\\G"}, {{40, 60, 64, 67}, "C\\E"}, {{57, 60, 64, 69, 45}, "Am"},
    };
    for (const Case& c : cases)
    {
        std::string played;
        for (int n : c.notes)
            played += std::to_string (n) + " ";
        SCOPED_TRACE (played);
        for (int n : c.notes)
            on (n);
        EXPECT_EQ (fingering.getChordName(), c.name);
        for (int n : c.notes)
            off (n);
        playDue();
        inside (plugin).processor.resetEngine();
    }
}

TEST_F (Chords, AMelodyNoteOverAHeldChordPlaysAloneAndGivesItsStringBack)
{
    for (int n : {60, 64, 67})
        on (n);
    playDue();
    ASSERT_EQ (fingering.getChordName(), "C");
    guitarist.advanceQueue (Guitarist::HandChordSamples + 1); // the hand's chord is complete
    std::array<std::uint32_t, StringCount> plucks{};
    for (int s = 0; s < StringCount; ++s)
        plucks[(size_t) s] = fingering.pluckCount (s);

    on (74); // D, over the held C
    playDue();
    EXPECT_EQ (fingering.getChordName(), "C") << "no new chord";
    int melody = -1;
    for (int s = 0; s < StringCount; ++s)
        if (fingering.note[s] == 74)
            melody = s;
    ASSERT_GE (melody, 0);
    for (int s = 0; s < StringCount; ++s)
        EXPECT_EQ (fingering.pluckCount (s), plucks[(size_t) s] + (s == melody ? 1u : 0u))
            << "only the melody's string is plucked, string " << s;

    const int chordFret = fingering.fret[melody] == 3 ? 1 : -1; // the C shape's B string
    off (74);
    EXPECT_EQ (fingering.state[melody], StringState::Chord) << "the string goes back to the chord";
    EXPECT_EQ (fingering.fret[melody], chordFret);
    EXPECT_EQ (fingering.pluckCount (melody), plucks[(size_t) melody] + 1) << "without a pluck";
    EXPECT_FALSE (inside (plugin).voices[(size_t) melody]->damping) << "and without damping";

    // One of the chord's own keys pressed again still restrums the chord.
    off (64);
    on (64);
    playDue();
    EXPECT_GT (fingering.pluckCount (0) + fingering.pluckCount (1), plucks[0] + plucks[1]);
}

TEST (ChordLibrary, CommonChordsHaveTheShapesOfTheCharts)
{
    const ChordLibrary library;
    struct Case
    {
        const char* name;
        int root, mask;
        const char* shape; // strings low to high, x for not played
    };
    const Case cases[] = {
        {"C", 60, 0x91, "x32010"},      {"A", 57, 0x91, "x02220"},     {"G", 55, 0x91, "320033"},
        {"E", 52, 0x91, "022100"},      {"D", 62, 0x91, "xx0232"},     {"Am", 57, 0x89, "x02210"},
        {"Em", 52, 0x89, "022000"},     {"Dm", 62, 0x89, "xx0231"},    {"F", 53, 0x91, "133211"},
        {"Bm", 59, 0x89, "x24432"},     {"E7", 52, 0x491, "020100"},   {"A7", 57, 0x491, "x02020"},
        {"G7", 55, 0x491, "320001"},    {"B7", 59, 0x491, "x21202"},   {"Am7", 57, 0x489, "x02010"},
        {"Cmaj7", 60, 0x891, "x32000"}, {"Asus2", 57, 0x85, "x02200"}, {"Asus4", 57, 0xA1, "x02230"},
    };
    for (const Case& c : cases)
    {
        std::string shape;
        for (int f : library.lookup (c.root, c.mask).fret)
            shape += f < 0 ? "x" : std::to_string (f);
        EXPECT_EQ (shape, c.shape) << c.name;
    }

    // Across the table: no note sounded twice, no fretted span beyond three frets (the
    // bass included), no open string under a shape at the fifth fret or higher, but
    // for the few chords that have no voicing without (of 984; 216 faults before).
    int faults = 0;
    for (const ChordLibrary::Entry& e : library.entries())
    {
        const chords::VoicingCheck v = chords::checkVoicing (e.root, e.mask, e.voicing.fret);
        faults += (v.noUnison ? 0 : 1) + (v.comfortable ? 0 : 1) + (v.noOpenUnder ? 0 : 1);
    }
    std::printf ("chord table: %d rows, %d faults against the charts' rules\n", (int) library.entries().size(), faults);
    EXPECT_LE (faults, 12);
}

TEST_F (Chords, ASlashChordPutsItsBassWithinTheHandsReach)
{
    guitarist.detectInversions = true;
    for (int n : {59, 62, 67}) // G over B
        on (n);
    EXPECT_EQ (fingering.getChordName(), "G\\B");
    const Strum s = strum();
    EXPECT_EQ (s.fret, (std::array<int, StringCount>{-1, 2, 0, 0, 3, 3})) << "x20033, not 7 10 12 12 12 10";
}

TEST_F (Chords, InversionsTakeTheChartsSlashShapes)
{
    guitarist.detectInversions = true;
    struct Case
    {
        std::vector<int> keys;
        const char* name;
        std::array<int, StringCount> fret;
    };
    const Case cases[] = {
        {{54, 62, 66, 69}, "D\\F#", {2, -1, 0, 2, 3, 2}}, // 2x0232
        {{52, 57, 60, 64}, "Am\\E", {0, 0, 2, 2, 1, 0}},  // 002210
        {{52, 60, 67}, "C\\E", {0, 3, 2, 0, 1, 0}},       // 032010
        {{55, 60, 64}, "C\\G", {3, 3, 2, 0, 1, 0}},       // 332010
        {{59, 62, 67}, "G\\B", {-1, 2, 0, 0, 3, 3}},      // x20033
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int n : c.keys)
            on (n);
        EXPECT_EQ (fingering.getChordName(), c.name);
        EXPECT_EQ (strum().fret, c.fret);
        for (int n : c.keys)
            off (n);
        playDue();
        inside (plugin).processor.resetEngine();
    }
}

TEST_F (Chords, AnArpeggioLeftToRingStaysSingleNotes)
{
    // F picked p i m a, an eighth apart at 100 beats a minute, each note held on.
    for (int n : {53, 65, 69, 72})
    {
        on (n);
        playDue();
        guitarist.advanceQueue (13230);
    }
    EXPECT_EQ (fingering.getChordName(), "") << "no strum in the middle of the picking";
    int sounding = 0;
    for (int s = 0; s < StringCount; ++s)
        sounding += fingering.state[s] == StringState::Single ? 1 : 0;
    EXPECT_EQ (sounding, 4);
}
