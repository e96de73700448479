/*
 * Tests the guarded XML and number readers. isWellFormedUtf8 accepts only complete, shortest-form
 * UTF-8 within Unicode and outside surrogates. parseXmlBytes and parseXmlFile refuse text that
 * fails that check, document types, and inputs that would make JUCE's parser loop.
 * xmlFromStateChunk applies the same rules to a plugin state chunk, and a refused chunk leaves the
 * parameters unchanged. numberFromText and intFromText are checked for what they accept, how they
 * keep or clamp infinities, and their refusal of NaN.
 */
#include "presets/SafeXml.h"
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

using namespace tovalin;

TEST (SafeXml, OnlyWellFormedUtf8IsDecoded)
{
    const struct
    {
        std::string bytes;
        bool wellFormed;
    } cases[] = {
        {"<a/>", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},     // the euro sign
        {"\xF0\x9F\x8E\xB8", true}, // a guitar
        {"<89\xEA", false},         // ends inside a three-byte sequence
        {"\xC3", false},
        {"\xF0\x9F\x8E", false},
        {"a\x80", false},            // a stray continuation byte
        {"\xC0\x80", false},         // over-long
        {"\xE0\x80\x80", false},     // over-long
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // beyond Unicode
        {"\xFF", false},
    };
    // Each byte string is checked on its own, with its bytes printed on failure.
    for (const auto& c : cases)
        EXPECT_EQ (isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.bytes;
}

TEST (SafeXml, DocumentsThatStopInsideACharacterAreRefused)
{
    const std::string cut = "<89\xEA";
    EXPECT_EQ (parseXmlBytes (cut.data(), cut.size()), nullptr);
    // A leading byte-order mark does not stop parsing, and the multi-byte name comes back as the
    // same text.
    const std::string bom = "\xEF\xBB\xBF<Preset name=\"caf\xC3\xA9\"/>";
    const auto parsed = parseXmlBytes (bom.data(), bom.size());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("caf\xC3\xA9")));

    // A processing instruction inside an element, then text: JUCE's parser would spin.
    for (const std::string hang : {"<D><?a<?>?", "<D>,z<?<?<?>?<A<A>&\x10V"})
        EXPECT_EQ (parseXmlBytes (hang.data(), hang.size()), nullptr) << hang;
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset name=\"x\"/>";
    EXPECT_NE (parseXmlBytes (declared.data(), declared.size()), nullptr) << "the opening declaration is fine";

    // The file reader applies the same check as the byte reader.
    juce::TemporaryFile file;
    file.getFile().replaceWithData (cut.data(), cut.size());
    EXPECT_EQ (parseXmlFile (file.getFile()), nullptr);
}

// A chunk whose text stops inside a character changes nothing (JUCE's own reader
// would decode past its end).
TEST (SafeXml, AStateChunkCutInsideACharacterIsIgnored)
{
    TovalinPlugin plugin;
    const float colour = inside (plugin).parameters.get (ParameterTable::Color).value;
    std::string chunk = "VC2!";
    // Valid settings followed by a truncated tail: the whole chunk is refused, so the valid part
    // is not applied either.
    const std::string text = "<TovalinSettings><Parameter id=\"6\" value=\"0.9\"/></TovalinSettings><89\xEA";
    const juce::uint32 length = (juce::uint32) text.size();
    // The chunk is a four-byte tag, then the text length as a 32-bit value in the machine's byte
    // order, then the text.
    chunk.append (reinterpret_cast<const char*> (&length), 4);
    chunk += text;
    plugin.setStateInformation (chunk.data(), (int) chunk.size());
    EXPECT_EQ (inside (plugin).parameters.get (ParameterTable::Color).value, colour);
    // xmlFromStateChunk alone also returns null, so the refusal happens when reading and not when
    // applying.
    EXPECT_EQ (xmlFromStateChunk (chunk.data(), (int) chunk.size()), nullptr);

    // A chunk whose XML would send JUCE's parser round for ever: refused, at once.
    const std::string spin = "<TovalinSettings><?a<?>?</TovalinSettings>";
    std::string spinning = "VC2!";
    const juce::uint32 spinLength = (juce::uint32) spin.size();
    spinning.append (reinterpret_cast<const char*> (&spinLength), 4);
    spinning += spin;
    plugin.setStateInformation (spinning.data(), (int) spinning.size());
    EXPECT_EQ (inside (plugin).parameters.get (ParameterTable::Color).value, colour);

    // A chunk from getStateInformation reads back, so the refusals above come from the content and
    // not the framing.
    juce::MemoryBlock good;
    plugin.getStateInformation (good);
    EXPECT_NE (xmlFromStateChunk (good.getData(), (int) good.getSize()), nullptr);
}

TEST (SafeXml, DocumentTypesAreRefusedAndNumbersReadStrictly)
{
    // Internal entities would be expanded by JUCE's parser: a few bytes can grow into
    // gigabytes, and an entity can stand in for any value.
    for (const char* text : {"<!DOCTYPE a [<!ENTITY x \"1\">]><a v=\"&x;\"/>", "<!doctype a><a/>",
                             "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"})
        EXPECT_EQ (parseXmlBytes (text, std::strlen (text)), nullptr) << text;
    // The word DOCTYPE inside an attribute value is not a document type declaration.
    const char* plain = "<a v=\"DOCTYPE\"/>";
    EXPECT_NE (parseXmlBytes (plain, std::strlen (plain)), nullptr);

    struct Case
    {
        const char* text;
        bool isNumber;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Leading spaces and signs, exponents, a missing leading digit and spelt infinities in either
    // case shown are numbers, and 1e999 overflows to infinity. NaN and empty or partial text are
    // not numbers.
    for (const Case c :
         {Case{"0.25", true, 0.25}, Case{" -3", true, -3.0}, Case{"+4e1", true, 40.0}, Case{".5", true, 0.5},
          Case{"inf", true, inf}, Case{"-Inf", true, -inf}, Case{"1e999", true, inf}, Case{"nan", false, 0},
          Case{"NaN", false, 0}, Case{"", false, 0}, Case{"lots", false, 0}, Case{"-", false, 0}, Case{".", false, 0}})
    {
        const auto v = numberFromText (c.text);
        EXPECT_EQ (v.has_value(), c.isNumber) << c.text;
        // value_or(0.0) lets each refused case compare against the 0 in its Case.
        EXPECT_EQ (v.value_or (0.0), c.value) << c.text;
    }
    // intFromText clamps to the given range, so 1e300 becomes 10 and -inf becomes 0. It truncates
    // 7.9 to 7, and text that is no number gives nullopt.
    EXPECT_EQ (intFromText ("1e300", 0, 10), std::optional<int> (10));
    EXPECT_EQ (intFromText ("-inf", 0, 10), std::optional<int> (0));
    EXPECT_EQ (intFromText ("7.9", 0, 10), std::optional<int> (7));
    EXPECT_EQ (intFromText ("x", 0, 10), std::nullopt);
}
