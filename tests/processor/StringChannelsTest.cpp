// Channels 2 to 7 are a MIDI guitar's six strings: each string's pitch wheel bends
// that string alone, within the "bend" preference's range, measured in the sound.
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"
#include "tools/lab/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace tovalin;

TEST (StringChannels, EachStringsPitchWheelBendsThatStringAlone)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    TovalinPlugin plugin;
    plugin.setPreference ("bend", 2); // two semitones up at the wheel's top
    plugin.setPlayConfigDetails (0, 2, rate, block);
    plugin.prepareToPlay (rate, block);
    plugin.finishPendingWork();

    // The A string (channel 3) and the B string (channel 6), open, held throughout; the
    // A string's wheel goes to the top at 0.25 s and back at 2.25 s, when the B string's
    // goes to the top.
    const auto wheelAt = [] (double seconds) { return (int) (seconds * rate / block); };
    std::vector<float> y;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < wheelAt (4.5); ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (3, 57, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (6, 71, (juce::uint8) 100), 0);
        }
        if (b == wheelAt (0.25))
            midi.addEvent (juce::MidiMessage::pitchWheel (3, 16383), 0);
        if (b == wheelAt (2.25))
        {
            midi.addEvent (juce::MidiMessage::pitchWheel (3, 8192), 0);
            midi.addEvent (juce::MidiMessage::pitchWheel (6, 16383), 0);
        }
        buffer.clear();
        plugin.processBlock (buffer, midi);
        y.insert (y.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    EXPECT_FLOAT_EQ (inside (plugin).parameters.get (ParameterIds::PitchBend).value, 0.5f)
        << "the instrument's own bend is untouched";

    // Sounding an octave below the written note: 57 is 110 Hz, 71 is 246.9 Hz.
    const double a = 110.0, b = 440.0 * std::pow (2.0, (71 - 12 - 69) / 12.0);
    const auto centsNear = [&] (double from, double expected)
    {
        const double f = lab::peakFrequency (y, (size_t) (from * rate), (size_t) (1.0 * rate), expected * 0.96,
                                             expected * 1.04, rate);
        return lab::cents (f, expected);
    };
    const double up = std::pow (2.0, 2.0 / 12.0);
    std::printf ("string bends, cents from the target: A up %.2f, B still %.2f; A back %.2f, B up %.2f\n",
                 centsNear (1.0, a * up), centsNear (1.0, b), centsNear (3.25, a), centsNear (3.25, b * up));
    EXPECT_NEAR (centsNear (1.0, a * up), 0.0, 4.0) << "the A string two semitones up";
    EXPECT_NEAR (centsNear (1.0, b), 0.0, 4.0) << "the B string as it is";
    EXPECT_NEAR (centsNear (3.25, a), 0.0, 4.0) << "the A string back";
    EXPECT_NEAR (centsNear (3.25, b * up), 0.0, 4.0) << "the B string two semitones up";
}
