#include "render/Renderer.h"
#include "MidiFileBuilder.h"
#include "render/RenderOptions.h"
#include "tools/lab/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

using namespace tovalin;
namespace fs = std::filesystem;

namespace
{
struct RenderRun
{
    int status;
    std::string out, err;
};

RenderRun render (std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = renderMain (args, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::uint8_t> readBytes (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
}

void writeBytes (const fs::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (p, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
}

std::uint32_t le32 (const std::vector<std::uint8_t>& b, size_t at)
{
    return (std::uint32_t) b[at] | (std::uint32_t) b[at + 1] << 8 | (std::uint32_t) b[at + 2] << 16 |
           (std::uint32_t) b[at + 3] << 24;
}

std::uint16_t le16 (const std::vector<std::uint8_t>& b, size_t at) { return (std::uint16_t) (b[at] | b[at + 1] << 8); }

struct Wav
{
    int channels = 0, rate = 0, bits = 0, subFormat = 0;
    std::uint32_t dataBytes = 0;
    size_t dataOffset = 0;
};

// Walks the RIFF chunks: the format (plain or extensible) and where the samples are.
Wav parseWav (const std::vector<std::uint8_t>& b)
{
    Wav w;
    if (b.size() < 12 || std::string (b.begin(), b.begin() + 4) != "RIFF" ||
        std::string (b.begin() + 8, b.begin() + 12) != "WAVE")
        return w;
    EXPECT_EQ (le32 (b, 4), b.size() - 8);
    for (size_t at = 12; at + 8 <= b.size();)
    {
        const std::string id (b.begin() + (long) at, b.begin() + (long) at + 4);
        const std::uint32_t size = le32 (b, at + 4);
        if (id == "fmt " && at + 8 + 16 <= b.size())
        {
            const std::uint16_t tag = le16 (b, at + 8);
            w.channels = le16 (b, at + 10);
            w.rate = (int) le32 (b, at + 12);
            w.bits = le16 (b, at + 22);
            w.subFormat = tag == 0xFFFE && size >= 40 ? le16 (b, at + 32) : tag;
        }
        if (id == "data")
        {
            w.dataBytes = size;
            w.dataOffset = at + 8;
            EXPECT_LE (w.dataOffset + size, b.size());
            break;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

std::vector<float> floatSamples (const std::vector<std::uint8_t>& bytes)
{
    const Wav w = parseWav (bytes);
    EXPECT_EQ (w.bits, 32);
    EXPECT_EQ (w.subFormat, 3);
    std::vector<float> samples (w.dataBytes / 4);
    if (! samples.empty())
        std::memcpy (samples.data(), bytes.data() + w.dataOffset, samples.size() * 4);
    return samples;
}

/** The names in a folder, to see that a render leaves no temporary file behind. */
std::vector<std::string> filesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

struct Renderer : ::testing::Test
{
    fs::path dir;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tovalin-render-test-" + std::to_string (::getpid()));
        fs::create_directories (dir);
    }

    void TearDown() override { fs::remove_all (dir); }

    std::string path (const std::string& name) const { return (dir / name).string(); }

    std::string smallMidiFile (const std::string& name)
    {
        MidiFileBuilder b;
        auto& t = b.track();
        MidiFileBuilder::event (t, 0, {0x90, 64, 100});
        MidiFileBuilder::event (t, 96, {0x80, 64, 0});
        MidiFileBuilder::endOfTrack (t);
        writeBytes (path (name), b.build (0, 96)); // the note-off at 0.5 s
        return path (name);
    }
};
} // namespace

TEST (RenderOptions, DefaultsAndOutputNames)
{
    RenderOptions o;
    std::string error;
    ASSERT_TRUE (parseRenderOptions ({}, o, error));
    EXPECT_EQ (o.output, "tovalin-demo.wav");
    EXPECT_EQ (o.rate, 44100);
    EXPECT_EQ (o.block, 512);
    EXPECT_EQ (o.channels, 2);
    EXPECT_EQ (o.format, SampleFormat::pcm24);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 3.0);
    EXPECT_EQ (defaultOutputName ("songs/take.one.mid"), "songs/take.one.wav");
    EXPECT_EQ (defaultOutputName ("dir.v2/riff"), "dir.v2/riff.wav");
}

TEST (RenderOptions, ParsesEveryOptionInBothSpellings)
{
    RenderOptions o;
    std::string error;
    ASSERT_TRUE (parseRenderOptions ({"-o",           "x.wav",   "--format=float32",
                                      "-r",           "96000",   "-b",
                                      "64",           "-c",      "1",
                                      "-t",           "12",      "-s",
                                      "Volume=0.5",   "--set",   "String type=Steel",
                                      "--pref",       "bend=2",  "-p",
                                      "Nylon",        "--state", "s.bin",
                                      "--save-state", "t.bin",   "--tail",
                                      "1.5",          "--trace", "-",
                                      "-q",           "in.mid"},
                                     o, error))
        << error;
    EXPECT_EQ (o.output, "x.wav");
    EXPECT_EQ (o.format, SampleFormat::float32);
    EXPECT_EQ (o.rate, 96000);
    EXPECT_EQ (o.block, 64);
    EXPECT_EQ (o.channels, 1);
    EXPECT_EQ (o.transpose, 12);
    ASSERT_EQ (o.sets.size(), 2u);
    EXPECT_EQ (o.sets[1].first, "String type");
    EXPECT_EQ (o.sets[1].second, "Steel");
    ASSERT_EQ (o.prefs.size(), 1u);
    EXPECT_EQ (o.prefs[0].second, 2);
    EXPECT_EQ (o.preset, "Nylon");
    EXPECT_EQ (o.stateFile, "s.bin");
    EXPECT_EQ (o.saveStateFile, "t.bin");
    EXPECT_DOUBLE_EQ (o.tailSeconds, 1.5);
    EXPECT_EQ (o.traceFile, "-");
    EXPECT_TRUE (o.quiet);
    EXPECT_EQ (o.input, "in.mid");
}

TEST (RenderOptions, BadUsageIsRefusedWithAReason)
{
    const std::vector<std::vector<std::string>> bad = {
        {"-r", "50000"},    {"-r", "48000.5"},
        {"-r", "fast"},     {"--format", "mp3"},
        {"-b", "0"},        {"-b", "8193"},
        {"-c", "0"},        {"-t", "x"},
        {"--tail", "-1"},   {"--set", "Volume"},
        {"--set", "=1"},    {"--pref", "bend=two"},
        {"--bogus"},        {"-o"},
        {"a.mid", "b.mid"}, {"-q=1"},
        {"--simd", "neon"}, {"--simd"},
    };
    for (const auto& args : bad)
    {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE (parseRenderOptions (args, o, error)) << args[0];
        EXPECT_FALSE (error.empty()) << args[0];
    }
}

TEST_F (Renderer, TheDemoRendersToAWavFileOfTheRightShape)
{
    const RenderRun r = render ({"-q", "-o", path ("demo.wav")});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_NE (r.err.find ("demo.wav"), std::string::npos) << "says where it is";
    const auto bytes = readBytes (path ("demo.wav"));
    const Wav w = parseWav (bytes);
    EXPECT_EQ (w.channels, 2);
    EXPECT_EQ (w.rate, 44100);
    EXPECT_EQ (w.bits, 24);
    EXPECT_EQ (w.subFormat, 1);
    const double seconds = (double) w.dataBytes / (44100.0 * 2 * 3);
    EXPECT_GT (seconds, 20.0);
    EXPECT_LT (seconds, 27.0);
    EXPECT_EQ (filesIn (dir), std::vector<std::string>{"demo.wav"}) << "no temporary file is left";
}

TEST_F (Renderer, FormatsRatesAndChannelsShapeTheFile)
{
    const std::string midi = smallMidiFile ("note.mid");
    struct Case
    {
        std::vector<std::string> args;
        int channels, rate, bits, subFormat;
    };
    const std::vector<Case> cases = {
        {{"--format", "pcm16", "-r", "22050"}, 2, 22050, 16, 1},
        {{"--format", "float32", "-r", "192000", "-c", "4"}, 4, 192000, 32, 3},
        {{"-c", "1", "-r", "48000", "-b", "1"}, 1, 48000, 24, 1},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = c.args;
        args.insert (args.end(), {"-q", "--tail", "0.5", "-o", path ("out.wav"), midi});
        const RenderRun r = render (args);
        ASSERT_EQ (r.status, 0) << r.err;
        const auto bytes = readBytes (path ("out.wav"));
        const Wav w = parseWav (bytes);
        EXPECT_EQ (w.channels, c.channels);
        EXPECT_EQ (w.rate, c.rate);
        EXPECT_EQ (w.bits, c.bits);
        EXPECT_EQ (w.subFormat, c.subFormat);
        // Last event at 0.5 s plus the 0.5 s tail.
        EXPECT_EQ (w.dataBytes, (std::uint32_t) (c.rate * 1.0) * (std::uint32_t) (c.channels * c.bits / 8));
    }
}

// Also when the sound was changed before rendering: the strings are computed once
// from the final values, not again at a moment set by thread timing (the demo lasts
// long enough for such a moment to fall inside the render).
TEST_F (Renderer, TheSameInputGivesByteIdenticalOutput)
{
    const std::string midi = smallMidiFile ("same.mid");
    const std::vector<std::vector<std::string>> settings = {
        {midi},
        {"--set", "String type=Steel", "--tail", "0.5"},
        {"--preset", "Heavy", "--set", "Inharmonicity=0.2", "--tail", "0.5"},
    };
    for (const auto& setting : settings)
        for (const char* name : {"a.wav", "b.wav"})
        {
            std::vector<std::string> args = {"-q", "--format", "float32", "-o", path (name),
                                             "-r", "48000",    "-b",      "300"};
            args.insert (args.end(), setting.begin(), setting.end());
            const RenderRun run = render (args);
            ASSERT_EQ (run.status, 0) << run.err;
            if (std::string (name) == "b.wav")
            {
                EXPECT_EQ (readBytes (path ("a.wav")), readBytes (path ("b.wav"))) << setting[0];
            }
        }
}

TEST_F (Renderer, TheOutputNameDefaultsToTheInputsWithWav)
{
    const std::string midi = smallMidiFile ("tune.mid");
    ASSERT_EQ (render ({"-q", "--tail", "0", midi}).status, 0);
    EXPECT_TRUE (fs::exists (path ("tune.wav")));
}

TEST_F (Renderer, BadInputExitsWithStatusTwoAndOneLine)
{
    writeBytes (path ("text.mid"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeBytes (path ("state.bin"), {'<', 'x', '/', '>'});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-r", "50000"}, "22050, 44100, 48000, 88200, 96000, 176400 and 192000"},
        {{path ("missing.mid")}, "cannot read"},
        {{path ("text.mid")}, "not a standard MIDI file"},
        {{"--set", "No such parameter=0.5"}, "unknown parameter"},
        {{"--preset", "No such preset"}, "unknown preset"},
        {{"--state", path ("state.bin")}, "not a Tovalin state chunk"},
        {{"--state", path ("missing.bin")}, "cannot read"},
        {{"--pref", "volume=3"}, "unknown preference"},
        {{"--pref", "showWelcomePanel=0"}, "unknown preference"},
        {{"-b", "-5"}, "block"},
    };
    for (const auto& [args, expected] : cases)
    {
        std::vector<std::string> a = args;
        a.insert (a.end(), {"-q", "-o", path ("never.wav")});
        const RenderRun r = render (a);
        EXPECT_EQ (r.status, 2) << args[0];
        EXPECT_NE (r.err.find (expected), std::string::npos) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE (fs::exists (path ("never.wav")));
    }
}

TEST_F (Renderer, AFailureToWriteExitsWithStatusOne)
{
    const RenderRun r = render ({"-q", "-o", path ("no/such/folder/out.wav")});
    EXPECT_EQ (r.status, 1);
    EXPECT_NE (r.err.find ("cannot write"), std::string::npos);
    const RenderRun s = render ({"-q", "-o", path ("ok.wav"), "--save-state", path ("no/such/state.bin")});
    EXPECT_EQ (s.status, 1);
}

// A disk that fills up during the render (here a file size limit far below the demo's
// size): status 1, and neither the output nor a temporary file is left behind.
TEST_F (Renderer, AWriteThatFailsMidwayLeavesNoFile)
{
    fs::create_directories (dir / "out");
    const std::string command = "trap '' XFSZ; ulimit -f 64; cd " + (dir / "out").string() + " && " +
                                std::string (TOVALIN_RENDER_BINARY) + " -q -o demo.wav 2> " + path ("err.txt");
    const int status = std::system (("sh -c \"" + command + "\"").c_str());
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 1);
    const auto err = readBytes (path ("err.txt"));
    EXPECT_NE (std::string (err.begin(), err.end()).find ("cannot write demo.wav"), std::string::npos);
    EXPECT_TRUE (filesIn (dir / "out").empty());
}

// A state saved after a render with changed parameters and preferences, given to a
// fresh run with no other option, plays the same audio and saves the same state back.
TEST_F (Renderer, ASavedStateRoundTripsThroughAFreshRun)
{
    MidiFileBuilder b;
    auto& t = b.track();
    for (std::uint8_t note : {60, 64, 67}) // a chord, so that the detection delay is heard
        MidiFileBuilder::event (t, 0, {0x90, note, 100});
    MidiFileBuilder::event (t, 96, {0x80, 60, 0});
    MidiFileBuilder::event (t, 0, {0x80, 64, 0});
    MidiFileBuilder::event (t, 0, {0x80, 67, 0});
    MidiFileBuilder::event (t, 0, {0x93, 45, 90}); // a string played directly
    MidiFileBuilder::event (t, 48, {0x83, 45, 0});
    MidiFileBuilder::endOfTrack (t);
    writeBytes (path ("chord.mid"), b.build (0, 96));
    const std::vector<std::string> common = {"-q", "--format", "float32", "--tail", "0.5", path ("chord.mid")};
    auto run = [&] (const std::string& wav, const std::string& state, std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"-o", path (wav), "--save-state", path (state)};
        args.insert (args.end(), extra.begin(), extra.end());
        args.insert (args.end(), common.begin(), common.end());
        const RenderRun r = render (args);
        EXPECT_EQ (r.status, 0) << r.err;
    };

    run ("default.wav", "default.bin", {});
    run ("changed.wav", "changed.bin", {"--preset", "Heavy",
                                        "--set",    "String type=Steel",
                                        "--set",    "Volume=0.6",
                                        "--set",    "Mix=0.3",
                                        "--set",    "Inharmonicity=0.4",
                                        "--set",    "Toggle legato=On",
                                        "--pref",   "chordsDetectionDelay=40",
                                        "--pref",   "bend=3",
                                        "--pref",   "inversions=0",
                                        "--pref",   "harmonics=2",
                                        "--pref",   "bendOnAftertouch=1"});
    run ("restored.wav", "restored.bin", {"--state", path ("changed.bin")});

    ASSERT_NE (readBytes (path ("changed.bin")), readBytes (path ("default.bin"))) << "the changes reach the state";
    ASSERT_NE (readBytes (path ("changed.wav")), readBytes (path ("default.wav"))) << "the changes are heard";
    EXPECT_EQ (readBytes (path ("restored.wav")), readBytes (path ("changed.wav")));
    EXPECT_EQ (readBytes (path ("restored.bin")), readBytes (path ("changed.bin")));
}

TEST_F (Renderer, HelpAndListingsExitCleanly)
{
    const RenderRun help = render ({"--help"});
    EXPECT_EQ (help.status, 0);
    EXPECT_NE (help.out.find ("usage: tovalin-render"), std::string::npos);
    EXPECT_EQ (render ({"--list-params"}).status, 0);
    EXPECT_EQ (render ({"--list-presets"}).status, 0);
}

// The real program, as a user runs it: status and message on stderr.
TEST_F (Renderer, TheProgramReportsBadUsageOnStderr)
{
    const std::string errFile = path ("err.txt");
    const std::string command = std::string (TOVALIN_RENDER_BINARY) + " -r 12345 > /dev/null 2> " + errFile;
    const int status = std::system (command.c_str());
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 2);
    const auto err = readBytes (errFile);
    EXPECT_NE (std::string (err.begin(), err.end()).find ("unsupported rate"), std::string::npos);
}

// The trace shows where the notes are played, block by block; -t shifts the notes.
TEST_F (Renderer, TheTraceFollowsTheFingeringAndTransposeShiftsNotes)
{
    const std::string midi = smallMidiFile ("trace.mid"); // note 64 for 0.5 s
    ASSERT_EQ (render ({"-q", "--tail", "0.2", "-o", path ("t.wav"), "--trace", path ("trace.jsonl"), midi}).status, 0);
    const auto bytes = readBytes (path ("trace.jsonl"));
    const std::string trace (bytes.begin(), bytes.end());
    EXPECT_NE (trace.find ("\"notes\": [-1, -1, 64, -1, -1, -1]"), std::string::npos) << trace;
    EXPECT_NE (trace.find ("\"frets\": [-1, -1, 2, -1, -1, -1]"), std::string::npos);
    EXPECT_NE (trace.find ("\"states\": [\"Free\", \"Free\", \"Single\", \"Free\", \"Free\", \"Free\"]"),
               std::string::npos);
    EXPECT_NE (trace.find ("\"notes\": [-1, -1, -1, -1, -1, -1]"), std::string::npos) << "the release is traced too";
    EXPECT_EQ (trace.rfind ("{\"time\": ", 0), 0u);

    const RenderRun shifted = render ({"-q", "--tail", "0", "-o", path ("u.wav"), "-t", "-5", "--trace", "-", midi});
    ASSERT_EQ (shifted.status, 0);
    EXPECT_NE (shifted.out.find ("\"notes\": [-1, 59, -1, -1, -1, -1]"), std::string::npos) << shifted.out;
}

/** The numbers of one list field ("plucks", "frets") of every trace line, in order. */
std::vector<int> traceList (const std::string& trace, const std::string& field)
{
    std::vector<int> numbers;
    const std::string key = "\"" + field + "\": [";
    std::istringstream lines (trace);
    for (std::string line; std::getline (lines, line);)
    {
        const auto at = line.find (key);
        if (at == std::string::npos)
        {
            ADD_FAILURE() << "no " << field << " in " << line;
            continue;
        }
        const auto from = at + key.size();
        std::istringstream list (line.substr (from, line.find (']', from) - from));
        for (std::string item; std::getline (list, item, ',');)
            numbers.push_back (std::stoi (item));
    }
    return numbers;
}

// Every block in which a string was plucked is traced with its plucks: a chord's strum
// plucks each of its strings once, and a note played again is plucked again. (Without
// the detection delay, a chord's first keys play alone first and their strings are
// plucked again by the strum: the trace shows that too.)
TEST_F (Renderer, TheTraceListsThePlucksOfEachBlock)
{
    MidiFileBuilder b;
    auto& t = b.track();
    for (const int note : {60, 64, 67}) // C, held together: a chord
        MidiFileBuilder::event (t, 0, {0x90, (std::uint8_t) note, 96});
    MidiFileBuilder::event (t, 100, {0x80, 60, 0});
    MidiFileBuilder::event (t, 0, {0x80, 64, 0});
    MidiFileBuilder::event (t, 0, {0x80, 67, 0});
    for (int k = 0; k < 2; ++k) // then one note, twice
    {
        MidiFileBuilder::event (t, 50, {0x90, 71, 96});
        MidiFileBuilder::event (t, 30, {0x80, 71, 0});
    }
    MidiFileBuilder::endOfTrack (t);
    writeBytes (path ("plucks.mid"), b.build (0, 50));
    // The detection delay lets the three keys form the chord before any plays alone.
    const RenderRun r = render ({"-q", "--pref", "chordsDetectionDelay=441", "--tail", "0.2", "-o", path ("p.wav"),
                                 "--trace", "-", path ("plucks.mid")});
    ASSERT_EQ (r.status, 0) << r.err;

    const std::vector<int> plucks = traceList (r.out, "plucks");
    ASSERT_GE (plucks.size(), 5u) << r.out;
    // The strum first: each string of the chord once, from the lowest up.
    const std::vector<int> strum (plucks.begin(), plucks.end() - 2);
    EXPECT_TRUE (std::is_sorted (strum.begin(), strum.end())) << r.out;
    EXPECT_EQ (std::adjacent_find (strum.begin(), strum.end()), strum.end()) << "no string twice in a strum";
    EXPECT_EQ (plucks[plucks.size() - 2], 4) << "note 71 on the B string";
    EXPECT_EQ (plucks.back(), 4) << "and again";
}

// A chord played by a hand, its keys up to 25 ms apart, with no detection delay: each
// key sounds at once, and the chord takes their strings over without plucking any
// string twice.
TEST_F (Renderer, AHandPlayedChordPlucksNoStringTwice)
{
    for (const int gapMs : {0, 10, 25})
    {
        MidiFileBuilder b;
        auto& t = b.track();
        MidiFileBuilder::event (t, 0, {0x90, 60, 96});
        MidiFileBuilder::event (t, (std::uint32_t) gapMs, {0x90, 64, 96});
        MidiFileBuilder::event (t, (std::uint32_t) gapMs, {0x90, 67, 96});
        MidiFileBuilder::event (t, 800, {0x80, 60, 0});
        MidiFileBuilder::event (t, 0, {0x80, 64, 0});
        MidiFileBuilder::event (t, 0, {0x80, 67, 0});
        MidiFileBuilder::endOfTrack (t);
        writeBytes (path ("hand.mid"), b.build (0, 500)); // 1000 ticks a second
        const RenderRun r = render ({"-q", "--tail", "0.1", "-o", path ("h.wav"), "--trace", "-", path ("hand.mid")});
        ASSERT_EQ (r.status, 0) << r.err;
        const std::vector<int> plucks = traceList (r.out, "plucks");
        std::vector<int> sorted = plucks;
        std::sort (sorted.begin(), sorted.end());
        EXPECT_EQ (std::adjacent_find (sorted.begin(), sorted.end()), sorted.end())
            << gapMs << " ms apart: a string plucked twice\n"
            << r.out;
        EXPECT_GE (plucks.size(), 4u) << gapMs << " ms apart\n" << r.out;
        EXPECT_NE (r.out.find ("\"chord\": \"C\""), std::string::npos) << gapMs << " ms apart";
    }
}

// A keyboard player changes chords legato: each chord's keys go down 30 or 80 ms
// before the last chord's keys come up. The keys let go are not part of the new chord.
TEST_F (Renderer, LegatoChordChangesAreNamedAsPlayed)
{
    struct Chord
    {
        const char* name;
        std::vector<std::uint8_t> keys;
    };
    const std::vector<Chord> progression = {{"C", {60, 64, 67}},  {"G", {55, 59, 62}},     {"Am", {57, 60, 64}},
                                            {"F", {53, 57, 60}},  {"C", {60, 64, 67}},     {"G\\\\B", {59, 62, 67}},
                                            {"Am", {57, 60, 64}}, {"C\\\\G", {55, 60, 64}}};
    for (const int overlapMs : {30, 80})
    {
        // Times in milliseconds (1000 ticks a second): chord i from i seconds.
        std::vector<std::pair<int, std::vector<std::uint8_t>>> events;
        for (size_t i = 0; i < progression.size(); ++i)
        {
            const int start = (int) i * 1000;
            const int end = i + 1 < progression.size() ? start + 1000 + overlapMs : start + 900;
            for (const auto key : progression[i].keys)
            {
                events.push_back ({start, {0x90, key, 90}});
                events.push_back ({end, {0x80, key, 0}});
            }
        }
        std::stable_sort (events.begin(), events.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
        MidiFileBuilder b;
        auto& t = b.track();
        int last = 0;
        for (const auto& [time, bytes] : events)
        {
            MidiFileBuilder::event (t, (std::uint32_t) (time - last), {bytes[0], bytes[1], bytes[2]});
            last = time;
        }
        MidiFileBuilder::endOfTrack (t);
        writeBytes (path ("legato.mid"), b.build (0, 500));
        const RenderRun r = render ({"-q", "--tail", "0.1", "-o", path ("l.wav"), "--trace", "-", path ("legato.mid")});
        ASSERT_EQ (r.status, 0) << r.err;

        // The chord named 0.6 s into each chord: the last line traced before then (names
        // as the JSON writes them, a slash chord's backslash escaped).
        std::vector<std::pair<double, std::string>> names;
        std::istringstream lines (r.out);
        for (std::string line; std::getline (lines, line);)
        {
            const auto at = line.find ("\"chord\": \"") + 10;
            names.push_back ({std::stod (line.substr (9)), line.substr (at, line.find ('"', at) - at)});
        }
        for (size_t i = 0; i < progression.size(); ++i)
        {
            std::string named;
            for (const auto& [time, name] : names)
                if (time < (double) i + 0.6)
                    named = name;
            EXPECT_EQ (named, progression[i].name) << "chord " << i << " with " << overlapMs << " ms of overlap";
        }
    }
}

// A scale played legato (each key down 30 ms before the last comes up) stays in one
// hand position, as a guitarist fingers it: with "Toggle legato" on (hammer-ons and
// pull-offs within the hand's reach) and off (the melody moving on along its string).
TEST_F (Renderer, ALegatoScaleStaysInOnePosition)
{
    const std::uint8_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79};
    MidiFileBuilder b;
    auto& t = b.track();
    for (size_t i = 0; i < sizeof (scale); ++i)
    {
        if (i == 0)
            MidiFileBuilder::event (t, 0, {0x90, scale[i], 90});
        else
        {
            MidiFileBuilder::event (t, 220, {0x90, scale[i], 90}); // 250 ms after the last key
            MidiFileBuilder::event (t, 30, {0x80, scale[i - 1], 0});
        }
    }
    MidiFileBuilder::event (t, 250, {0x80, scale[sizeof (scale) - 1], 0});
    MidiFileBuilder::endOfTrack (t);
    writeBytes (path ("scale.mid"), b.build (0, 500));
    for (const char* legato : {"Off", "On"})
    {
        const RenderRun r = render ({"-q", "--tail", "0.1", "--set", std::string ("Toggle legato=") + legato, "-o",
                                     path ("s.wav"), "--trace", "-", path ("scale.mid")});
        ASSERT_EQ (r.status, 0) << r.err;
        const std::vector<int> frets = traceList (r.out, "frets");
        const int highest = frets.empty() ? 0 : *std::max_element (frets.begin(), frets.end());
        EXPECT_LE (highest, 6) << "legato " << legato << ": the scale climbed the neck\n" << r.out;
    }
}

TEST_F (Renderer, TheDemoSounds)
{
    ASSERT_EQ (render ({"-q", "--format", "float32", "-o", path ("demo.wav")}).status, 0);
    double peak = 0;
    for (const float v : floatSamples (readBytes (path ("demo.wav"))))
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, (double) std::abs (v));
    }
    EXPECT_GT (peak, 0.005);
    EXPECT_LT (peak, 1.0);
}

// End to end: a melody played through the renderer sounds at its pitches, on the
// strings and frets a guitarist would use.
TEST_F (Renderer, AMelodySoundsAtItsPitchesOnTheExpectedStrings)
{
    struct Note
    {
        int number, string, fret;
    };
    const Note melody[] = {{52, 0, 0}, {64, 2, 2}, {71, 4, 0}, {78, 5, 2}, {93, 5, 17}};
    MidiFileBuilder b;
    auto& t = b.track();
    for (const Note& n : melody)
    {
        MidiFileBuilder::event (t, 0, {0x90, (std::uint8_t) n.number, 96});
        MidiFileBuilder::event (t, 80, {0x80, (std::uint8_t) n.number, 0}); // held 0.8 s
        MidiFileBuilder::event (t, 20, {0xB0, 7, 100});                     // a gap of 0.2 s
    }
    MidiFileBuilder::endOfTrack (t);
    writeBytes (path ("melody.mid"), b.build (0, 50)); // 50 ticks per quarter at 120 BPM: 100 ticks a second
    const RenderRun r = render ({"-q", "--format", "float32", "-c", "1", "--tail", "0.2", "-o", path ("melody.wav"),
                                 "--trace", path ("melody.jsonl"), path ("melody.mid")});
    ASSERT_EQ (r.status, 0) << r.err;

    const std::vector<float> y = floatSamples (readBytes (path ("melody.wav")));
    const auto traceBytes = readBytes (path ("melody.jsonl"));
    const std::string trace (traceBytes.begin(), traceBytes.end());

    for (size_t i = 0; i < sizeof (melody) / sizeof (melody[0]); ++i)
    {
        const Note& n = melody[i];
        // Written an octave above the sound: note 52 sounds at 82.41 Hz.
        const double expected = 440.0 * std::pow (2.0, (n.number - 12 - 69) / 12.0);
        const size_t start = (size_t) ((i * 1.0 + 0.25) * 44100);
        // The held note only, as long as it lasts: a shorter window takes in the body's
        // air mode ringing from the attack, and one that runs past the note-off (0.8 s)
        // takes in the air mode and the room's low modes ringing on after the release at
        // their own frequencies, which read the low E up to 2.5 cents sharp.
        const double f =
            lab::peakFrequency (y, start, (size_t) (0.54 * 44100), expected * 0.97, expected * 1.03, 44100);
        EXPECT_NEAR (lab::cents (f, expected), 0.0, 0.8) << "note " << n.number;

        std::string notes = "\"notes\": [", frets = "\"frets\": [";
        for (int s = 0; s < 6; ++s)
        {
            notes += (s ? ", " : "") + std::to_string (s == n.string ? n.number : -1);
            frets += (s ? ", " : "") + std::to_string (s == n.string ? n.fret : -1);
        }
        EXPECT_NE (trace.find (frets + "], " + notes + "]"), std::string::npos) << "note " << n.number;
    }
}

TEST_F (Renderer, ParametersAreListedAndSetByNameIdOrText)
{
    const RenderRun r =
        render ({"--set", "String type=Steel", "--set", "4=0.75", "--set", "toggle  LEGATO=On", "--list-params"});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_NE (r.out.find ("0\tGuitar type\t0.000000\tCorvan's Classical\n"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("2\tString type\t1.000000\tSteel\n"), std::string::npos);
    EXPECT_NE (r.out.find ("4\tVolume\t0.750000\t0.75\n"), std::string::npos);
    EXPECT_NE (r.out.find ("15\tToggle legato\t1.000000\tOn\n"), std::string::npos);
    EXPECT_EQ (std::count (r.out.begin(), r.out.end(), '\n'), 22);
    EXPECT_EQ (render ({"--set", "Volume=1.5"}).status, 2) << "a normalised value stays within 0..1";
    EXPECT_EQ (render ({"--set", "Room type=Hall"}).status, 2);
}

TEST_F (Renderer, PresetsAreListedAndApplied)
{
    const RenderRun list = render ({"--list-presets"});
    ASSERT_EQ (list.status, 0);
    EXPECT_EQ (list.out.rfind ("Are You Classical ?\nThat's All, Folk !\n", 0), 0u) << list.out;
    EXPECT_NE (list.out.find ("\nDefault\n"), std::string::npos);

    const RenderRun heavy = render ({"--preset", "Heavy", "--set", "Mix=0.5", "--list-params"});
    ASSERT_EQ (heavy.status, 0) << heavy.err;
    EXPECT_NE (heavy.out.find ("0\tGuitar type\t0.750000\tPemra's folk\n"), std::string::npos) << heavy.out;
    EXPECT_NE (heavy.out.find ("8\tMix\t0.500000\t0.5\n"), std::string::npos) << "--set comes after the preset";
}
