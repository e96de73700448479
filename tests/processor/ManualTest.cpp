// The musicians' manual (docs/manual.md) against the code: its channels, its default
// mappings, its controls and its preferences are read from the manual's tables and
// compared with what the instrument does and holds.
#include "engine/GuitarConstants.h"
#include "performance/ActionMapper2.h"
#include "presets/Settings.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <set>

using namespace tovalin;

namespace
{
/** The rows of the manual's table under the heading that starts with heading: each
    row's cells, trimmed, without the header and its rule. */
std::vector<juce::StringArray> tableUnder (const juce::String& heading)
{
    const juce::File manual = juce::File (TOVALIN_SOURCE_DIR).getChildFile ("docs/manual.md");
    juce::StringArray lines;
    lines.addLines (manual.loadFileAsString());
    std::vector<juce::StringArray> rows;
    bool inSection = false, seenRule = false;
    for (const auto& line : lines)
    {
        // Every heading line either ends the table or decides afresh whether the lines after it
        // belong to the wanted section.
        if (line.startsWith ("#"))
        {
            // A later heading ends the search only once rows were collected. Before that, a
            // heading just switches inSection on or off again, so the first matching section that
            // has a table wins.
            if (inSection && ! rows.empty())
                break;
            // Leading '#' and spaces are stripped and the match is a prefix, so "## Preferences
            // and more" would also match the heading "Preferences".
            inSection = line.trimCharactersAtStart ("# ").startsWith (heading);
            continue;
        }
        if (! inSection || ! line.startsWith ("|"))
            continue;
        // seenRule is never reset, so every "|" line after the first rule inside the section
        // counts as a row.
        if (line.startsWith ("|---"))
        {
            seenRule = true;
            continue;
        }
        if (! seenRule)
            continue; // the header
        juce::StringArray cells;
        // The text between the first character and the last '|' is split on '|': "| a | b |" gives
        // the cells "a" and "b" after trimming.
        cells.addTokens (line.substring (1, line.lastIndexOfChar ('|')), "|", "");
        cells.trim();
        rows.push_back (cells);
    }
    return rows;
}
} // namespace

TEST (Manual, ChannelsTwoToSevenPlayTheStringsItNames)
{
    const auto rows = tableUnder ("MIDI channels");
    // Row 0 is channel 1. Rows 1 to 6 are channels 2 to 7, which the loop maps to strings 0 to 5.
    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (rows[0][0], "1");
    for (int channel = 2; channel <= 7; ++channel)
    {
        const auto& row = rows[(size_t) channel - 1];
        ASSERT_EQ (row[0], juce::String (channel));
        const auto afterOpen = row[1].fromFirstOccurrenceOf ("open note", false, false);
        // Takes the number that follows "open note". For example, "open note 52)" gives " 52)",
        // then "52)" from the first digit, and getIntValue reads 52.
        const int openNote = afterOpen.substring (afterOpen.indexOfAnyOf ("0123456789")).getIntValue();
        const int string = channel - 2;
        EXPECT_EQ (openNote, OpenNote[string]) << row[1];

        // A new Fingering and Guitarist for each channel, so notes from an earlier channel cannot
        // affect this one.
        Fingering fingering;
        Guitarist guitarist{fingering};
        guitarist.handleNoteEvent (juce::MidiMessage::noteOn (channel, openNote, (juce::uint8) 100), 0);
        EXPECT_EQ (fingering.fret[string], 0) << "channel " << channel << " plays its open string";
        guitarist.handleNoteEvent (juce::MidiMessage::noteOn (channel, openNote - 1, (juce::uint8) 100), 0);
        // The note one below the open string cannot be fretted, so the string keeps its open note.
        EXPECT_EQ (fingering.note[string], openNote) << "a note below the open string is not played";
    }
}

TEST (Manual, TheDefaultMappingsAreTheDefaultSet)
{
    std::set<std::pair<int, juce::String>> manual, code;
    for (const auto& row : tableUnder ("The default mappings"))
    {
        const juce::String number = row[1];
        // Ids share one space: controllers keep their number, notes are offset by 128 ("note 60"
        // gives 188), and pitch bend has its own constant. Unknown text gives -1, which fails the
        // next assertion.
        const int id = number == "pitch bend"              ? PitchWheelId
                       : number.startsWith ("controller ") ? number.getTrailingIntValue()
                       : number.startsWith ("note ")       ? 128 + number.getTrailingIntValue()
                                                           : -1;
        ASSERT_GE (id, 0) << number;
        manual.insert ({id, row[2]});
        if (number.startsWith ("note "))
        {
            // The key's name in the manual is the one the mappings editor shows.
            TovalinPlugin plugin;
            // controllerNames is indexed by the same id, so a note row is checked against the name
            // the mappings editor shows for that key.
            EXPECT_EQ (row[0], "Key " + inside (plugin).actionMapper.controllerNames[id]);
        }
    }
    const auto set = ActionMapper2::defaultSet();
    for (auto* e : set->getChildWithTagNameIterator ("ActionMapping"))
        code.insert ({e->getIntAttribute ("controllerId"), e->getStringAttribute ("type")});
    // Comparing sets of (id, type) ignores order and duplicates, but every pair in one set must be
    // in the other.
    EXPECT_EQ (manual, code);
}

TEST (Manual, EveryControlAndPreferenceIsDescribed)
{
    TovalinPlugin plugin;
    juce::StringArray described;
    for (const auto& row : tableUnder ("The controls"))
        described.addTokens (row[0], ",", "");
    described.trim();
    for (const auto& name : plugin.getParameterTable().allNames)
        EXPECT_TRUE (described.contains (name)) << name;
    // Together with the loop above, equal counts mean the table describes no name beyond the
    // parameters, as long as no name is listed twice.
    EXPECT_EQ (described.size(), plugin.getParameterTable().allNames.size());

    const auto preferences = tableUnder ("Preferences");
    EXPECT_EQ (preferences.size(), 8u);
    const Settings defaults;
    for (const auto& row : preferences)
    {
        // The value starts at -1, so a failed lookup also shows up as a wrong default.
        int value = -1;
        EXPECT_TRUE (defaults.getValue (row[0].toStdString(), value)) << row[0];
        EXPECT_EQ (juce::String (value), row[1]) << row[0] << "'s default";
    }
}
