// tovalin-app run as a user runs it, on a virtual display: its window, what it keeps in
// standalone.tvc between runs, and how it ends on SIGTERM and SIGINT.
#include "AppProcess.h"

#include "performance/ParameterIds.h"
#include "processor/TovalinPlugin.h"

#include <gtest/gtest.h>

using namespace tovalin;
using namespace tovalin::test;

namespace
{
// The four properties a run writes when the file held no others, in the order they must appear;
// tests compare whole StringArrays against this, so both the names and their order are checked.
const juce::StringArray savedOrder{"windowX", "windowY", "audioSetup", "filterState"};

// Keeps file order, so that comparing with savedOrder also catches a reordered or duplicated
// property.
juce::StringArray names (const std::vector<std::pair<juce::String, juce::String>>& properties)
{
    juce::StringArray n;
    for (const auto& p : properties)
        n.add (p.first);
    return n;
}

/** A processor state with the volume at value, as "filterState" holds it. */
juce::String stateWithVolume (float value)
{
    // A throwaway processor whose only change from a fresh one is its Volume; a restore that
    // reaches the program can then be told from the defaults by that one value.
    TovalinPlugin plugin;
    plugin.setParameterNotifyingHost (ParameterIds::Volume, value);
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block.toBase64Encoding();
}

/** The volume that a "filterState" text gives a fresh processor. */
float volumeOf (const juce::String& filterState)
{
    juce::MemoryBlock block;
    // A text that does not decode fails the test here, but the function still goes on and restores
    // whatever the block holds.
    EXPECT_TRUE (block.fromBase64Encoding (filterState));
    TovalinPlugin plugin;
    plugin.setStateInformation (block.getData(), (int) block.getSize());
    return plugin.getParameterTable().get (ParameterIds::Volume).value;
}

juce::String settingsText (const std::vector<std::pair<juce::String, juce::String>>& properties)
{
    // Writes the same Settings/VALUE name/val layout that readProperties reads, so a test can hand
    // the program a settings file of its own making.
    juce::XmlElement root ("Settings");
    for (const auto& [n, v] : properties)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", n);
        value->setAttribute ("val", v);
    }
    return root.toString();
}

void expectCentred (const x::Window& w)
{
    int screenWidth = 0, screenHeight = 0;
    x::screenSize (screenWidth, screenHeight);
    // A tolerance of 1 allows for rounding: a 721-wide window on a 1920-wide screen gives 1199 / 2
    // = 599 here, and the program may place it at 600.
    EXPECT_NEAR (w.x, (screenWidth - w.width) / 2, 1);
    EXPECT_NEAR (w.y, (screenHeight - w.height) / 2, 1);
}
} // namespace

TEST (StandaloneApp, FirstRunShowsTheEditorWithItsKeyboardCentredAndSavesFourPropertiesOnSigterm)
{
    AppHome home;
    auto app = home.start();
    // waitForWindow returns only once the window's place and size have held for 100 ms, so the
    // centring check does not see a window still being placed.
    const auto window = waitForWindow (*app);
    ASSERT_TRUE (window.has_value()) << home.log();
    EXPECT_EQ (window->width, 721);
    EXPECT_EQ (window->height, 362);
    expectCentred (*window);

    // The properties are read only after terminate has seen exit status 0, because this test
    // expects them to be written on SIGTERM.
    EXPECT_EQ (app->terminate(), std::optional<int> (0)) << home.log();
    const auto saved = readProperties (home.settingsFile());
    EXPECT_EQ (names (saved), savedOrder);
    EXPECT_EQ (property (saved, "windowX"), juce::String (window->x));
    EXPECT_EQ (property (saved, "windowY"), juce::String (window->y));
    // The state is the processor's: it decodes, and to the constructed volume.
    TovalinPlugin fresh;
    // Compares with a fresh processor's volume rather than a literal, so the test follows any
    // change to the default.
    EXPECT_FLOAT_EQ (volumeOf (property (saved, "filterState")),
                     fresh.getParameterTable().get (ParameterIds::Volume).value);
}

TEST (StandaloneApp, ASecondStartRestoresPositionDeviceSetupAndStateAndKeepsUnknownProperties)
{
    AppHome home;
    // A device that is not there: the program falls back to the default one, and keeps
    // the user's choice for when it is back.
    const juce::String setup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Studio Card\" "
                               "audioInputDeviceName=\"\" audioDeviceRate=\"96000.0\" audioDeviceBufferSize=\"128\"/>";
    const auto state = stateWithVolume (0.23f);
    TovalinPlugin fresh;
    // Without a gap of more than 0.1 from the default, the volume check after the restart could
    // not tell a restored state from a default one.
    ASSERT_GT (std::abs (fresh.getParameterTable().get (ParameterIds::Volume).value - 0.23f), 0.1f);
    // "theme" means nothing to the program; it comes first here and must still be first, with its
    // value, after the program saves.
    home.writeSettings (settingsText (
        {{"theme", "dark"}, {"windowX", "37"}, {"windowY", "55"}, {"audioSetup", setup}, {"filterState", state}}));

    auto app = home.start();
    const auto window = waitForWindow (*app);
    ASSERT_TRUE (window.has_value()) << home.log();
    EXPECT_EQ (window->x, 37);
    EXPECT_EQ (window->y, 55);
    EXPECT_EQ (app->terminate(), std::optional<int> (0)) << home.log();

    const auto saved = readProperties (home.settingsFile());
    EXPECT_EQ (names (saved), juce::StringArray ({"theme", "windowX", "windowY", "audioSetup", "filterState"}));
    EXPECT_EQ (property (saved, "theme"), "dark");
    EXPECT_EQ (property (saved, "windowX"), "37");
    EXPECT_EQ (property (saved, "windowY"), "55");
    const auto savedSetup = juce::parseXML (property (saved, "audioSetup"));
    ASSERT_NE (savedSetup, nullptr);
    // The false argument makes attribute order count, so the saved setup must match the absent
    // device's setup as written, not one rebuilt from the fallback device.
    EXPECT_TRUE (savedSetup->isEquivalentTo (juce::parseXML (setup).get(), false)) << property (saved, "audioSetup");
    EXPECT_NEAR (volumeOf (property (saved, "filterState")), 0.23f, 1e-4f);
}

TEST (StandaloneApp, BadSettingsFilesGiveTheDefaults)
{
    struct Case
    {
        const char* name;
        juce::String text; // none: no file at all
        bool centred;
    };
    // centred is true where the file must give no place, so the window falls back to centring; it
    // is false where the place 40, 60 must still be used even though the state beside it is bad.
    const Case cases[] = {
        {"malformed XML", "<Settings><VALUE name=\"windowX\" val=\"12\"><VALUE", true},
        {"not text at all", juce::String::fromUTF8 ("\x89PNG\r\n\x1a\n\x01\x02"), true},
        {"an unrelated document", "<?xml version=\"1.0\"?><Playlist><Song title=\"x\"/></Playlist>", true},
        {"a state that does not decode",
         settingsText ({{"windowX", "40"}, {"windowY", "60"}, {"filterState", "@@not base 64@@"}}), false},
        {"an empty state", settingsText ({{"windowX", "40"}, {"windowY", "60"}, {"filterState", ""}}), false},
        {"windowX missing", settingsText ({{"windowY", "60"}}), true},
        {"an audio setup that is not XML", settingsText ({{"audioSetup", "<DEVICESETUP"}}), true},
        // Read as untrusted text: a document type is refused (its entities would be
        // expanded to place the window at 40, 60), and a place must be a number.
        {"a document type with entities",
         "<!DOCTYPE Settings [<!ENTITY x \"40\">]><Settings><VALUE name=\"windowX\" val=\"&x;\"/>"
         "<VALUE name=\"windowY\" val=\"60\"/></Settings>",
         true},
        {"a place that is no number", settingsText ({{"windowX", "nan"}, {"windowY", "60"}}), true},
    };
    TovalinPlugin fresh;
    const float constructedVolume = fresh.getParameterTable().get (ParameterIds::Volume).value;
    for (const auto& c : cases)
    {
        AppHome home;
        home.writeSettings (c.text);
        auto app = home.start();
        const auto window = waitForWindow (*app);
        ASSERT_TRUE (window.has_value()) << c.name << "\n" << home.log();
        if (c.centred)
            expectCentred (*window);
        else
            EXPECT_EQ (juce::Point<int> (window->x, window->y), juce::Point<int> (40, 60)) << c.name;
        EXPECT_EQ (app->terminate(), std::optional<int> (0)) << c.name << "\n" << home.log();

        const auto saved = readProperties (home.settingsFile());
        // Whatever the file held, all four known properties are written back; contains, not order,
        // because unreadable files may leave other names around them.
        for (const auto& name : savedOrder)
            EXPECT_TRUE (names (saved).contains (name)) << c.name << ": " << name;
        // Every case must leave the constructed volume, whether the state was missing, empty or
        // undecodable.
        EXPECT_FLOAT_EQ (volumeOf (property (saved, "filterState")), constructedVolume) << c.name;
    }
}

TEST (StandaloneApp, TwoInstancesRunAtOnceAndTheLastToQuitWins)
{
    AppHome home;
    auto first = home.start();
    // Both instances share one home and one settings file, so each one's save on quitting
    // overwrites the other's.
    auto second = home.start();
    const auto firstWindow = waitForWindow (*first), secondWindow = waitForWindow (*second);
    ASSERT_TRUE (firstWindow.has_value() && secondWindow.has_value()) << home.log();

    // The user moves the second window; it quits last, so its place is the one kept.
    x::moveWindow (secondWindow->id, 101, 77);
    // Each poll waits up to 500 ms for a settled window and succeeds only once the window manager
    // reports it at 101, 77; the whole wait is bounded at 5 s.
    ASSERT_TRUE (waitUntil (
        [&]
        {
            const auto w = waitForWindow (*second, 500);
            return w.has_value() && w->x == 101 && w->y == 77;
        },
        5000));
    juce::Thread::sleep (500); // the program hears of the move

    EXPECT_EQ (first->terminate(), std::optional<int> (0)) << home.log();
    EXPECT_TRUE (second->running());
    // The first instance's save is in the file now; the second, quitting later on SIGINT, must
    // replace it with the moved place.
    EXPECT_EQ (property (readProperties (home.settingsFile()), "windowX"), juce::String (firstWindow->x));
    second->signal (SIGINT);
    EXPECT_EQ (second->waitForExit (10000), std::optional<int> (0)) << home.log();
    const auto saved = readProperties (home.settingsFile());
    EXPECT_EQ (names (saved), savedOrder);
    EXPECT_EQ (property (saved, "windowX"), "101");
    EXPECT_EQ (property (saved, "windowY"), "77");
}

TEST (StandaloneApp, HelpAndVersionAnswerWithoutADisplay)
{
    AppHome home;
    for (const char* option : {"--help", "--version"})
    {
        // DISPLAY is set empty, so the program has no display to open; each option's output goes
        // to its own file, "--help" to help.txt, by dropping the two dashes.
        ChildProcess app (TOVALIN_APP_BINARY, {option},
                          {{"DISPLAY", ""}, {"HOME", home.home().getFullPathName().toStdString()}},
                          home.home().getChildFile (juce::String (option).substring (2) + ".txt"));
        EXPECT_EQ (app.waitForExit (5000), std::optional<int> (0)) << option;
    }
    EXPECT_TRUE (home.home().getChildFile ("help.txt").loadFileAsString().contains ("usage: tovalin-app"));
    EXPECT_EQ (home.home().getChildFile ("version.txt").loadFileAsString().trim(),
               juce::String ("tovalin-app ") + TOVALIN_VERSION);
    // Proves that neither option touches the settings file's folder.
    EXPECT_FALSE (home.settingsFile().getParentDirectory().exists()) << "asking for help creates no folder";
}

TEST (StandaloneApp, QuitsCleanlyWithTheAudioTabOpen)
{
    AppHome home;
    auto app = home.start();
    const auto window = waitForWindow (*app);
    ASSERT_TRUE (window.has_value()) << home.log();
    // Presses and releases at a point given relative to the window, then waits 300 ms so the
    // interface can react before the next click.
    const auto clickAt = [&] (int x, int y)
    {
        x::pointerButton (window->x + x, window->y + y, true);
        x::pointerButton (window->x + x, window->y + y, false);
        juce::Thread::sleep (300);
    };
    clickAt (415, 30);  // the background: the first-use greeting goes
    clickAt (186, 105); // "Settings"
    clickAt (67, 176);  // its "Audio" tab (the panel is centred: 630 x 250 at 45, 56)

    // The window as the user sees it, kept to look at; the driver type chooser is there.
    const auto pixels = x::grab (window->x, window->y, window->width, window->height);
    // Guards the indexing below, which reads pixels row by row as y * width + x.
    ASSERT_EQ (pixels.size(), (size_t) (window->width * window->height));
    juce::Image shot (juce::Image::RGB, window->width, window->height, false);
    for (int y = 0; y < window->height; ++y)
        for (int x = 0; x < window->width; ++x)
            shot.setPixelAt (x, y,
                             juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * window->width + x)])));
    const auto folder = juce::File (TOVALIN_STANDALONE_PICTURES);
    folder.createDirectory();
    // The old picture is deleted first because a JUCE FileOutputStream appends to an existing file
    // rather than replacing it.
    folder.getChildFile ("window-audio-tab.png").deleteFile();
    juce::FileOutputStream out (folder.getChildFile ("window-audio-tab.png"));
    juce::PNGImageFormat().writeImageToStream (shot, out);
    // The type chooser's top edge, tan, at the page's (87 + 50, 40 + 6) in the panel.
    EXPECT_EQ (shot.getPixelAt (45 + 43 + 87 + 50, 56 + 40 + 6), juce::Colour (0xffe9c384));

    EXPECT_EQ (app->terminate(), std::optional<int> (0)) << home.log();
    // Quitting with the Audio tab open must still exit with 0 and write exactly the four
    // properties, in order.
    EXPECT_EQ (names (readProperties (home.settingsFile())), savedOrder);
}
