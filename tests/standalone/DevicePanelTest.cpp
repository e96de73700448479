// The audio and MIDI device panel driven as a user would, on devices the test makes up.
#include "FakeDevices.h"

#include "editor/Editor.h"
#include "editor/panels/BadSamplingRatePanel.h"
#include "editor/settings/MyPreferencesPanel.h"
#include "processor/TovalinPlugin.h"
#include "standalone/MyAudioDeviceSelectorComponent.h"
#include "standalone/SettingsAudioPanel.h"
#include "tests/MessagePump.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace tovalin;
using namespace tovalin::test;

namespace
{
using Panel = MyAudioDeviceSettingsPanel;

// Builds a left-button event as the row component would get it from a real click: the component is
// both target and originator, pos is in its own coordinates, down time equals event time, and the
// click count is one.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 1,
                             false);
}

/** A click on a row of a list: on its tick box, or on its name. */
void clickRow (TickListBox& list, int row, bool onTickBox)
{
    // The list's own row component, as a real click would reach it.
    auto* rows = list.getViewport()->getViewedComponent();
    // Probes 4 pixels in and halfway down the wanted row in the viewed component's coordinates,
    // e.g. row 1 at row height 24 gives y = 36; getting back the container itself means no row
    // component is there.
    auto* rowComponent = rows->getComponentAt (4, row * list.getRowHeight() + list.getRowHeight() / 2);
    ASSERT_TRUE (rowComponent != nullptr && rowComponent != rows);
    // 0.6 of the row height from the left lands inside the tick box, while 10 pixels short of the
    // right end lands on the row's name text; both are vertically centred.
    const juce::Point<float> at (onTickBox ? list.getRowHeight() * 0.6f : rowComponent->getWidth() - 10.0f,
                                 rowComponent->getHeight() * 0.5f);
    // Both halves are sent so the row sees a whole click, down then up at the same point.
    rowComponent->mouseDown (mouseEvent (*rowComponent, at, juce::ModifierKeys::leftButtonModifier));
    rowComponent->mouseUp (mouseEvent (*rowComponent, at, juce::ModifierKeys()));
}

// One entry per named row, in row order, true where that row is ticked.
std::vector<bool> ticks (TickListBox& list)
{
    std::vector<bool> on;
    for (int row = 0; row < list.getRowNames().size(); ++row)
        on.push_back (list.isRowOn (row));
    return on;
}

// Item texts in index order, so a device list includes its trailing "<< none >>" entry.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

/** The selector as the settings' audio page lays it out (580 x 210). */
struct Selector
{
    // Declared before the selector, so it is built first and destroyed last; the selector holds it
    // by reference.
    FakeDeviceManager manager;
    MyAudioDeviceSelectorComponent selector{manager};

    // 580 x 210 is the size the settings page gives the selector, and the layout checks below
    // (MIDI list at y 6 or 42) rely on it.
    explicit Selector (std::vector<FakeDriver> drivers) : manager (std::move (drivers)) { selector.setSize (580, 210); }
    // Records a test failure when the selector has no settings panel yet.
    Panel& panel()
    {
        EXPECT_NE (selector.getSettingsPanel(), nullptr);
        return *selector.getSettingsPanel();
    }
};

// The first modal component that is an AlertWindow, or nullptr when none is open.
juce::AlertWindow* openAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            return box;
    return nullptr;
}
} // namespace

// The default driver has four outputs, so the list shows two pairs, and the manager opens it with
// two outputs, which is the first pair ticked.
TEST (DevicePanel, FourOutputsGiveTwoPairsOfWhichOneIsOnAndTheLastStaysOn)
{
    Selector s ({FakeDriver()});
    auto* list = s.panel().getChannelList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getRowNames(), juce::StringArray ({"Out 1 + 2", "Out 3 + 4"}));
    EXPECT_EQ (ticks (*list), std::vector<bool> ({true, false}));

    // A click on the name only selects.
    clickRow (*list, 1, false);
    EXPECT_EQ (ticks (*list), std::vector<bool> ({true, false}));
    // On the tick box: the second pair plays, the first stops.
    clickRow (*list, 1, true);
    EXPECT_EQ (ticks (*list), std::vector<bool> ({false, true}));
    // 0b1100 is bits 2 and 3: outputs 3 and 4, the second pair, with the first pair's bits
    // cleared.
    EXPECT_EQ (s.manager.getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b1100);
    // The only pair on stays on.
    clickRow (*list, 1, true);
    // Clicking the tick of the only ticked pair leaves it ticked and the device's channels
    // unchanged.
    EXPECT_EQ (ticks (*list), std::vector<bool> ({false, true}));
    EXPECT_EQ (s.manager.getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b1100);
    // And the first comes back the same way.
    clickRow (*list, 0, true);
    EXPECT_EQ (ticks (*list), std::vector<bool> ({true, false}));
}

// Each case gives two channel names and the row text they must make: a shared word prefix such as
// "Out " or "Left " is written once, otherwise both names stand whole, and an empty second name
// leaves just " + ".
TEST (DevicePanel, ChannelPairsAreNamedByWhatTheirNamesShare)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* row;
    };
    for (const auto& c : {Case{"Out 1", "Out 2", "Out 1 + 2"}, Case{"Out 11", "Out 12", "Out 11 + 12"},
                          Case{"playback_1", "playback_2", "playback_1 + playback_2"},
                          Case{"Left Front", "Left Rear", "Left Front + Rear"}, Case{"Solo", "", "Solo + "}})
        EXPECT_EQ (Panel::MyChannelSelectorListBox::pairName (c.first, c.second), juce::String (c.row));

    FakeDriver three;
    three.outputs = {"A 1", "A 2", "A 3"};
    Selector s ({three});
    ASSERT_NE (s.panel().getChannelList(), nullptr);
    // Three outputs: the odd last channel gets a row of its own with an empty partner.
    EXPECT_EQ (s.panel().getChannelList()->getRowNames(), juce::StringArray ({"A 1 + 2", "A 3 + "}));
}

// 256 samples at 44100 Hz is 5.80 ms; the driver that reports a rate of zero expects 5.3 ms, which
// matches 256 / 48000 = 5.33 ms.
TEST (DevicePanel, RatesAndBufferSizesAreListedWithTheirMilliseconds)
{
    FakeDriver zero;
    zero.reportsRateZero = true;
    for (const auto& [driver, expected] : {std::pair<FakeDriver, const char*> (FakeDriver(), "256 samples (5.8 ms)"),
                                           std::pair<FakeDriver, const char*> (zero, "256 samples (5.3 ms)")})
    {
        Selector s ({driver});
        auto* buffers = s.panel().getBufferSizeBox();
        auto* rates = s.panel().getSampleRateBox();
        ASSERT_TRUE (buffers != nullptr && rates != nullptr);
        EXPECT_TRUE (itemsOf (*buffers).contains (expected)) << itemsOf (*buffers).joinIntoString (", ");
        EXPECT_EQ (buffers->getText(), juce::String (expected));
        EXPECT_EQ (itemsOf (*rates), juce::StringArray ({"44100 Hz", "48000 Hz"}));
    }

    // A choice reaches the device at once.
    Selector s ({FakeDriver()});
    // The box's item ids are the rates themselves, as the buffer box's ids are the sizes.
    s.panel().getSampleRateBox()->setSelectedId (48000, juce::sendNotificationSync);
    EXPECT_EQ (s.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    // Lets any updates the change posted run before the next box is touched.
    dispatchPendingMessages();
    s.panel().getBufferSizeBox()->setSelectedId (512, juce::sendNotificationSync);
    EXPECT_EQ (s.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
    dispatchPendingMessages();
    // After the switch to 48000 Hz: 512 / 48000 = 10.67 ms, shown rounded as 10.7.
    EXPECT_EQ (s.panel().getBufferSizeBox()->getText(), "512 samples (10.7 ms)");
}

TEST (DevicePanel, NoneClosesTheOutputAndRemovesRateAndBufferControls)
{
    FakeDriver two;
    two.devices = {"Card", "Headphones"};
    Selector s ({two});
    auto& devices = *s.panel().getOutputDeviceBox();
    EXPECT_EQ (itemsOf (devices), juce::StringArray ({"Card", "Headphones", "<< none >>"}));
    EXPECT_EQ (devices.getText(), "Card");

    // Ids count from 1 in list order, so id 2 is "Headphones".
    devices.setSelectedId (2, juce::sendNotificationSync);
    dispatchPendingMessages();
    ASSERT_NE (s.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (s.manager.getCurrentAudioDevice()->getName(), "Headphones");

    // Id -1 stands for the "<< none >>" entry; choosing it closes the device, and the rate, buffer
    // and channel controls go away with it.
    devices.setSelectedId (-1, juce::sendNotificationSync);
    dispatchPendingMessages();
    EXPECT_EQ (s.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (s.panel().getSampleRateBox(), nullptr);
    EXPECT_EQ (s.panel().getBufferSizeBox(), nullptr);
    EXPECT_EQ (s.panel().getChannelList(), nullptr);
    EXPECT_EQ (devices.getSelectedId(), 0) << "nothing is shown selected";

    // The state kept for the next run says so.
    const auto state = s.manager.createStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), "");
}

TEST (DevicePanel, OneDriverTypeShowsNoTypeChooserAndTwoDo)
{
    {
        Selector s ({FakeDriver()});
        EXPECT_EQ (s.selector.getTypeBox(), nullptr);
        // With a single type no chooser is laid out, so the MIDI list sits near the top.
        EXPECT_EQ (s.selector.getMidiInputList().getY(), 6);
    }
    FakeDriver a, b;
    a.typeName = "First";
    b.typeName = "Second";
    b.devices = {"Other card"};
    Selector s ({a, b});
    auto* types = s.selector.getTypeBox();
    ASSERT_NE (types, nullptr);
    EXPECT_EQ (itemsOf (*types), juce::StringArray ({"First", "Second"}));
    EXPECT_EQ (types->getText(), "First");
    // The type chooser's row pushes the MIDI list 36 pixels lower, from y 6 to 42.
    EXPECT_EQ (s.selector.getMidiInputList().getY(), 42);

    // Choosing the second type switches the manager and refills the device box with that type's
    // devices.
    types->setSelectedId (2, juce::sendNotificationSync);
    dispatchPendingMessages();
    EXPECT_EQ (s.manager.getCurrentAudioDeviceType(), "Second");
    EXPECT_EQ (itemsOf (*s.panel().getOutputDeviceBox()), juce::StringArray ({"Other card", "<< none >>"}));
}

TEST (DevicePanel, ADeviceThatFailsToOpenIsReportedInAWarningBox)
{
    FakeDriver driver;
    driver.devices = {"Card", "Busy card"};
    driver.brokenDevice = "Busy card";
    driver.openError = "The card is in use by another program";
    Selector s ({driver});
    ASSERT_EQ (openAlert(), nullptr);
    // Id 2 is "Busy card", whose open fails with the driver's error.
    s.panel().getOutputDeviceBox()->setSelectedId (2, juce::sendNotificationSync);
    dispatchPendingMessages();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error when trying to open audio device!");
    // The description is the title, ". ", then the error the device returned.
    EXPECT_EQ (alert->getDescription(), "Error when trying to open audio device!. " + driver.openError);
    // Closes the alert so it is not left modal after the test.
    alert->exitModalState (0);
    dispatchPendingMessages();
}

TEST (DevicePanel, ADriverWithoutDevicesSaysSo)
{
    FakeDriver none;
    none.devices = {};
    Selector s ({none});
    auto& panel = s.panel();
    EXPECT_EQ (s.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (panel.getNoDeviceNote().isVisible());
    EXPECT_TRUE (panel.getNoDeviceNote().getText().contains ("No sound card"));
    // With no devices the output box offers only the none entry, and no rate box is made.
    EXPECT_EQ (itemsOf (*panel.getOutputDeviceBox()), juce::StringArray ({"<< none >>"}));
    EXPECT_EQ (panel.getSampleRateBox(), nullptr);

    Selector withDevice ({FakeDriver()});
    EXPECT_FALSE (withDevice.panel().getNoDeviceNote().isVisible());
}

TEST (DevicePanel, TheUnsupportedRatePanelsButtonOpensTheSettingsAtTheAudioTab)
{
    TemporaryHome home;
    FakeDeviceManager manager ({FakeDriver()});
    TovalinPlugin processor;
    processor.setPreference ("showWelcomePanel", 0);
    // The factory gives the editor an audio page built on the fake manager, so the settings opened
    // later show the fake devices.
    Editor editor (processor, true,
                   [&manager] (TovalinPlugin&) { return std::make_unique<SettingsAudioPanel> (&manager); });
    // A device rate of 32000 Hz is what brings the rate panel up on the editor's overlay.
    processor.setPlayConfigDetails (0, 2, 32000.0, 256);
    processor.prepareToPlay (32000.0, 256);
    dispatchPendingMessages();
    auto& overlay = editor.getPanelOverlay();
    auto* ratePanel = dynamic_cast<BadSamplingRatePanel*> (overlay.getPanel());
    ASSERT_NE (ratePanel, nullptr);

    juce::TextButton* setupButton = nullptr;
    // The button is found by its text among the rate panel's children.
    for (auto* child : ratePanel->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Audio setup")
            setupButton = b;
    ASSERT_NE (setupButton, nullptr);
    setupButton->triggerClick();
    dispatchPendingMessages();

    auto* settings = dynamic_cast<MyPreferencesPanel*> (overlay.getPanel());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getCurrentTab(), "Audio");
    EXPECT_EQ (settings->getWidth(), 630);
    auto* page = dynamic_cast<SettingsAudioPanel*> (settings->getPage());
    ASSERT_NE (page, nullptr);
    ASSERT_NE (page->getSelector(), nullptr);
    // The selector sits 40 pixels below the page's top edge at the same 580 x 210 the Selector
    // helper uses.
    EXPECT_EQ (page->getSelector()->getBounds(), juce::Rectangle<int> (0, 40, 580, 210));

    // While the user looks for a rate, the processor's news do not take the panel away.
    processor.setParameterNotifyingHost (0, 0.4f);
    dispatchPendingMessages();
    EXPECT_EQ (overlay.getPanel(), settings);
    // Pairs the prepareToPlay above.
    processor.releaseResources();
}

TEST (DevicePanel, WithoutADeviceManagerTheAudioPageHasOnlyItsHeading)
{
    SettingsAudioPanel page (nullptr);
    page.setSize (580, 250);
    EXPECT_EQ (page.getSelector(), nullptr);
    // With no manager the page makes no child components at all.
    EXPECT_EQ (page.getNumChildComponents(), 0);
}

TEST (DevicePanel, TheAudioTabIsDrawnInTheHouseLook)
{
    TemporaryHome home;
    FakeDriver card, other;
    card.typeName = "ALSA";
    card.devices = {"HDA Intel PCH, ALC892 Analog", "USB Audio CODEC"};
    card.outputs = {"Out 1", "Out 2", "Out 3", "Out 4"};
    other.typeName = "JACK";
    FakeDeviceManager manager ({card, other});
    TovalinPlugin processor;
    MyPreferencesPanel panel (processor, "Audio",
                              [&manager] (TovalinPlugin&) { return std::make_unique<SettingsAudioPanel> (&manager); });
    auto& selector = *dynamic_cast<SettingsAudioPanel&> (*panel.getPage()).getSelector();
    auto& settings = *selector.getSettingsPanel();
    // Snapshot of the whole preferences panel, including children, at scale 1.
    const auto picture = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

    const auto folder = juce::File (TOVALIN_STANDALONE_PICTURES);
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile ("audio-tab.png"));
    // Rewinding and truncating overwrites a picture left by an earlier run instead of leaving its
    // old bytes past the new end.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (picture, out);

    // Maps a point given in a child's coordinates into the panel's, where the snapshot's pixels
    // are.
    const auto at = [&] (juce::Component& c, juce::Point<int> p)
    { return picture.getPixelAt (panel.getLocalPoint (&c, p).x, panel.getLocalPoint (&c, p).y); };
    // 0 for white, up to 765 for black.
    const auto darkness = [] (juce::Colour c) { return 765 - (c.getRed() + c.getGreen() + c.getBlue()); };

    // White combo boxes outlined in tan.
    auto& devices = *settings.getOutputDeviceBox();
    // A third of the way across and 2 pixels down is inside the box; the top edge at y 0 is the
    // outline.
    EXPECT_EQ (at (devices, {devices.getWidth() / 3, 2}), juce::Colours::white);
    EXPECT_EQ (at (devices, {devices.getWidth() / 2, 0}), juce::Colour (0xffe9c384));
    // The ticked pair's box holds a tick; the other's is empty.
    auto& list = *settings.getChannelList();
    // Sums darkness over the tick box's inside: the box is 0.75 of the row height, centred in the
    // row, with its right edge at h + 5, and 3 pixels are trimmed on each side; e.g. h = 24 gives
    // box 18, y 6 to 17 and x 14 to 25, read one pixel further right and down.
    const auto tickInk = [&] (int row)
    {
        const int h = list.getRowHeight(), box = (int) (0.75f * h);
        int ink = 0;
        for (int y = row * h + (h - box) / 2 + 3; y < row * h + (h + box) / 2 - 3; ++y)
            for (int x = h + 5 - box + 3; x < h + 5 - 3; ++x)
                ink += darkness (at (list, {x + 1, y + 1}));
        return ink;
    };
    // The ticked box must hold at least 2000 more darkness than the empty one.
    EXPECT_GT (tickInk (0), tickInk (1) + 2000);
    // Every label reads left of its control, within the page.
    for (auto* child : settings.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
        {
            // A visible label's left edge, taken in the selector's coordinates, must not start
            // left of the selector's own x.
            EXPECT_GE (settings.getX() + label->getX(), selector.getX()) << label->getText();
        }
    }
}
