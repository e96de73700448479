/*
 * Tests Settings against a preferences file in a temporary home. loadPreferences reads stored
 * values and brings each into its allowed range; it leaves the defaults when the file is missing,
 * broken or empty. savePreferences writes a fixed-order document and moves an unparsable existing
 * file aside. writeSettings and readSettings carry the preferences in a plugin state without the
 * welcome-panel flag. The processor is checked to start from the stored values.
 */
#include "presets/Settings.h"
#include "engine/StringConstants.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace tovalin;

namespace
{
/** A home folder of the test's own, so the real user folder is never touched. */
struct Preferences : ::testing::Test
{
    TemporaryHome home;

    juce::File file() const { return home.userFile ("preferences.tvc"); }

    void writeFile (const juce::String& text)
    {
        // The preferences folder may not exist yet in a fresh temporary home.
        file().getParentDirectory().createDirectory();
        // A fatal assertion in a void helper only ends the helper, so the calling test carries on
        // after a failed write.
        ASSERT_TRUE (file().replaceWithText (text));
    }

    static juce::String document (const juce::String& children)
    {
        // Wraps the children in the same declaration and root that savePreferences writes.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + children + "</root>";
    }
};
} // namespace

TEST_F (Preferences, TheFolderIsMarveskTovalinInTheApplicationDataFolder)
{
    const juce::File folder = Settings::preferenceFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder, file().getParentDirectory());
    EXPECT_TRUE (folder.isAChildOf (home.getFile()));
}

TEST_F (Preferences, StoredValuesFollowTheRangeRules)
{
    struct Case
    {
        const char* element;
        const char* key;
        int expected;
    };
    // The expected values trace the range rules. samplesOfLatency rounds 300 up to 512, keeps
    // 1024, and holds between 2 and 1 << 30. bend stays in 0 to 3, harmonics is at least 1,
    // performanceLevel and inversions are capped, and chordsDetectionDelay runs from 0 to
    // maxChordsDetectionDelay.
    const Case cases[] = {
        {"<samplesOfLatency value=\"300\"/>", "samplesOfLatency", 512},
        {"<samplesOfLatency value=\"1024\"/>", "samplesOfLatency", 1024},
        {"<samplesOfLatency value=\"0\"/>", "samplesOfLatency", 2},
        {"<harmonics value=\"0\"/>", "harmonics", 1},
        {"<performanceLevel value=\"7\"/>", "performanceLevel", 2},
        {"<bend value=\"-1\"/>", "bend", 0},
        {"<bend/>", "bend", 1},
        // Text that is no number leaves the value as it was; infinities are clamped.
        {"<bend value=\"lots\"/>", "bend", 1},
        {"<bend value=\"nan\"/>", "bend", 1},
        {"<bend value=\"\"/>", "bend", 1},
        {"<bend value=\"inf\"/>", "bend", 3},
        {"<samplesOfLatency value=\"-inf\"/>", "samplesOfLatency", 2},
        {"<samplesOfLatency value=\"1e300\"/>", "samplesOfLatency", 1 << 30},
        {"<chordsDetectionDelay value=\"441\"/>", "chordsDetectionDelay", 441},
        {"<chordsDetectionDelay value=\"-50\"/>", "chordsDetectionDelay", 0},
        {"<chordsDetectionDelay value=\"2147483647\"/>", "chordsDetectionDelay", Settings::maxChordsDetectionDelay},
        {"<inversions value=\"5\"/>", "inversions", 1},
    };
    for (const Case& c : cases)
    {
        writeFile (document (c.element));
        // A fresh Settings for each case, so one case's value cannot carry into the next.
        Settings s;
        s.loadPreferences();
        // -99 makes a getValue that writes nothing show up as a mismatch.
        int v = -99;
        ASSERT_TRUE (s.getValue (c.key, v));
        EXPECT_EQ (v, c.expected) << c.element;
    }
}

TEST_F (Preferences, MissingOrBrokenFilesLeaveTheDefaultsAndTheFile)
{
    Settings fresh;
    fresh.loadPreferences();
    // 256 is the default latency, left in place when no file exists.
    EXPECT_EQ (fresh.samplesOfLatency, 256);
    EXPECT_FALSE (file().existsAsFile()) << "loading never writes";

    // A cut-off document: nothing is read, bend keeps its default of 1, and the file stays exactly
    // as written.
    writeFile ("<root><bend value=\"3\"");
    Settings broken;
    broken.loadPreferences();
    EXPECT_EQ (broken.bend, 1);
    EXPECT_EQ (file().loadFileAsString(), juce::String ("<root><bend value=\"3\""));

    // An empty root leaves every default, performanceLevel 2 among them.
    writeFile (document (""));
    Settings empty;
    empty.loadPreferences();
    EXPECT_EQ (empty.performanceLevel, 2);
}

TEST_F (Preferences, SavingWritesTheDocumentAndKeepsAnUnreadableFile)
{
    Settings s;
    s.bend = 3;
    s.showWelcomePanel = 0;
    ASSERT_TRUE (s.savePreferences());
    const auto root = juce::parseXML (file());
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("root"));
    EXPECT_TRUE (file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Eight children in a fixed order, with the welcome panel first, which is why a second save
    // gives the same bytes.
    ASSERT_EQ (root->getNumChildElements(), 8);
    EXPECT_TRUE (root->getChildElement (0)->hasTagName ("showWelcomePanel"));
    EXPECT_TRUE (root->getChildElement (5)->hasTagName ("bendOnAftertouch"));
    EXPECT_TRUE (root->getChildElement (6)->hasTagName ("harmonics"));
    const juce::String first = file().loadFileAsString();
    ASSERT_TRUE (s.savePreferences());
    EXPECT_EQ (file().loadFileAsString(), first) << "saving twice writes the same file";

    Settings again;
    again.loadPreferences();
    EXPECT_EQ (again.bend, 3);
    EXPECT_EQ (again.showWelcomePanel, 0);

    // Someone's file that does not parse is kept aside, never written over.
    writeFile ("not xml at all");
    // Saving over an unparsable file renames it with .unreadable and writes a fresh document, and
    // no .part file is left behind.
    ASSERT_TRUE (s.savePreferences());
    EXPECT_EQ (file().getSiblingFile ("preferences.tvc.unreadable").loadFileAsString(),
               juce::String ("not xml at all"));
    EXPECT_NE (juce::parseXML (file()), nullptr);
    EXPECT_FALSE (file().getSiblingFile ("preferences.tvc.part").exists());
}

TEST_F (Preferences, AStateCarriesSevenPreferencesAndNotTheWelcomePanel)
{
    Settings s;
    s.chordsDetectionDelay = 100;
    juce::XmlElement state ("TovalinSettings");
    s.writeSettings (state);
    // Seven children: every saved preference except showWelcomePanel.
    EXPECT_EQ (state.getNumChildElements(), 7);
    EXPECT_EQ (state.getChildByName ("showWelcomePanel"), nullptr);
    Settings other;
    other.showWelcomePanel = 0;
    other.readSettings (state);
    EXPECT_EQ (other.chordsDetectionDelay, 100);
    EXPECT_EQ (other.showWelcomePanel, 0) << "left as it was";
}

TEST_F (Preferences, TheProcessorStartsFromTheStoredPreferences)
{
    // Written before the processor is built, since the processor reads the stored preferences when
    // it is constructed.
    writeFile (document ("<chordsDetectionDelay value=\"300\"/><performanceLevel value=\"0\"/>"));
    TovalinPlugin plugin;
    EXPECT_EQ (inside (plugin).guitarist.chordDetectionDelay, 300);
    // With performanceLevel 0, the voices take their mode count from the first entry of
    // ModeCountTable.
    EXPECT_EQ (inside (plugin).voices[0]->modeCount, ModeCountTable[0][0]);
}
