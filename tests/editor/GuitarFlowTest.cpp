// The guitar chooser: its turns, its messages to the editor and its pictures.
#include "editor/views/GuitarFlowComponent.h"
#include "tests/MessagePump.h"
#include "tests/editor/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace tovalin;
using namespace tovalin::test;

namespace
{
// Angles are in radians. 2π/9 is the spacing between entries when the chooser holds nine.
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Counts change messages and records the selected name at each delivery. The name is the entry's
// own name, not the caption the label shows.
struct Messages : juce::ChangeListener
{
    explicit Messages (GuitarFlowComponent& c) : chooser (c) { chooser.addChangeListener (this); }
    ~Messages() override { chooser.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++count;
        lastName = chooser.getSelectedName();
    }
    GuitarFlowComponent& chooser;
    int count = 0;
    juce::String lastName;
};

// open builds a chooser at the editor's column size, 143 by 300, and waits for its opening turn to
// end.
struct Chooser : ::testing::Test
{
    std::unique_ptr<GuitarFlowComponent> chooser;

    void open (const juce::String& guitar, int width = 143, int height = 300)
    {
        chooser = std::make_unique<GuitarFlowComponent> (guitar);
        chooser->setBounds (0, 0, width, height);
        settle();
    }

    void settle()
    {
        // Fails if the chooser is still turning after 2000 ms.
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! chooser->isTurning(); }, 2000));
    }

    /** The user clicks a button (the button's own click path, as a mouse click takes). */
    void press (juce::Button& b)
    {
        // triggerClick delivers the click through the message queue, so pending messages must be
        // dispatched before the selection changes.
        b.triggerClick();
        dispatchPendingMessages();
    }

    /** Angle distance, the short way. */
    static float apart (float a, float b) { return std::abs (std::remainder (a - b, twoPi)); }

    /** Follows the ring's rotation through a turn, sampling as the messages come. */
    float rotationUntilStill()
    {
        // Adds each sampled step wrapped to [−π, π], so a turn across the 0/2π seam still sums to
        // its true size. Each step between samples must stay under π.
        float total = 0.0f, last = chooser->getBaseAngle();
        dispatchMessagesUntil (
            [&]
            {
                const float now = chooser->getBaseAngle();
                total += std::remainder (now - last, twoPi);
                last = now;
                return ! chooser->isTurning();
            },
            2000);
        return total;
    }
};

/** The open menu window, or null. */
juce::Component* openMenu()
{
    // Scans desktop components from the last added, returning the first visible one named "menu".
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}
} // namespace

TEST_F (Chooser, OpensTurnedToTheCurrentGuitar)
{
    // Built directly rather than through open, so the turn can be seen before it ends.
    chooser = std::make_unique<GuitarFlowComponent> ("Kelvo's Folk");
    chooser->setBounds (0, 0, 143, 300);
    EXPECT_TRUE (chooser->isTurning()) << "the carousel turns to it when the editor opens";
    settle();
    EXPECT_EQ (chooser->getSelectedName(), "Kelvo's Folk");
    // Angle π is the front: opacityAt gives 1 there.
    EXPECT_NEAR (chooser->getEntryAngle (3), pi, 1e-4);
    EXPECT_EQ (chooser->getNameLabel().getText(), "Kelvo's Folk\nGuitar");
    EXPECT_EQ (chooser->getNumEntries(), 9);
    keepForViewing (renderOnBackground (*chooser, {0, 0}), "guitar-chooser.png");

    // Layout in the editor's column.
    EXPECT_EQ (chooser->getNameLabel().getBounds(), juce::Rectangle<int> (28, 23, 86, 45));
    EXPECT_EQ (chooser->getPreviousButton().getPosition(), juce::Point<int> (10, 37));
    EXPECT_EQ (chooser->getNextButton().getPosition(), juce::Point<int> (115, 37));
    EXPECT_EQ (chooser->getListButton().getPosition(), juce::Point<int> (115, 57));
}

TEST_F (Chooser, NextFromTheLastTurnsOneSpacingTheShortWay)
{
    open ("Vastro's Gypsy");
    // Index 8 is the last of the nine entries.
    ASSERT_EQ (chooser->getSelectedIndex(), 8);
    Messages messages (*chooser);
    press (chooser->getNextButton());
    EXPECT_EQ (chooser->getSelectedIndex(), 0);
    EXPECT_TRUE (chooser->isTurning());
    const float turned = rotationUntilStill();
    // About 0.698 rad. The long way round would be eight spacings.
    EXPECT_NEAR (std::abs (turned), twoPi / 9, 1e-3) << "one spacing, not back across all guitars";
    EXPECT_NEAR (chooser->getEntryAngle (0), pi, 1e-4);
    dispatchPendingMessages();
    EXPECT_EQ (messages.count, 1);
    // The message carries the entry's own name. The label shows a capitalised caption followed by
    // a second line.
    EXPECT_EQ (messages.lastName, "Pemra's folk");
    EXPECT_EQ (chooser->getNameLabel().getText(), "Pemra's Folk\nGuitar");

    // And back: previous from the first is the last, the same short way.
    press (chooser->getPreviousButton());
    // Previous from index 0 reaches index 8 by the exact opposite rotation.
    EXPECT_NEAR (rotationUntilStill(), -turned, 1e-3);
    EXPECT_EQ (chooser->getSelectedName(), "Vastro's Gypsy");
    dispatchPendingMessages();
    // One message for each button press.
    EXPECT_EQ (messages.count, 2);
}

TEST_F (Chooser, ASecondClickDuringATurnCarriesOnFromWhereItStands)
{
    open ("Pemra's folk");
    Messages messages (*chooser);
    const float start = chooser->getBaseAngle();
    press (chooser->getNextButton());
    // A few ticks into the turn.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return apart (chooser->getBaseAngle(), start) > 0.08f; }, 2000));
    ASSERT_TRUE (chooser->isTurning());
    const float midway = chooser->getBaseAngle();
    // Still short of one full spacing, so the second press arrives during the first turn.
    ASSERT_LT (apart (midway, start), twoPi / 9 - 0.02f) << "the first turn had not ended";

    press (chooser->getNextButton());
    // The second Next counts from the already-chosen index 1, not from where the ring stands.
    EXPECT_EQ (chooser->getSelectedIndex(), 2);
    EXPECT_NEAR (apart (chooser->getBaseAngle(), midway), 0.0f, 0.05f) << "no jump when the second turn starts";
    const float rest = rotationUntilStill();
    // Next lowers the base angle by one spacing per step. The rest of the turn is the distance
    // from midway to start − 2·2π/9.
    EXPECT_NEAR (std::abs (rest), apart (midway, start + (twoPi / 9) * -2.0f), 0.05f);
    EXPECT_NEAR (chooser->getEntryAngle (2), pi, 1e-4) << "the new guitar ends exactly in front";
    dispatchPendingMessages();
    // Two presses, two messages, even though the turns overlap.
    EXPECT_EQ (messages.count, 2);
}

TEST_F (Chooser, AProcessorRefreshTurnsWithoutAMessage)
{
    open ("Pemra's folk");
    Messages messages (*chooser);

    // Choosing the entry already selected starts no turn.
    chooser->selectByName ("Pemra's folk"); // already chosen: nothing
    EXPECT_FALSE (chooser->isTurning());

    // An unknown name leaves both the selection and the ring as they were.
    chooser->selectByName ("An unknown guitar from an old preset");
    EXPECT_FALSE (chooser->isTurning());
    EXPECT_EQ (chooser->getSelectedName(), "Pemra's folk");

    chooser->selectByName ("Zorbel's Jumbo");
    EXPECT_TRUE (chooser->isTurning());
    settle();
    EXPECT_NEAR (chooser->getEntryAngle (4), pi, 1e-4);
    EXPECT_EQ (chooser->getNameLabel().getText(), "Zorbel's Jumbo\nGuitar");
    dispatchPendingMessages();
    // selectByName turns the ring without a change message, unlike the buttons.
    EXPECT_EQ (messages.count, 0) << "a refresh must not be echoed to the host";

    // "Pemra's folk" is matched exactly: the capitalised caption is not a name.
    chooser->selectByName ("Pemra's Folk");
    // A name differing only in case does not match, so index 4 stays selected.
    EXPECT_EQ (chooser->getSelectedIndex(), 4);
}

TEST_F (Chooser, TheFullListChoosesAnyGuitar)
{
    open ("Pemra's folk");
    Messages messages (*chooser);
    // The menu is a real window, so the chooser is put on the desktop inside one before the list
    // button is pressed.
    juce::Component window;
    window.setBounds (100, 100, 143, 300);
    window.addAndMakeVisible (*chooser);
    window.addToDesktop (0);
    window.setVisible (true);

    // For each key, waits up to 2000 ms for a menu window to be open, then sends the key to it.
    auto pressOnMenu = [&] (std::initializer_list<int> keys)
    {
        for (int key : keys)
        {
            juce::Component* menu = nullptr;
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return (menu = openMenu()) != nullptr; }, 2000));
            menu->keyPressed (juce::KeyPress (key));
            dispatchPendingMessages();
        }
    };

    press (chooser->getListButton());
    // Dismissed: nothing happens.
    pressOnMenu ({juce::KeyPress::escapeKey});
    dispatchPendingMessages();
    EXPECT_EQ (messages.count, 0);
    EXPECT_EQ (chooser->getSelectedIndex(), 0);

    press (chooser->getListButton());
    const int down = juce::KeyPress::downKey;
    // Six Down presses then Return pick the sixth item.
    pressOnMenu ({down, down, down, down, down, down, juce::KeyPress::returnKey}); // the sixth item
    dispatchMessagesUntil ([&] { return messages.count > 0; }, 1000);
    EXPECT_EQ (messages.count, 1);
    EXPECT_EQ (chooser->getSelectedName(), "Talvina's Flamenco");
    // Taken off the desktop before the local window is destroyed.
    window.removeFromDesktop();
}

TEST (ChooserOpacity, FollowsTheAngleRoundTheRing)
{
    struct Case
    {
        float angle, alpha;
    };
    // The cases give 0 at the back (0) and at both sides (π/2, 3π/2), and 1 within π/4 of the
    // front. Between those, alpha is sin(angle − π/2): 3π/2 − 0.3 gives sin(π − 0.3) ≈ 0.296.
    const Case cases[] = {
        {0.0f, 0.0f},
        {pi * 0.5f, 0.0f}, // the far left: invisible
        {pi * 1.5f, 0.0f}, // the far right
        {pi * 0.5f + 0.2f, std::sin (0.2f)},
        {pi * 1.5f - 0.3f, std::sin (pi - 0.3f)},
        {pi, 1.0f},
        {pi - pi * 0.25f + 0.01f, 1.0f}, // within a quarter of pi of the front
        {pi + pi * 0.25f - 0.01f, 1.0f},
        {pi + pi * 0.25f + 0.01f, std::sin (pi * 0.75f + 0.01f)},
        {-pi, 1.0f}, // any angle, wrapped
        {3 * pi, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (GuitarFlowComponent::opacityAt (c.angle), c.alpha, 1e-5) << "at " << c.angle;
}

// Seen in the picture: a guitar standing exactly at the far right is not drawn; a hair
// nearer the front it shows, faint.
TEST_F (Chooser, AGuitarAtTheSideVanishes)
{
    // 320 pixels wide, so the centre is x = 160.
    open ("Pemra's folk", 320, 300);
    const int centre = 160;
    auto maxAlphaRightOf = [&] (const juce::Image& picture, int fromX)
    {
        int most = 0;
        // Rows from y = 90 down, below the name and the buttons.
        for (int y = 90; y < picture.getHeight(); ++y) // below the name and the buttons
            for (int x = fromX; x < picture.getWidth(); ++x)
                most = std::max (most, (int) picture.getPixelAt (x, y).getAlpha());
        return most;
    };
    // Entry 0 at 3 pi / 2 (45 pixels right of centre); its neighbour 8 stands 40 degrees
    // nearer the front, 34 pixels right. Right of where entry 8 ends only entry 0 can show.
    chooser->setBaseAngle (pi * 1.5f);
    const auto atSide = renderOnTransparent (*chooser);
    // 160 + 34 + 45 = 239; only entry 0 can show right of this column.
    int edge8 = centre + 34 + 45;
    EXPECT_EQ (maxAlphaRightOf (atSide, edge8), 0);
    // 0.08 rad nearer the front, alpha is about sin(0.08) ≈ 0.08, roughly 20 of 255. Hence the
    // bounds of 5 and 40.
    chooser->setBaseAngle (pi * 1.5f - 0.08f);
    const int faint = maxAlphaRightOf (renderOnTransparent (*chooser), edge8);
    EXPECT_GT (faint, 5);
    EXPECT_LT (faint, 40) << "alpha about sin(0.08)";
}

TEST_F (Chooser, EveryGuitarInFrontIsOpaqueAndLooksItsOwn)
{
    open ("Pemra's folk");
    const int n = chooser->getNumEntries();
    // The middle of the front guitar's body: nothing else is drawn over it.
    const juce::Rectangle<int> body (71 - 14, 171 + 10 + 20, 28, 70);
    std::vector<juce::Image> bodies;
    for (int i = 0; i < n; ++i)
    {
        // A base angle of π − i·2π/n brings entry i to π, the front.
        chooser->setBaseAngle (pi - (float) i * twoPi / (float) n);
        const auto picture = renderOnTransparent (*chooser);
        keepForViewing (renderOnBackground (*chooser, {0, 0}), ("guitar-front-" + std::to_string (i) + ".png").c_str(),
                        2);
        int clear = 0;
        for (int y = body.getY(); y < body.getBottom(); ++y)
            for (int x = body.getX(); x < body.getRight(); ++x)
                clear += picture.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
        EXPECT_EQ (clear, 0) << chooser->getEntryName (i) << " is not opaque in front";
        bodies.push_back (picture.getClippedImage (body));
    }
    double closest = 1e9;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
        {
            double sum = 0.0;
            for (int y = 0; y < body.getHeight(); ++y)
                for (int x = 0; x < body.getWidth(); ++x)
                {
                    const auto p = bodies[(size_t) a].getPixelAt (x, y), q = bodies[(size_t) b].getPixelAt (x, y);
                    sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                           std::abs (p.getBlue() - q.getBlue());
                }
            // The mean absolute difference per channel per pixel, on the 0–255 scale. Every pair
            // must differ by more than 12 levels.
            const double mean = sum / (3.0 * body.getWidth() * body.getHeight());
            closest = std::min (closest, mean);
            EXPECT_GT (mean, 12.0) << chooser->getEntryName (a) << " and " << chooser->getEntryName (b)
                                   << " look alike";
        }
    // The smallest pairwise mean is printed to show how close the nearest pair comes to the limit.
    std::cout << "closest pair of guitars differs by " << closest << " levels on average\n";
}
