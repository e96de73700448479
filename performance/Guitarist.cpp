/*
 * Turns MIDI note events into string gestures: channel-1 notes go to the chord mode, and every
 * other channel goes to the per-string mode, which plays channels 2 to 7 on strings 0 to 5 at
 * once. Keyboard notes are first held in delayedEvents for the detection delay, then given a
 * string and fret by assignString near handPosition, then written to the Fingering and sounded by
 * playString. `now` (the offset in the block) plus blockStart gives currentTime, which pluck times
 * and press times use. setStrings must link the voices before any gesture sounds; until then
 * voiceOf yields null and each gesture does nothing.
 */
#include "Guitarist.h"

#include "engine/GuitarConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <iterator>

namespace tovalin
{
Guitarist::Guitarist (Fingering& f) : fingering (f)
{
    // About -1.1e12 samples, so pluckedWithin stays false for every string until a real pluck is
    // recorded.
    std::fill (std::begin (lastPluck), std::end (lastPluck), -(1LL << 40));
}

void Guitarist::setStrings (Voices* v, Params* p, const VelocityMapper* m) noexcept
{
    voices = v;
    params = p;
    velocityMapper = m;
}

StringVoice* Guitarist::voiceOf (int s) const noexcept
{
    // Null before setStrings or for a string outside 0..5; every voice operation below checks for
    // it.
    if (voices == nullptr || s < 0 || s >= StringCount)
        return nullptr;
    return (*voices)[(size_t) s].get();
}

// ---------------------------------------------------------------------------------
// Routing and held keys

void Guitarist::handleNoteEvent (const juce::MidiMessage& message, int sampleOffset) noexcept
{
    // Only the in-block offset is kept here; currentTime adds blockStart to it.
    now = sampleOffset;
    TranscriptionMode& mode = message.getChannel() == 1 ? static_cast<TranscriptionMode&> (chordsMode)
                                                        : static_cast<TranscriptionMode&> (perStringMode);
    if (message.isNoteOn())
        mode.noteOn (message);
    else if (message.isNoteOff())
        mode.noteOff (message);
}

namespace
{
    int channelIndex (int channel) noexcept
    {
        // Channels 1..7 map to rows 0..6; any other channel shares channel 1's row (0).
        return channel >= 1 && channel <= Guitarist::KeyChannels ? channel - 1 : 0;
    }
} // namespace

int Guitarist::heldKeys (int channel, int note) const noexcept
{
    return heldKeyCount[channelIndex (channel)][note & 127];
}

void Guitarist::countKeyDown (int channel, int note) noexcept { ++heldKeyCount[channelIndex (channel)][note & 127]; }

bool Guitarist::countKeyUp (int channel, int note) noexcept
{
    // A count never goes below zero, so an unmatched note-off also reports the key as up. Two
    // note-ons then two note-offs: 2→1 (false), then 1→0 (true).
    int& count = heldKeyCount[channelIndex (channel)][note & 127];
    if (count > 0)
        --count;
    return count == 0;
}

void Guitarist::allNotesOff (int channel, int sampleOffset) noexcept
{
    if (channel < 1 || channel > KeyChannels)
        return;
    now = sampleOffset;
    for (int note = 0; note < 128; ++note)
    {
        int& count = heldKeyCount[channel - 1][note];
        if (count == 0)
            continue;
        // Forcing the count to 1 makes countKeyUp return true for the synthetic note-off, so the
        // mode releases the key as its real last note-off would; a non-forced release still obeys
        // sustain.
        count = 1;           // this note-off is the last one
        releasingAll = true; // no key let go here is a hand moving on to a new chord
        handleNoteEvent (juce::MidiMessage::noteOff (channel, note), now);
        releasingAll = false;
    }
    // The queue and the orphan release concern only the keyboard channel.
    if (channel != 1)
        return;
    delayedEvents.clear();
    if (! sustain)
        releaseOrphans();
}

void TranscriptionPerStringMode::noteOn (const juce::MidiMessage& message) noexcept
{
    // Channel 2 is string 0 and channel 7 is string 5; other channels are ignored here.
    const int s = message.getChannel() - 2;
    if (s < 0 || s >= StringCount)
        return;
    const int note = message.getNoteNumber();
    guitarist.countKeyDown (message.getChannel(), note);
    // A note outside the string's frets is still counted as held, so its later note-off balances
    // the count even though it never sounded.
    const int fret = note - OpenNote[s];
    if (fret < 0 || fret >= StringFretCount[s])
        return;
    guitarist.getFingering().setString (s, note, fret, StringState::Single);
    guitarist.playString (message.getVelocity(), s, fret, false, false);
}

void TranscriptionPerStringMode::noteOff (const juce::MidiMessage& message) noexcept
{
    const int s = message.getChannel() - 2;
    if (s < 0 || s >= StringCount)
        return;
    const int note = message.getNoteNumber();
    if (! guitarist.countKeyUp (message.getChannel(), note))
        return;
    Fingering& f = guitarist.getFingering();
    // A later note on the same channel may have replaced this one; the string is released only if
    // it still holds this note.
    if (f.note[s] == note)
    {
        f.clearString (s);
        guitarist.releaseString (s, false);
    }
}

// ---------------------------------------------------------------------------------
// The single-note path and the queue

void Guitarist::singleNoteOn (int n, int velocity) noexcept
{
    bool anySounding = false;
    for (int s = 0; s < StringCount; ++s)
        anySounding = anySounding || fingering.note[s] != -1;
    // An empty guitar restarts at the first position, so the next fret search is not biased by
    // where the last phrase ended.
    if (! anySounding)
        handPosition = 1; // a new phrase starts in the first position
    if (legato)
        for (int s = 0; s < StringCount; ++s)
        {
            const int distance = std::abs (fingering.note[s] - n);
            const int fret = n - OpenNote[s];
            // A free string has note -1 and never qualifies; a hammer-on or pull-off
            // stays within the hand's reach (its four frets and a stretch of one), so a
            // scale does not climb one string up the neck.
            if (fingering.note[s] != -1 && distance >= 1 && distance <= 3 && fret >= 0 && fret < StringFretCount[s] &&
                fret >= handPosition - 1 && fret <= handPosition + 4)
            {
                // The first qualifying string from 0 upwards takes the note as a legato change (no
                // pluck), and the return keeps it from also being queued as a fresh note. With
                // handPosition 3, frets 2 to 7 qualify.
                scheduleString (s, n, fret, velocity, chordDetectionDelay, (int) StringState::Legato, true);
                return;
            }
        }
    if (n >= LowestNote && n <= HighestNote)
        scheduleNote (n, velocity, chordDetectionDelay);
}

void Guitarist::singleNoteOff (int note) noexcept
{
    // Only the first string holding this note is released.
    for (int s = 0; s < StringCount; ++s)
        if (fingering.note[s] == note)
        {
            fingering.clearString (s);
            releaseString (s, false);
            return;
        }
    // A note released before its delayed start never sounds.
    cancelPending (note);
}

void Guitarist::scheduleNote (int note, int velocity, int delay) noexcept
{
    DelayedEvent e;
    e.note = note;
    e.velocity = (std::uint8_t) velocity;
    e.type = (int) StringState::Single;
    e.singleNote = true;
    // The string is left unassigned: assignString picks it when the event falls due, so the
    // fingering at that moment decides.
    delayedEvents.append (e, now + delay);
}

void Guitarist::scheduleString (int string, int note, int fret, int velocity, int delay, int type,
                                bool singleNote) noexcept
{
    DelayedEvent e;
    e.string = string;
    e.note = note;
    e.fret = fret;
    e.velocity = (std::uint8_t) velocity;
    e.type = type;
    e.assigned = true;
    e.singleNote = singleNote;
    delayedEvents.append (e, now + delay);
}

bool Guitarist::peekNextEventTime (int& time) const noexcept
{
    if (delayedEvents.empty())
        return false;
    time = delayedEvents.front().time;
    return true;
}

void Guitarist::processDueEvent (int time) noexcept
{
    // `now` is set before the gesture so playString records the pluck at its due time, not at the
    // last MIDI event.
    now = time;
    if (delayedEvents.empty())
        return;
    DelayedEvent e = delayedEvents.popFront();
    // An unassigned note that finds no string is dropped.
    if (! e.assigned && ! assignString (e.note, e.string, e.fret))
        return;
    if (e.singleNote)
    {
        // Only single notes move the hand and set the melody string that assignString prefers for
        // the next note.
        moveHandTo (e.fret);
        lastSingleString = e.string;
        lastSingleNote = OpenNote[e.string] + e.fret;
    }
    fingering.setStringFromFret (e.string, e.fret, (StringState) e.type);
    // A Legato event becomes a fret change without a pluck; a Chord event gets the chord's level
    // limiting.
    playString (e.velocity, e.string, e.fret, e.type == (int) StringState::Chord, e.type == (int) StringState::Legato);
}

void Guitarist::advanceQueue (int blockLength) noexcept
{
    delayedEvents.advance (blockLength);
    // blockStart accumulates so currentTime keeps growing across blocks.
    blockStart += blockLength;
}

bool Guitarist::pluckedWithin (int s, int samples) const noexcept
{
    // With lastPluck 1000 and currentTime 2000, a window of 2646 gives 1000 < 2646: true.
    return s >= 0 && s < StringCount && blockStart + now - lastPluck[s] < samples;
}

void Guitarist::resetPerformance() noexcept
{
    delayedEvents.clear();
    for (auto& channel : heldKeyCount)
        for (int& count : channel)
            count = 0;
    // Keys held before a reset (a stop, a fault) would join every later chord.
    for (bool& held : heldNotes)
        held = false;
    heldNoteCount = 0;
    // handPosition, lastPluck and the melody string are left as they were.
    chordsMode.reset();
}

int Guitarist::positionCost (int fret) const noexcept
{
    // The fretting hand covers four frets from handPosition; open strings suit the
    // first positions.
    if (fret == 0)
        return handPosition <= 2 ? 0 : 2;
    // Hand at 5: fret 2 costs 3, fret 10 costs 10-5-3 = 2, and an open string costs 2 because the
    // hand is above the second position.
    if (fret < handPosition)
        return handPosition - fret;
    return fret > handPosition + 3 ? fret - handPosition - 3 : 0;
}

void Guitarist::moveHandTo (int fret) noexcept
{
    if (fret <= 0)
        return;
    // The hand moves as little as possible: from position 1, fret 7 puts it at 4 so frets 4..7 are
    // covered; open strings never move it.
    if (fret < handPosition)
        handPosition = fret;
    else if (fret > handPosition + 3)
        handPosition = fret - 3;
}

bool Guitarist::assignString (int n, int& string, int& fret) const noexcept
{
    if (n < LowestNote || n > HighestNote)
        return false;
    const int* row = fingering.fretTable[n - LowestNote];
    // A note already sounding keeps its string and fret, so it is replayed rather than doubled.
    for (int s = 0; s < StringCount; ++s)
        if (fingering.note[s] == n)
        {
            string = s;
            fret = fingering.fret[s];
            return true;
        }
    // A free string, or the string of the melody's last note (a line played legato
    // moves on along it, as a guitarist's fingers do), nearest the hand's position;
    // then the lower fret, then the lower string.
    int chosen = -1, chosenCost = 0;
    for (int s = 0; s < StringCount; ++s)
    {
        if (row[s] == -1)
            continue;
        const bool free = fingering.note[s] == -1;
        const bool melody = s == lastSingleString && fingering.note[s] == lastSingleNote &&
                            (fingering.state[s] == StringState::Single || fingering.state[s] == StringState::Legato);
        if (! free && ! melody)
            continue;
        // Doubling the position cost and adding 1 for the melody string means a free string wins
        // only at equal position. Hand at 1: a free string at fret 7 costs 6, the melody string at
        // fret 3 costs 1, so the melody string is chosen. Strings are scanned upwards with strict
        // comparisons, so a full tie keeps the lower string.
        const int cost = positionCost (row[s]) * 2 + (free ? 0 : 1);
        if (chosen < 0 || cost < chosenCost || (cost == chosenCost && row[s] < row[chosen]))
        {
            chosen = s;
            chosenCost = cost;
        }
    }
    // Every string that can play it holds another note: the lowest fret among them is
    // taken over.
    if (chosen < 0)
        for (int s = 0; s < StringCount; ++s)
            if (row[s] != -1 && (chosen < 0 || row[s] < row[chosen]))
                chosen = s;
    if (chosen < 0)
        return false;
    string = chosen;
    fret = row[chosen];
    return true;
}

// ---------------------------------------------------------------------------------
// Gestures on the voices

void Guitarist::playString (int velocity, int s, int fret, bool chord, bool legatoChange) noexcept
{
    StringVoice* voice = voiceOf (s);
    if (voice == nullptr)
        return;
    StringParams& p = (*params)[(size_t) s];
    // A legato change skips counting, timing and level, keeping the string's current amplitude.
    if (! legatoChange)
    {
        fingering.countPluck (s);
        lastPluck[s] = blockStart + now;
        FrictionRecord f;
        GestureRecord g;
        velocityMapper->recordsFor (velocity, f, g);
        if (! voice->pluck)
            voice->pluck.emplace (f, g, voice->sampleRate);
        else
        {
            voice->pluck->restart();
            voice->clearTwang();
        }
        // The gain is the gesture amplitude squared.
        float target = g.amplitude * g.amplitude;
        if (chord)
        {
            // A chord string still sounding does not drop in level too abruptly.
            const float current = voice->currentGain();
            // volumeFactor 1, current 0.9, target 0.2: the drop of 0.7 exceeds 0.45, so the target
            // becomes 0.45.
            if (p.volumeFactor * target - current < -0.45f && p.volumeFactor > 0.0f)
                target = (current - 0.45f) / p.volumeFactor;
        }
        p.velocityGain = target;
        voice->updateGain();
    }

    // Removing damping lets a string that was being released sound again; the fretting is rebuilt
    // with the current stiffness for every gesture, legato included.
    voice->damping.reset();
    voice->fretting.reset();
    voice->fretting.emplace (voice->sampleRate, p.fretStiffness);

    // The active touch mode is reapplied on every gesture, so a replucked string keeps its palm or
    // harmonic touch.
    if (touchMode == TouchMode::Palm)
        applyPalmTouch (s);
    else if (touchMode == TouchMode::Harmonics)
        applyHarmonicTouch (s, fret);

    voice->setFret (fret);
    voice->getModel()->refreshPluckInput();
    voice->activate();
}

void Guitarist::releaseString (int s, bool forced) noexcept
{
    // Only non-forced releases honour sustain; releaseAll, releaseOrphans and the strum's clearing
    // force them.
    if (! forced && sustain)
        return; // the string rings on
    StringVoice* voice = voiceOf (s);
    if (voice == nullptr)
        return;
    if (voice->fretting)
        voice->fretting->lift();
    removeTouch (s);
    voice->damping.reset();
    voice->damping.emplace (voice->sampleRate);
    voice->startReleaseFade();
    voice->activate();
}

void Guitarist::releaseAll() noexcept
{
    for (int s = 0; s < StringCount; ++s)
        releaseString (s, true);
}

void Guitarist::releaseOrphans() noexcept
{
    for (int s = 0; s < StringCount; ++s)
    {
        StringVoice* voice = voiceOf (s);
        // A voice still sounding while the fingering has no note there rang on only through
        // sustain.
        if (voice != nullptr && ! voice->idle && fingering.note[s] == -1)
            releaseString (s, true);
    }
}

void Guitarist::applyPalmTouch (int s) noexcept
{
    StringVoice* voice = voiceOf (s);
    if (voice == nullptr)
        return;
    const StringParams& p = (*params)[(size_t) s];
    voice->touch.reset();
    voice->getModel()->preparePalmTouch();
    voice->touch.emplace (0, voice->sampleRate, p.palmStrength, p.palmDepth, 0);
}

void Guitarist::applyHarmonicTouch (int s, int fret) noexcept
{
    StringVoice* voice = voiceOf (s);
    if (voice == nullptr)
        return;
    const StringParams& p = (*params)[(size_t) s];
    voice->touch.reset();
    voice->getModel()->prepareHarmonicTouch (fret);
    voice->touch.emplace (1, voice->sampleRate, p.harmonicStrength, p.harmonicDepth, p.harmonicTouchSamples);
}

void Guitarist::removeTouch (int s) noexcept
{
    if (StringVoice* voice = voiceOf (s))
        voice->touch.reset();
}

void Guitarist::setPalm (bool on) noexcept
{
    // Switching on touches only strings with a fret set; switching off acts only when Palm is the
    // current mode, so it never removes a harmonic touch.
    if (on)
    {
        for (int s = 0; s < StringCount; ++s)
            if (fingering.fret[s] != -1)
                applyPalmTouch (s);
        touchMode = TouchMode::Palm;
    }
    else if (touchMode == TouchMode::Palm)
    {
        for (int s = 0; s < StringCount; ++s)
            removeTouch (s);
        touchMode = TouchMode::None;
    }
}

void Guitarist::setHarmonics (bool on) noexcept
{
    // Each fretted string takes its own fret as the harmonic position.
    if (on)
    {
        for (int s = 0; s < StringCount; ++s)
            if (fingering.fret[s] != -1)
                applyHarmonicTouch (s, fingering.fret[s]);
        touchMode = TouchMode::Harmonics;
    }
    else if (touchMode == TouchMode::Harmonics)
    {
        for (int s = 0; s < StringCount; ++s)
            removeTouch (s);
        touchMode = TouchMode::None;
    }
}

} // namespace tovalin
