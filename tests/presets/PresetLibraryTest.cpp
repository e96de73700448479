/*
 * Checks the preset library against a fake loader and a temporary home folder. The fixture builds
 * a library from an inline built-in set. Each test then drives save, rename, remove, reload and
 * selection, and checks the names, the current entry, the modified flag and the user file on disk.
 * makeLibrary loads built-ins before reload, so built-in names lead the list. The last test goes
 * through the processor: its built-ins are the host's programs, and a user preset saved by one
 * processor appears as an extra program in the next.
 */
#include "presets/BuiltInPresets.h"
#include "presets/GenericPresetLibrary.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace tovalin;

namespace
{
/** Records what the library applies; fills presets with a counter. */
struct FakeLoader : PresetLoader
{
    // Names from each loadPreset call, in order, so a test can tell which presets were applied and
    // that only First was applied once the library was built.
    juce::StringArray applied;
    int saves = 0;
    void loadPreset (const juce::XmlElement& e) override { applied.add (e.getStringAttribute ("name")); }
    // Each save writes a Content child whose count rises with every call, so saved entries differ
    // from one another.
    void savePreset (juce::XmlElement& e) override { e.createNewChildElement ("Content")->setAttribute ("n", ++saves); }
};

// Only Preset elements with a desc attribute become presets, so Other and NoDesc are dropped and
// the library holds First and Heavy.
const char* const twoPresets = R"(<?xml version="1.0" encoding="UTF-8"?>
<PresetSet><Preset name="First" desc=""/><Preset name="Heavy" desc=""/><Other name="x" desc=""/><Preset name="NoDesc"/></PresetSet>)";

struct Library : ::testing::Test
{
    // Declared first so it is destroyed last, after the library that writes under it.
    TemporaryHome home;
    // Declared before library because the library is handed this loader, and members are destroyed
    // in reverse order, so the loader outlives it.
    FakeLoader loader;
    std::unique_ptr<GenericPresetLibrary> library;

    void SetUp() override { library = makeLibrary(); }

    std::unique_ptr<GenericPresetLibrary> makeLibrary()
    {
        // The file name matches userFile() below, which is where user presets are written and
        // read.
        auto l = std::make_unique<GenericPresetLibrary> ("Preset", "presets.tvc", loader);
        l->loadBuiltIns (twoPresets, std::strlen (twoPresets));
        // Built-ins are loaded before reload, so the combined list starts with them and user
        // presets follow.
        l->reload();
        return l;
    }

    juce::File userFile() const { return home.userFile ("presets.tvc"); }
};
} // namespace

TEST_F (Library, BuiltInsComeFirstAndTheFirstIsApplied)
{
    // Other and NoDesc are absent from the list.
    EXPECT_EQ (library->getNames(), juce::StringArray ("First", "Heavy"));
    EXPECT_EQ (loader.applied, juce::StringArray ("First"));
    EXPECT_EQ (library->getCurrentName(), juce::String ("First"));
    EXPECT_TRUE (library->isBuiltIn ("Heavy"));
    EXPECT_FALSE (library->isModified());
}

TEST_F (Library, SavingUnderABuiltInNameMakesAUserPreset)
{
    // Saving under a built-in's name leaves the built-in alone and adds a user copy with the
    // (user) suffix. That copy becomes current at index 2, after First and Heavy.
    library->save ("Heavy", "");
    EXPECT_EQ (library->getCurrentName(), juce::String ("Heavy (user)"));
    EXPECT_EQ (library->getNames(), juce::StringArray ("First", "Heavy", "Heavy (user)"));
    EXPECT_EQ (library->getCurrentIndex(), 2);
    EXPECT_TRUE (library->isBuiltIn ("Heavy"));
    EXPECT_FALSE (library->isBuiltIn ("Heavy (user)"));

    const auto root = juce::parseXML (userFile());
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("PresetSet"));
    ASSERT_EQ (root->getNumChildElements(), 1) << "only user presets are written";
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), juce::String ("Heavy (user)"));
    // desc is written even when empty, since a user preset without it is skipped on reading.
    EXPECT_TRUE (root->getChildElement (0)->hasAttribute ("desc"));

    // Saving again overwrites the same entry.
    library->save ("Heavy (user)", "");
    // Still three names: Heavy (user) is already a user preset, so no second suffix is added.
    EXPECT_EQ (library->getNames().size(), 3);
}

TEST_F (Library, RenamingAndRemoving)
{
    library->save ("A", "");
    library->save ("B", "");
    library->rename ("A", "A"); // its own name: nothing
    EXPECT_EQ (library->getNames(), juce::StringArray ("First", "Heavy", "A", "B"));
    // Names go from First, Heavy, A, B to First, Heavy, B: A is gone and B now holds A's content.
    library->rename ("A", "B", true); // overwrites B with A's content
    EXPECT_EQ (library->getNames(), juce::StringArray ("First", "Heavy", "B"));
    library->rename ("First", "Renamed");
    EXPECT_EQ (library->getNames()[0], juce::String ("First")) << "built-ins keep their names";

    library->selectByName ("B");
    library->setModified (true);
    // Removing the current preset clears the selection to an empty name and index -1, and also
    // clears the modified flag set just before.
    library->remove ("B");
    EXPECT_EQ (library->getCurrentName(), juce::String());
    EXPECT_EQ (library->getCurrentIndex(), -1);
    EXPECT_FALSE (library->isModified());
    library->remove ("Heavy");
    EXPECT_TRUE (library->getNames().contains ("Heavy")) << "built-ins stay";
}

TEST_F (Library, AnotherInstancesSaveAppearsOnReload)
{
    // A second library on the same user file, as another plugin instance would be.
    auto other = makeLibrary();
    other->save ("Shared", "");
    EXPECT_FALSE (library->getNames().contains ("Shared"));
    // The first library does not see the other's save until it reloads.
    library->reload();
    EXPECT_TRUE (library->getNames().contains ("Shared"));
    // setCurrentName returns false for a name not in the list.
    EXPECT_TRUE (library->setCurrentName ("Shared"));
    EXPECT_FALSE (library->setCurrentName ("Nobody"));
}

TEST_F (Library, UserFilesThatCannotBeUsedAddNothingAndAreKept)
{
    userFile().getParentDirectory().createDirectory();
    // Valid XML whose only preset lacks desc.
    userFile().replaceWithText ("<PresetSet><Preset name=\"X\"/></PresetSet>");
    library->reload();
    EXPECT_EQ (library->getNames().size(), 2) << "a preset without desc is skipped";

    // Text that is not XML at all; reload still keeps the two built-ins.
    userFile().replaceWithText ("garbage");
    library->reload();
    EXPECT_EQ (library->getNames().size(), 2);
    // Saving over an unparsable user file first moves it aside with an .unreadable suffix, so its
    // text is kept rather than overwritten.
    library->save ("Mine", "");
    EXPECT_EQ (userFile().getSiblingFile ("presets.tvc.unreadable").loadFileAsString(), juce::String ("garbage"));
}

// The processor's library: the sixteen built-ins as the host's programs.
TEST_F (Library, TheInstrumentsPresetsAreItsPrograms)
{
    // A full processor; its library writes to the same temporary home as the fixture's.
    TovalinPlugin plugin;
    ASSERT_EQ (plugin.getNumPrograms(), 16);
    EXPECT_EQ (plugin.getProgramName (0), juce::String ("Are You Classical ?"));
    EXPECT_EQ (plugin.getProgramName (15), juce::String ("Default"));
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    EXPECT_NEAR (inside (plugin).parameters.get (ParameterTable::Color).value, 0.5554f, 1e-4)
        << "the first preset is applied";

    plugin.setCurrentProgram (6); // "Musical Box": forced harmonics and sustain, vibrato on
    EXPECT_TRUE (inside (plugin).parameters.get (ParameterTable::ToggleHarmonics).forced);
    EXPECT_NEAR (inside (plugin).parameters.get (ParameterTable::ToggleHarmonics).value, 0.9888f, 1e-6);
    EXPECT_TRUE (inside (plugin).parameters.get (ParameterTable::ToggleChords).isActive())
        << "presets never touch chords";
    EXPECT_FALSE (inside (plugin).presetLibrary->isModified()) << "applying a preset marks nothing";

    // Only a host-notified parameter change marks the library modified.
    plugin.setParameterNotifyingHost (ParameterTable::Color, 0.9f);
    EXPECT_TRUE (inside (plugin).presetLibrary->isModified());

    inside (plugin).presetLibrary->save ("My sound", "");
    TovalinPlugin second;
    EXPECT_EQ (second.getNumPrograms(), 17) << "user presets follow the built-ins";
    // Index 16 is the first user preset, and applying it restores the Color value saved from the
    // first processor.
    second.setCurrentProgram (16);
    EXPECT_FLOAT_EQ (inside (second).parameters.get (ParameterTable::Color).value, 0.9f);
}
