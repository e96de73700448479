#pragma once

// What every fuzz target that changes the processor checks after each input: a note
// played then sounds (when a key is left free to play it) and never turns into NaN.
#include "processor/TovalinPlugin.h"
#include "tests/ProcessorInternals.h"

#include <cmath>

namespace tovalin
{
inline void playAfterInput (TovalinPlugin& p)
{
    constexpr int block = 512;
    static bool prepared = false;
    if (! prepared)
    {
        p.setPlayConfigDetails (0, 2, 44100.0, block);
        p.prepareToPlay (44100.0, block);
        prepared = true;
    }
    p.finishPendingWork();

    // A key that no mapping takes; on the low E string's own channel it plays at once,
    // whatever the chord-detection delay.
    int note = -1;
    for (int n = 52; n <= 70 && note < 0; ++n)
        if (inside (p).actionMapper.mappingsOf (128 + n).empty())
            note = n;
    const bool playable = note >= 0 && inside (p).actionMapper.learnState() == ActionMapper2::LearnState::Idle;

    juce::AudioBuffer<float> buffer (2, block);
    double peak = 0.0;
    for (int b = 0; b < 10; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 100), 0);
        if (b == 9)
            midi.addEvent (juce::MidiMessage::allSoundOff (2), block - 1);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            const float x = buffer.getSample (0, i);
            if (! std::isfinite (x))
                __builtin_trap(); // never NaN or infinity
            peak = std::max (peak, (double) std::abs (x));
        }
    }
    if (playable && peak < 1.0e-5)
        __builtin_trap(); // a playable sound was left silent
}
} // namespace tovalin
