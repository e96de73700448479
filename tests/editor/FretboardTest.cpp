// The fretboard view, driven by notes played through the processor and read back from
// its rendered pixels.
#include "editor/views/FretboardComponent.h"
#include "editor/views/GuitarFlowComponent.h"
#include "editor/views/VelocityEditorComponent.h"
#include "processor/TovalinPlugin.h"
#include "tests/MessagePump.h"
#include "tests/editor/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace tovalin;
using namespace tovalin::test;

namespace
{
// Each call to play turns seconds into a sample count at this rate and steps through it in blocks
// of this size. For example, 0.3 s is 13230 samples, which is blocks starting at 0, 256, … 13056,
// so 52 calls to processBlock.
constexpr double rate = 44100.0;
constexpr int block = 256;

// One prepared processor per test case, with no inputs and two outputs, so no played state carries
// from one case into the next.
struct Player
{
    TovalinPlugin plugin;

    Player()
    {
        // A zero delay lets the chord name be read back right after the short renders the tests
        // use.
        plugin.setPreference ("chordsDetectionDelay", 0);
        // No input channels and two outputs, matching the two-channel buffer that play hands to
        // processBlock.
        plugin.setPlayConfigDetails (0, 2, rate, block);
        plugin.prepareToPlay (rate, block);
    }

    // Pairs with the prepareToPlay call in the constructor.
    ~Player() { plugin.releaseResources(); }

    /** Plays the events in the first block, then renders on for seconds. */
    void play (const std::vector<juce::MidiMessage>& events, double seconds = 0.3)
    {
        // The buffer is reused for every block and its audio is never inspected; only the
        // processor's published fingering matters.
        juce::AudioBuffer<float> buffer (2, block);
        for (int done = 0; done < (int) (seconds * rate); done += block)
        {
            juce::MidiBuffer midi;
            // All events go in the first block at offset 0. The later blocks only give the
            // processor time, so a strum spread over time can reach every string.
            if (done == 0)
                for (const auto& m : events)
                    midi.addEvent (m, 0);
            // Each block runs under the processor's callback lock, as it does during host
            // playback.
            const juce::ScopedLock sl (plugin.getCallbackLock());
            plugin.processBlock (buffer, midi);
        }
        // Called once after the last block and before the test reads the published fingering or
        // polls the view.
        plugin.finishPendingWork();
    }
};

/** Counts the view's change messages and keeps the chord label, as the editor does. */
struct ChordLabel : juce::ChangeListener
{
    // Registers in the constructor and unregisters in the destructor. The label holds a reference,
    // so it must be destroyed before the fretboard; the tests declare it after the fretboard for
    // that reason.
    explicit ChordLabel (FretboardComponent& f) : fretboard (f) { fretboard.addChangeListener (this); }
    ~ChordLabel() override { fretboard.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // JUCE merges change messages sent before one dispatch into a single callback, so this
        // counts deliveries, not sends. TwoChangesWithinOneTickShowOnlyTheLater relies on that.
        ++messages;
        label.setText (fretboard.getChordName(), juce::dontSendNotification);
    }
    FretboardComponent& fretboard;
    juce::Label label;
    int messages = 0;
};

// Mostly opaque (alpha above 200 of 255) and brightness under 0.35, which separates a dot from
// transparent or light pixels.
bool isDark (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.35f; }

/** The dots seen in the picture: for every string, the frets whose dot centre is dark. */
std::map<int, std::vector<int>> dotsSeen (const juce::Image& picture, float scale)
{
    // Maps string to an ascending list of frets. Strings with no dark centre are absent, so the
    // result compares directly with expectedDots.
    std::map<int, std::vector<int>> seen;
    // DotX and DotY give a dot's top-left corner, and a dot is 10 reference pixels wide, so adding
    // half reaches its centre. At scale 2 with DotX = 100, x = 200 + 10 = 210.
    const int half = juce::roundToInt (5 * scale);
    for (int s = 0; s < StringCount; ++s)
        for (int j = 0; j < FretboardComponent::FretPositions; ++j)
        {
            const int x = juce::roundToInt ((float) FretboardComponent::DotX[j] * scale) + half;
            const int y = juce::roundToInt ((float) FretboardComponent::DotY[s] * scale) + half;
            // Only the centre pixel of each string and fret position is sampled, so a partly drawn
            // dot still counts if its centre is dark.
            if (isDark (picture.getPixelAt (x, y)))
                seen[s].push_back (j);
        }
    return seen;
}

/** Pixels painted (any alpha) outside the dots the fingering names, expanded by a
    pixel or two for the shadow: there must be none. */
int strayPixels (const juce::Image& picture, const Fingering::Published& p, float scale)
{
    // The union of one box per sounding string: the dot's 10·scale square, grown by 2 pixels on
    // every side.
    juce::RectangleList<int> allowed;
    const int size = juce::roundToInt (10 * scale);
    // A negative fret means the string is silent, so it adds no allowed box.
    for (int s = 0; s < StringCount; ++s)
        if (p.fret[s] >= 0)
            allowed.add (juce::Rectangle<int> (juce::roundToInt ((float) FretboardComponent::DotX[p.fret[s]] * scale),
                                               juce::roundToInt ((float) FretboardComponent::DotY[s] * scale), size,
                                               size)
                             .expanded (2));
    // Every pixel with any alpha outside the allowed boxes counts. Strings, fret lines or text
    // painted by the view would make the count nonzero; the view may paint only its dots.
    int stray = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getAlpha() > 0 && ! allowed.containsPoint ({x, y}))
                ++stray;
    return stray;
}

/** The three views and the chord label where the editor puts them, over its background:
    to look at. */
juce::Image renderViewsInPlace (TovalinPlugin& plugin, FretboardComponent& fretboard, juce::Label& chord)
{
    // A plain component that fills a fixed colour and then draws the editor's background image at
    // its origin, so the views sit over the same pixels as in the editor.
    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xffe7be3e));
            g.drawImageAt (
                juce::ImageCache::getFromMemory (TovalinImages::background_png, TovalinImages::background_pngSize), 0,
                0);
        }
    } editor;
    editor.setSize (721, 300);
    // The chooser opens on the text of parameter 0's current value.
    GuitarFlowComponent chooser (plugin.getParameterTable().get (0).getText());
    VelocityEditorComponent curve (plugin.getVelocityMapper());
    chooser.setBounds (0, 0, 143, 300);
    curve.setBounds (568, 166, 132, 112);
    // The same origin, 234,54, that DotsLieOnThePaintedStringsBetweenTheFrets uses to read the
    // background under the fretboard.
    fretboard.setBounds (234, 54, 329, 83);
    chord.setBounds (442, 14, 110, 24);
    chord.setFont (juce::Font (15.0f));
    chord.setColour (juce::Label::textColourId, juce::Colours::black);
    chord.setJustificationType (juce::Justification::centredRight);
    // The caller owns the fretboard and the label. They are attached only for the snapshot and
    // detached afterwards, so they leave with no parent.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&chooser, &fretboard, &curve, &chord})
        editor.addAndMakeVisible (c);
    // The chooser turns when it opens. This waits up to 2000 ms for it to stand still so the
    // picture does not catch it mid-turn. The result is not checked.
    dispatchMessagesUntil ([&] { return ! chooser.isTurning(); }, 2000);
    auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&chooser, &fretboard, &curve, &chord})
        editor.removeChildComponent (c);
    return picture;
}

// The expected picture for a published fingering: one fret per sounding string, in the same shape
// as dotsSeen.
std::map<int, std::vector<int>> expectedDots (const Fingering::Published& p)
{
    std::map<int, std::vector<int>> expected;
    for (int s = 0; s < StringCount; ++s)
        if (p.fret[s] >= 0)
            expected[s].push_back (p.fret[s]);
    return expected;
}
} // namespace

TEST (Fretboard, ShowsADotAtEachSoundingStringsFretAndTheChordName)
{
    // A played input and what must follow from it. dots is left empty when transcription is free
    // to choose the strings.
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> notes;
        std::map<int, std::vector<int>> dots; // string -> fret, when the case fixes them
        const char* chord;
        int sounding; // strings that must sound (a chord: at least this many)
    };
    // The channel case assumes channels 2 to 7 are strings 0 to 5. Note 55 at fret 3 puts string
    // 0's open note at 52, and note 81 at fret 5 puts string 5's open note at 76. Channel 1 is
    // transcribed onto strings.
    const Case cases[] = {
        {"nothing played", {}, {}, "", 0},
        {"strings by channel: low G on string 0, A on string 5",
         {juce::MidiMessage::noteOn (2, 55, (juce::uint8) 100), juce::MidiMessage::noteOn (7, 81, (juce::uint8) 100)},
         {{0, {3}}, {5, {5}}},
         "",
         2},
        {"a single note on the keyboard channel", {juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100)}, {}, "", 1},
        {"C major on the keyboard channel",
         {juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100),
          juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100)},
         {},
         "C",
         3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh processor, view and label for each case.
        Player player;
        FretboardComponent fretboard (player.plugin.getFingering());
        ChordLabel label (fretboard);
        player.play (c.notes, 0.6); // a strum is spread over time: let every string sound

        Fingering::Published now;
        // The fingering must have published something to read, even when nothing was played.
        ASSERT_TRUE (player.plugin.getFingering().readPublished (now));
        // Played notes must produce a change message within 2000 ms. With nothing played, a
        // predicate that never holds just pumps messages for 60 ms before the checks.
        if (! c.notes.empty())
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return label.messages > 0; }, 2000)) << "no change message";
        else
            dispatchMessagesUntil ([] { return false; }, 60);

        const auto expected = expectedDots (now);
        // Only the channel case pins exact frets. The keyboard cases check only that the view
        // agrees with whatever was transcribed.
        if (! c.dots.empty())
        {
            EXPECT_EQ (expected, c.dots) << "the transcription placed the channel notes elsewhere";
        }
        int sounding = 0;
        for (int s = 0; s < StringCount; ++s)
            if (now.fret[s] >= 0)
            {
                ++sounding;
                // For each sounding string, the fret the view shows must equal the published fret.
                EXPECT_EQ (fretboard.getShownFret (s), now.fret[s]);
            }
        // A chord may use more strings than it has notes, so it needs at least as many sounding
        // strings. Every other case must match the count exactly.
        if (c.chord[0] != 0)
        {
            EXPECT_GE (sounding, c.sounding);
        }
        else
        {
            EXPECT_EQ (sounding, c.sounding);
        }
        const auto picture = renderOnTransparent (fretboard);
        // The pixels must show exactly the published dots and nothing else, at the view's scale of
        // 1.
        EXPECT_EQ (dotsSeen (picture, 1.0f), expected);
        EXPECT_EQ (strayPixels (picture, now, 1.0f), 0);
        // The label follows the view's chord name; it is empty for everything but the chord.
        EXPECT_EQ (label.label.getText(), juce::String (c.chord));
        // Pictures are kept only for the chord case.
        if (c.chord[0] != 0)
        {
            keepForViewing (renderOnBackground (fretboard, {234, 54}), "fretboard-c-major.png");
            keepForViewing (renderViewsInPlace (player.plugin, fretboard, label.label), "views-in-place.png", 2);
        }
    }
}

TEST (Fretboard, TwoChangesWithinOneTickShowOnlyTheLater)
{
    // The view is not left to poll on its own here: poll is called directly so the number of ticks
    // is known.
    Player player;
    FretboardComponent fretboard (player.plugin.getFingering());
    ChordLabel label (fretboard);
    // Both land before the view's next poll: string 0 at fret 3, then at fret 7.
    player.play ({juce::MidiMessage::noteOn (2, 55, (juce::uint8) 100)}, 0.01);
    // The same string as the note before it. Note 59 minus the open 52 gives fret 7, replacing
    // fret 3 before any poll.
    player.play ({juce::MidiMessage::noteOn (2, 59, (juce::uint8) 100)}, 0.01);
    // One poll sees only the latest fingering, so both changes become one message and one dot.
    fretboard.poll();
    dispatchPendingMessages();
    EXPECT_EQ (label.messages, 1);
    EXPECT_EQ (dotsSeen (renderOnTransparent (fretboard), 1.0f), (std::map<int, std::vector<int>>{{0, {7}}}));

    // A change on one string leaves the others' dots alone.
    player.play ({juce::MidiMessage::noteOn (4, 64, (juce::uint8) 100)}, 0.01); // string 2, fret 2
    fretboard.poll();
    // Note 64 on channel 4 is string 2 at fret 2, which puts that string's open note at 62. String
    // 0 keeps its dot.
    EXPECT_EQ (dotsSeen (renderOnTransparent (fretboard), 1.0f), (std::map<int, std::vector<int>>{{0, {7}}, {2, {2}}}));
    // A new fret on a string moves its dot; a released string loses it.
    player.play ({juce::MidiMessage::noteOn (2, 52, (juce::uint8) 100), juce::MidiMessage::noteOff (4, 64)}, 0.01);
    // Note 52 is string 0 open (fret 0). The note-off on channel 4 silences string 2, so its dot
    // goes.
    fretboard.poll();
    EXPECT_EQ (dotsSeen (renderOnTransparent (fretboard), 1.0f), (std::map<int, std::vector<int>>{{0, {0}}}));
    // Nothing new: nothing is sent.
    dispatchPendingMessages();
    // A poll with no change since the last one must send no message.
    const int before = label.messages;
    fretboard.poll();
    dispatchPendingMessages();
    EXPECT_EQ (label.messages, before);
}

TEST (Fretboard, AtTwiceTheHeightPositionsAndSizesDouble)
{
    // A bare fingering, set string by string without a processor, so the dots are known exactly.
    Fingering fingering;
    fingering.setStringFromFret (0, 0, StringState::Single);
    fingering.setStringFromFret (2, 7, StringState::Single);
    fingering.setStringFromFret (5, 17, StringState::Single);
    fingering.setStringFromFret (4, 18, StringState::Single); // beyond the neck of string 4: no dot
    FretboardComponent fretboard (fingering);

    // Returns the bounding box of pixels with alpha above 128 and brightness under 0.5 inside
    // around. It stays empty if none are found.
    auto darkBox = [] (const juce::Image& picture, juce::Rectangle<int> around)
    {
        juce::Rectangle<int> box;
        for (int y = around.getY(); y < around.getBottom(); ++y)
            for (int x = around.getX(); x < around.getRight(); ++x)
                if (picture.getPixelAt (x, y).getAlpha() > 128 && picture.getPixelAt (x, y).getBrightness() < 0.5f)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({x, y, 1, 1});
        return box;
    };

    const auto small = renderOnTransparent (fretboard);
    // Twice the reference width, and 166 = 2 × 83, the view's height in the editor layout. Both
    // axes therefore scale by 2.
    fretboard.setSize (2 * FretboardComponent::ReferenceWidth, 166);
    const auto large = renderOnTransparent (fretboard);
    keepForViewing (large, "fretboard-166.png", 1);
    EXPECT_EQ (dotsSeen (small, 1.0f), (std::map<int, std::vector<int>>{{0, {0}}, {2, {7}}, {5, {17}}}));
    // The same dots must be found at scale 2. This also confirms the fret-18 dot on string 4 is
    // absent at both sizes.
    EXPECT_EQ (dotsSeen (large, 2.0f), (std::map<int, std::vector<int>>{{0, {0}}, {2, {7}}, {5, {17}}}));

    for (auto [s, j] : {std::pair{0, 0}, std::pair{2, 7}, std::pair{5, 17}})
    {
        SCOPED_TRACE ("string " + std::to_string (s));
        const juce::Point<int> at (FretboardComponent::DotX[j], FretboardComponent::DotY[s]);
        // A 16-pixel window starting 3 pixels before the dot's top-left corner. At double size
        // both the offset and the window double.
        const auto a = darkBox (small, juce::Rectangle<int> (at.x - 3, at.y - 3, 16, 16));
        const auto b = darkBox (large, juce::Rectangle<int> (2 * at.x - 6, 2 * at.y - 6, 32, 32));
        EXPECT_NEAR (a.getWidth(), 10, 1);
        EXPECT_NEAR (b.getWidth(), 20, 2);
        EXPECT_NEAR (b.getHeight(), 20, 2);
        EXPECT_NEAR (b.getCentreX(), 2 * a.getCentreX(), 2);
        EXPECT_NEAR (b.getCentreY(), 2 * a.getCentreY(), 2);
        // The centre lands at the corner plus 5, confirming DotX and DotY are top-left corners of
        // a 10-pixel dot.
        EXPECT_NEAR (a.getCentreX(), at.x + 5, 1);
        EXPECT_NEAR (a.getCentreY(), at.y + 5, 1);
    }
}

// The dots sit on the strings painted in the editor's background, between its fret wires.
TEST (Fretboard, DotsLieOnThePaintedStringsBetweenTheFrets)
{
    const auto background =
        juce::ImageCache::getFromMemory (TovalinImages::background_png, TovalinImages::background_pngSize);
    // The fretboard's origin inside the background image, as in renderViewsInPlace.
    const juce::Point<int> view (234, 54);
    auto brightness = [&] (int x, int y) { return background.getPixelAt (view.x + x, view.y + y).getBrightness(); };
    for (int s = 0; s < StringCount; ++s)
    {
        // Along the neck, the row through the dots' centres is a string: darker than the
        // wood three pixels above and below it.
        const int y = FretboardComponent::DotY[s] + FretboardComponent::ReferenceDotSize / 2;
        // Taking the darker of row y and row y−1 catches a one-pixel string on either row. beside
        // averages the rows 3 pixels above and below. The neck is sampled from x = 20 to 249.
        float onString = 0, beside = 0;
        for (int x = 20; x < 250; ++x)
        {
            onString += std::min (brightness (x, y), brightness (x, y - 1));
            beside += (brightness (x, y - 3) + brightness (x, y + 3)) * 0.5f;
        }
        // The string row must be at least 3% darker in total than the wood beside it.
        EXPECT_LT (onString, beside * 0.97f) << "no string painted under the dots of string " << s;
    }
    // Across the neck, a fret wire is a grey column, darker than the maple; the dots'
    // centres are not on one.
    const int between = FretboardComponent::DotY[2] + 11;
    // Starts at fret position 1, so position 0 is not checked against a wire.
    for (int j = 1; j < FretboardComponent::FretPositions; ++j)
    {
        const int x = FretboardComponent::DotX[j] + FretboardComponent::ReferenceDotSize / 2;
        // Starts at the brightest value, 1, and keeps the darkest pixel within 8 pixels either
        // side on the row between strings 2 and 3.
        float wire = 1;
        for (int dx = -8; dx <= 8; ++dx)
            wire = std::min (wire, brightness (x + dx, between));
        // The dot's centre column must be at least 0.03 brighter than that darkest nearby pixel,
        // so it does not sit on a wire.
        EXPECT_GT (brightness (x, between), wire + 0.03f) << "fret " << j << " sits on a wire";
    }
}
