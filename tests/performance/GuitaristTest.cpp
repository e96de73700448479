/*
 * Tests of the Guitarist, which turns MIDI note events into string-and-fret assignments held in a
 * time-ordered queue. The Transcription fixture binds a Guitarist to a bare Fingering, so each
 * test reads the chosen string back from the fingering's note, fret and state arrays. It also
 * zeroes the chord-detection delay, and playDue drains whatever is queued. The Playing fixture
 * prepares a whole plugin and drives its own Guitarist, so that sustain, palm and harmonics can be
 * checked on the string voices the guitarist controls.
 */
#include "performance/Guitarist.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

using namespace tovalin;

namespace
{
/** The Guitarist without strings: where notes go shows in the Fingering. */
struct Transcription : ::testing::Test
{
    Fingering fingering;
    Guitarist guitarist{fingering};

    // With no chord-detection delay, notes are not held back waiting for the rest of a chord; the
    // tests that need a delay set one themselves.
    void SetUp() override { guitarist.chordDetectionDelay = 0; }

    void on (int note, int channel = 1, int at = 0)
    {
        guitarist.handleNoteEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), at);
    }
    void off (int note, int channel = 1, int at = 0)
    {
        guitarist.handleNoteEvent (juce::MidiMessage::noteOff (channel, note), at);
    }
    void playDue()
    {
        int t = 0;
        // Each due event is processed in turn, and the loop ends once peekNextEventTime returns
        // false.
        while (guitarist.peekNextEventTime (t))
            guitarist.processDueEvent (t);
    }
    void occupy (int string, int note)
    {
        // The fret is the note above the string's open note, so occupy (2, 65) puts fret 3 on
        // string 2, whose open note is 62.
        fingering.setString (string, note, note - OpenNote[string], StringState::Single);
    }
};
} // namespace

TEST_F (Transcription, NotesTakeTheStringAGuitaristWouldChoose)
{
    struct Case
    {
        int note;
        std::vector<std::pair<int, int>> busy; // string, note
        int string, fret;
    };
    // Each case is a note, the strings already sounding, and the expected string and fret. For
    // example, with string 2 holding 65, note 64 goes to string 1, whose open note is 57, so it
    // lands on fret 7.
    const std::vector<Case> cases = {
        {52, {}, 0, 0},
        {64, {}, 2, 2},
        {64, {{2, 65}}, 1, 7},
        {71, {}, 4, 0},
        {93, {}, 5, 17},
        // Every string that can play 57 is busy: the lowest fret among them is taken over.
        {57, {{0, 53}, {1, 58}}, 1, 0},
        // A note already sounding is played again where it is.
        {64, {{0, 64}}, 0, 12},
    };
    for (const auto& c : cases)
    {
        // Each case starts from an empty fingering, so strings taken in one case do not carry into
        // the next.
        fingering.reset();
        for (auto [s, n] : c.busy)
            occupy (s, n);
        on (c.note);
        playDue();
        EXPECT_EQ (fingering.note[c.string], c.note) << c.note;
        EXPECT_EQ (fingering.fret[c.string], c.fret) << c.note;
        EXPECT_EQ (fingering.state[c.string], StringState::Single);
        off (c.note); // one note at a time: held together, the notes would form chords
    }
}

TEST_F (Transcription, NotesOutsideTheRangeAreIgnored)
{
    on (94);
    on (51);
    EXPECT_TRUE (guitarist.queue().empty());
    on (56, 3); // below string 1's open A
    on (60, 8); // no string on channel 8
    for (int s = 0; s < StringCount; ++s)
        EXPECT_EQ (fingering.note[s], -1);
    on (52, 2); // string 0, at once
    EXPECT_EQ (fingering.fret[0], 0);
    on (88, 6); // string 4's last fret (17)
    EXPECT_EQ (fingering.fret[4], 17);
    // Note 89 would need fret 18 on string 4 (open 71), so the string keeps its 88.
    on (89, 6);
    EXPECT_EQ (fingering.note[4], 88) << "fret 18 does not exist on string 4";
}

TEST_F (Transcription, LegatoWithinThreeSemitonesFretsWithoutAPluck)
{
    guitarist.setLegato (true);
    occupy (1, 60);
    on (62);
    // From 60 to 62 is two semitones, so the note is assigned when it arrives: string 1, fret 5
    // (62 − 57), as a legato event.
    ASSERT_EQ (guitarist.queue().size(), 1);
    EXPECT_TRUE (guitarist.queue().front().assigned);
    EXPECT_EQ (guitarist.queue().front().string, 1);
    EXPECT_EQ (guitarist.queue().front().fret, 5);
    EXPECT_EQ (guitarist.queue().front().type, (int) StringState::Legato);
    playDue();
    EXPECT_EQ (fingering.state[1], StringState::Legato);
    on (66); // distance 4 from 62: the normal path
    EXPECT_FALSE (guitarist.queue().front().assigned);
}

TEST_F (Transcription, AKeyHeldTwiceNeedsTwoNoteOffs)
{
    on (60);
    on (60);
    playDue();
    // The two note-ons share one key; the test takes whichever of strings 1 and 2 holds 60.
    const int s = fingering.note[1] == 60 ? 1 : 2;
    ASSERT_EQ (fingering.note[s], 60);
    off (60);
    EXPECT_EQ (fingering.note[s], 60) << "still held";
    off (60);
    EXPECT_EQ (fingering.note[s], -1);
}

TEST_F (Transcription, ANoteReleasedWithinTheDelayNeverSounds)
{
    guitarist.chordDetectionDelay = 441;
    on (60, 1, 10);
    EXPECT_EQ (guitarist.queue().size(), 1);
    off (60, 1, 100);
    EXPECT_TRUE (guitarist.queue().empty());
}

TEST_F (Transcription, EventsForTheSameTimeArePlacedOneSampleApart)
{
    guitarist.setChordDetection (false); // a C major would be strummed
    on (60, 1, 50);
    on (64, 1, 50);
    on (67, 1, 40);
    ASSERT_EQ (guitarist.queue().size(), 3);
    EXPECT_EQ (guitarist.queue().at (0).time, 50);
    EXPECT_EQ (guitarist.queue().at (1).time, 51);
    EXPECT_EQ (guitarist.queue().at (2).time, 52);
    // Events before 51 are dropped and the rest are shifted back by 51, so 51 becomes 0 and 52
    // becomes 1.
    guitarist.advanceQueue (51); // the event at 50 fell inside the block just finished
    ASSERT_EQ (guitarist.queue().size(), 2);
    EXPECT_EQ (guitarist.queue().front().time, 0);
    EXPECT_EQ (guitarist.queue().at (1).time, 1);
}

TEST_F (Transcription, ResetPerformanceEmptiesTheQueueAndTheHeldKeys)
{
    guitarist.chordDetectionDelay = 1000;
    on (60);
    on (60);
    guitarist.resetPerformance();
    EXPECT_TRUE (guitarist.queue().empty());
    EXPECT_EQ (guitarist.heldKeys (1, 60), 0);
}

namespace
{
/** The processor's Guitarist with its six strings. */
struct Playing : ::testing::Test
{
    TovalinPlugin plugin;

    void SetUp() override
    {
        // No inputs and two outputs at 44100 Hz with 256-sample blocks, as the plugin check also
        // uses.
        plugin.setPlayConfigDetails (0, 2, 44100, 256);
        plugin.prepareToPlay (44100, 256);
    }

    void perString (int string, int fret, bool down = true)
    {
        const int note = OpenNote[string] + fret;
        // Channel string + 2 addresses one string directly, so the note is played on exactly that
        // string.
        inside (plugin).guitarist.handleNoteEvent (down
                                                       ? juce::MidiMessage::noteOn (string + 2, note, (juce::uint8) 100)
                                                       : juce::MidiMessage::noteOff (string + 2, note),
                                                   0);
    }

    StringVoice& voice (int s) { return *inside (plugin).voices[(size_t) s]; }
};
} // namespace

TEST_F (Playing, SustainKeepsReleasedStringsRingingUntilItGoesOff)
{
    inside (plugin).guitarist.setSustain (true);
    perString (2, 3);
    perString (2, 3, false);
    EXPECT_EQ (inside (plugin).fingering.note[2], -1) << "the fingering shows the string free";
    EXPECT_FALSE (voice (2).idle);
    EXPECT_FALSE (voice (2).damping) << "still ringing";
    inside (plugin).guitarist.setSustain (false);
    // With sustain off, releaseOrphans is what damps the string whose key was already released.
    inside (plugin).guitarist.releaseOrphans();
    EXPECT_TRUE (voice (2).damping);
}

TEST_F (Playing, PalmAndHarmonicTouchesReachTheSoundingStrings)
{
    perString (0, 2);
    perString (3, 0);
    perString (5, 7);
    inside (plugin).guitarist.setPalm (true);
    for (int s = 0; s < StringCount; ++s)
        EXPECT_EQ (voice (s).touch.has_value(), s == 0 || s == 3 || s == 5) << s;
    EXPECT_EQ (voice (0).touch->kind, 0);
    perString (1, 4); // a new note while palm is on is touched too
    EXPECT_TRUE (voice (1).touch);

    inside (plugin).guitarist.setHarmonics (false); // not the current touch: nothing happens
    EXPECT_TRUE (voice (0).touch);
    inside (plugin).guitarist.setPalm (false);
    for (int s = 0; s < StringCount; ++s)
        EXPECT_FALSE (voice (s).touch) << s;

    // After palm is lifted, switching harmonics on touches the strings still sounding, now with
    // kind 1.
    inside (plugin).guitarist.setHarmonics (true);
    EXPECT_EQ (voice (5).touch->kind, 1);
    perString (5, 7, false);
    EXPECT_FALSE (voice (5).touch) << "a release lifts the touch";
}
