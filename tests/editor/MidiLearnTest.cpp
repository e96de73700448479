// MIDI learn from end to end: the learn panel follows the mapper while MIDI arrives
// through processBlock on an audio thread; the question is answered each of the three
// ways; the mappings editor shows what was learnt; the learnt mapping then plays.
#include "PlayingPlugin.h"

#include "editor/mappings/ActionsEditor.h"
#include "editor/mappings/MidiLearnPanel.h"
#include "performance/ActionMapper2.h"
#include "performance/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace tovalin;
using namespace tovalin::test;
using P = ParameterIds;

namespace
{
// player is declared first because mapper and panel are initialised from it in declaration order.
// The fixture counts the panel's change broadcasts through its listener callback.
struct Learn : ::testing::Test, juce::ChangeListener
{
    PlayingPlugin player;
    ActionMapper2& mapper = player.plugin.getActionMapper();
    MidiLearnPanel panel{mapper};
    int broadcasts = 0;

    void SetUp() override
    {
        // Every test starts from the "Default" mapping set; the stress test later reselects it and
        // expects controller 1 to carry Vibrato.
        player.plugin.getMappingLibrary().selectByName ("Default");
        panel.addChangeListener (this);
    }
    // Detaching here keeps broadcasts from reaching the fixture while its members are being
    // destroyed.
    void TearDown() override { panel.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++broadcasts; }

    /** The keyboard sends one event: a block on an audio thread of its own. */
    void play (const juce::MidiMessage& m)
    {
        // processBlock runs off the message thread, as a host would call it, but the join keeps
        // the test sequential. Whatever the mapper then posts to the message thread is only seen
        // after dispatching, hence shows().
        std::thread audio ([&] { player.processBlock ({m}); });
        audio.join();
    }

    /** The panel's 50 ms poll shows a message that starts with text. */
    bool shows (const juce::String& text)
    {
        // Returns false if the message has not matched within 500 ms; callers ASSERT on it.
        return dispatchMessagesUntil ([&] { return panel.getMessage().startsWith (text); }, 500);
    }

    void learn (const char* type, bool wantsKey, const juce::String& target = {})
    {
        auto action = mapper.createAction (type);
        // ASSERT_NE in a void helper returns from learn only, not from the calling test.
        ASSERT_NE (action, nullptr);
        if (target.isNotEmpty())
            action->setTarget (target);
        mapper.startLearn (std::move (action), wantsKey);
        panel.startLearning();
    }

    // Sums the mappings on every id from 0 to ControllerIdCount - 1; keys sit at 128 + note, so
    // both controllers and keys count. The result is compared with the editor's row count.
    size_t mappingCount() const
    {
        size_t n = 0;
        for (int id = 0; id < ControllerIdCount; ++id)
            n += mapper.mappingsOf (id).size();
        return n;
    }

    std::vector<juce::String> on (int id)
    {
        std::vector<juce::String> out;
        for (const auto& a : mapper.mappingsOf (id))
            out.push_back (a->getTarget().isEmpty() ? a->getName() : a->getName() + ":" + a->getTarget());
        return out;
    }
};

// shows() matches these only as a prefix of the panel's message.
const juce::String needController = "The action you are currently learning is controlled using a range of values and "
                                    "can only be mapped to a MIDI controller. Please move a controller.";
const juce::String needKey = "The action you are currently learning is a toggle button and can only be mapped to a "
                             "key. Please press a key on your MIDI keyboard.";
} // namespace

TEST_F (Learn, AParameterLearntFromAControllerThenTheConflictAnsweredThreeWays)
{
    ActionsEditor editor (player.plugin); // open meanwhile: it shows what is learnt
    const auto colour = player.plugin.getParameterTable().get (P::Color).name;
    const auto cc20 = mapper.controllerNames[20];

    // A parameter wants a controller: a key is refused, the learn goes on.
    learn ("Set Parameter", false, colour);
    EXPECT_EQ (panel.getMessage(), juce::String ("Move a controller or press a key on your MIDI keyboard.\n"));
    EXPECT_FALSE (panel.isAskingQuestion());
    // Note 64 would map to key id 128 + 64, and that id must stay empty.
    play (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    ASSERT_TRUE (shows (needController));
    EXPECT_TRUE (mapper.mappingsOf (128 + 64).empty());
    EXPECT_TRUE (panel.isLearning());

    play (juce::MidiMessage::controllerEvent (1, 20, 10));
    ASSERT_TRUE (shows ("Mapped to "));
    EXPECT_EQ (panel.getMessage(),
               "Mapped to " + cc20 + ".\n\nMove the controller to change the value of the parameter.");
    EXPECT_FALSE (panel.isLearning());
    EXPECT_EQ (on (20), std::vector<juce::String>{"Set Parameter:" + colour});
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return editor.getRows().getNumChildElements() == 8; }, 200))
        << "the open mappings editor shows the new row";

    // The learnt mapping drives the parameter.
    play (juce::MidiMessage::controllerEvent (3, 20, 127));
    EXPECT_FLOAT_EQ (player.parameter (P::Color), 1.0f);
    play (juce::MidiMessage::controllerEvent (3, 20, 0));
    EXPECT_FLOAT_EQ (player.parameter (P::Color), 0.0f);

    // Append: both actions stay, in order.
    learn ("Vibrato", false);
    // Moving the already-mapped CC 20 raises the question instead of mapping. The new action waits
    // until a button answers.
    play (juce::MidiMessage::controllerEvent (1, 20, 64));
    ASSERT_TRUE (shows (cc20 + " is currently mapped to "));
    EXPECT_EQ (panel.getMessage(), cc20 + " is currently mapped to Set Parameter (" + colour +
                                       "). Do you really want to overwrite this mapping?");
    EXPECT_TRUE (panel.isAskingQuestion());
    EXPECT_EQ (on (20), std::vector<juce::String>{"Set Parameter:" + colour}) << "nothing mapped before the answer";
    click (panel.appendButton);
    EXPECT_EQ (on (20), (std::vector<juce::String>{"Set Parameter:" + colour, "Vibrato"}));
    EXPECT_EQ (panel.getMessage(), "Mapped to " + cc20 + ".\n\nMove the controller to change the vibrato frequency.");
    EXPECT_FALSE (panel.isAskingQuestion());
    EXPECT_EQ (mapper.learnState(), ActionMapper2::LearnState::Idle);
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return editor.getRows().getNumChildElements() == 9; }, 200));

    // Overwrite: only the new one.
    learn ("Pitch bend", false);
    play (juce::MidiMessage::controllerEvent (1, 20, 64));
    // The question lists every existing action on the controller, separated by commas.
    ASSERT_TRUE (shows (cc20 + " is currently mapped to Set Parameter (" + colour + "), Vibrato."));
    click (panel.overwriteButton);
    EXPECT_EQ (on (20), std::vector<juce::String>{"Pitch bend"});
    EXPECT_TRUE (panel.getMessage().startsWith ("Mapped to " + cc20));

    // Cancel: nothing changes, and the host is asked to close.
    learn ("Vibrato", false);
    play (juce::MidiMessage::controllerEvent (1, 20, 64));
    ASSERT_TRUE (shows (cc20 + " is currently mapped to Pitch bend."));
    // The close request reaches listeners as an asynchronous change broadcast, so the count is
    // taken first and then awaited.
    const int before = broadcasts;
    click (panel.cancelButton);
    EXPECT_EQ (on (20), std::vector<juce::String>{"Pitch bend"});
    EXPECT_EQ (mapper.learnState(), ActionMapper2::LearnState::Idle);
    EXPECT_TRUE (panel.wantsToClose());
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return broadcasts > before; }, 200));

    // And the controller now bends.
    play (juce::MidiMessage::controllerEvent (1, 20, 127));
    EXPECT_FLOAT_EQ (player.parameter (P::PitchBend), 1.0f);
}

TEST_F (Learn, AToggleWantsAKeyAndItsKeyThenSwitchesTheMode)
{
    // wantsKey is true for the toggle; the panel then asks only for a key.
    learn ("Toggle palm", true);
    EXPECT_EQ (panel.getMessage(), juce::String ("Press a key on your MIDI keyboard.\n"));
    play (juce::MidiMessage::controllerEvent (1, 21, 100));
    ASSERT_TRUE (shows (needKey));
    EXPECT_TRUE (mapper.mappingsOf (21).empty());
    play (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90));
    ASSERT_TRUE (shows ("Mapped to " + mapper.controllerNames[128 + 100] + "."));
    EXPECT_EQ (on (128 + 100), std::vector<juce::String>{"Toggle palm"});

    // Once learnt, note-on of key 100 sets the toggle parameter to 1 and note-off sets it back to
    // 0.
    play (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90));
    EXPECT_FLOAT_EQ (player.parameter (P::TogglePalm), 1.0f);
    play (juce::MidiMessage::noteOff (1, 100));
    EXPECT_FLOAT_EQ (player.parameter (P::TogglePalm), 0.0f);
}

// A click outside the panel (the host's cancel) while it waits maps nothing.
TEST_F (Learn, CancellingWhileListeningMapsNothing)
{
    juce::XmlElement before ("T"), after ("T");
    // Mappings are snapshotted as XML before and after. isEquivalentTo with false also requires
    // attributes in the same order.
    mapper.writeMappings (before);
    learn ("Vibrato", false);
    panel.cancelLearning();
    EXPECT_EQ (mapper.learnState(), ActionMapper2::LearnState::Idle);
    play (juce::MidiMessage::controllerEvent (1, 22, 64));
    // The condition is never true; this just runs the message loop for 100 ms so anything the
    // block posted gets delivered.
    dispatchMessagesUntil ([] { return false; }, 100);
    mapper.writeMappings (after);
    EXPECT_TRUE (before.isEquivalentTo (&after, false));
    EXPECT_FALSE (panel.getMessage().startsWith ("Mapped"));
}

// The keyboard never stops: blocks run on an audio thread all along (notes, which a
// controller's learn refuses, and aftertouch) while the user learns controllers,
// answers the question and edits the mappings table. Run under ThreadSanitizer too.
TEST_F (Learn, LearningAndTableEditsWhileBlocksRunAllTheTime)
{
    ActionsEditor editor (player.plugin);
    std::atomic<bool> stop{false};
    std::atomic<int> controllerToMove{-1}; // the next block moves it once
    std::atomic<int> blocks{0};
    std::thread audio;
    // Stops the blocks however the test ends (a failed assertion returns early).
    const auto stopAudio = [&]
    {
        // Safe to call twice: after the first join the thread is no longer joinable, so the
        // explicit call at the end and the Joiner's later one do not clash.
        stop = true;
        if (audio.joinable())
            audio.join();
    };
    // Joiner is declared after audio, so it is destroyed first and joins the thread before
    // std::thread's destructor, which terminates the program if still joinable. It also joins
    // before editor and the atomics the thread uses go away.
    struct Joiner
    {
        std::function<void()> f;
        ~Joiner() { f(); }
    } joiner{stopAudio};
    audio = std::thread (
        [&]
        {
            for (int n = 0; ! stop; ++n)
            {
                // Every block sends channel pressure. Every eighth block adds a note-on at 40 + n
                // % 24, and four blocks later the same pitch is released: n = 8 plays 48, and n =
                // 12 releases 40 + 8 % 24 = 48.
                std::vector<juce::MidiMessage> events{juce::MidiMessage::channelPressureChange (1, n % 128)};
                if (n % 8 == 0)
                    events.push_back (juce::MidiMessage::noteOn (1, 40 + n % 24, (juce::uint8) 90));
                if (n % 8 == 4)
                    events.push_back (juce::MidiMessage::noteOff (1, 40 + (n - 4) % 24));
                // exchange consumes the request, so the controller moves in one block only, and
                // the reset to -1 tells moveController the block ran.
                if (const int cc = controllerToMove.exchange (-1); cc >= 0)
                    events.push_back (juce::MidiMessage::controllerEvent (1, cc, 64));
                player.processBlock (events);
                ++blocks;
            }
        });
    const auto moveController = [&] (int cc)
    {
        controllerToMove = cc;
        // A failed ASSERT here returns only from the lambda; the test is marked failed but the
        // round goes on.
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return controllerToMove == -1; }, 2000)) << "no block ran";
    };
    const auto tableMatchesTheMapper = [&]
    {
        return dispatchMessagesUntil ([&] { return (size_t) editor.getRows().getNumChildElements() == mappingCount(); },
                                      500);
    };

    const auto colour = player.plugin.getParameterTable().get (P::Color).name;
    for (int round = 0; round < 3; ++round)
    {
        // Each round uses a fresh controller, 20 to 22. The first learn maps directly, and the
        // second learn on the same controller raises the question.
        const int cc = 20 + round;
        learn ("Set Parameter", false, colour);
        moveController (cc);
        ASSERT_TRUE (shows ("Mapped to ")) << "round " << round;
        EXPECT_EQ (on (cc), std::vector<juce::String>{"Set Parameter:" + colour});

        learn ("Vibrato", false);
        moveController (cc);
        ASSERT_TRUE (shows (mapper.controllerNames[cc] + " is currently mapped to "));
        // Round 1 overwrites and rounds 0 and 2 append; either way Vibrato ends up last.
        click (round == 1 ? panel.overwriteButton : panel.appendButton);
        EXPECT_EQ (on (cc).back(), juce::String ("Vibrato"));
        EXPECT_TRUE (tableMatchesTheMapper()) << "round " << round;

        // Table edits: a new row, then every row's delete button but one.
        click (editor.newButton);
        EXPECT_TRUE (tableMatchesTheMapper());
        // Walks from the last row down to row 1, so each deletion only shifts rows already
        // visited, and row 0 survives.
        for (int row = editor.getTable().getNumRows(); --row > 0;)
            if (auto* cell = editor.getTable().getCellComponent (ActionsEditor::DeleteColumn, row))
            {
                // The delete button is taken as the cell's first child.
                click (*dynamic_cast<juce::Button*> (cell->getChildComponent (0)));
                dispatchPendingMessages();
            }
        EXPECT_TRUE (tableMatchesTheMapper());
        EXPECT_EQ (mappingCount(), 1u);
        // Sort direction alternates by round, so clearing and reloading are also tested with the
        // table sorted both ways.
        editor.getTable().getHeader().setSortColumnId (ActionsEditor::TypeColumn, round % 2 == 0);
        click (editor.clearButton);
        EXPECT_EQ (mappingCount(), 0u);
        player.plugin.getMappingLibrary().selectByName ("Default");
        EXPECT_TRUE (tableMatchesTheMapper());
    }
    stopAudio();
    // More than ten blocks shows the audio thread kept running throughout the rounds.
    EXPECT_GT (blocks.load(), 10);
    EXPECT_EQ (on (1), std::vector<juce::String>{"Vibrato"}) << "the default set is back";
}
