#include "Guitarist.h"
#include "engine/GuitarConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovalin
{
namespace
{
    constexpr double positionGain[StringCount] = {1.0, 0.9, 0.8, 0.8, 0.8, 0.8};
    constexpr double downAccents[4][StringCount] = {
        {0, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 1, 0}, {0, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1}};
    constexpr double upAccents[4][StringCount] = {
        {0, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};

    int accentLevel (int velocity) noexcept { return velocity < 64 ? 0 : velocity < 77 ? 1 : velocity < 90 ? 2 : 3; }
} // namespace

void TranscriptionChordsMode::noteOn (const juce::MidiMessage& message) noexcept
{
    noteOn (message.getNoteNumber(), message.getVelocity());
}

void TranscriptionChordsMode::noteOff (const juce::MidiMessage& message) noexcept { noteOff (message.getNoteNumber()); }

int TranscriptionChordsMode::chordNoteCount() const noexcept
{
    int n = 0;
    for (bool b : chordNotes)
        n += b ? 1 : 0;
    return n;
}

void TranscriptionChordsMode::setName (const char* text) noexcept
{
    std::strncpy (currentName, text, sizeof (currentName) - 1);
    currentName[sizeof (currentName) - 1] = 0;
    guitarist.getFingering().setChordName (currentName);
}

void TranscriptionChordsMode::noteOn (int note, int velocity) noexcept
{
    note &= 127;
    Guitarist& g = guitarist;
    if (! g.heldNotes[note])
    {
        // Distinct notes: a key pressed twice must not leave the count one up for ever.
        g.heldNotes[note] = true;
        ++g.heldNoteCount;
    }
    g.countKeyDown (1, note);
    g.pressTime[note] = g.currentTime();
    lastVelocity = velocity;

    if (! chordDetection)
    {
        g.singleNoteOn (note, velocity);
        return;
    }
    if (g.heldNoteCount < 3)
    {
        if (chordNotes[note])
            restrumCurrent (note, velocity);
        else
            g.singleNoteOn (note, velocity);
        return;
    }

    const bool inChord = chordNotes[note];
    if (currentRoot != -1 && ! inChord && g.currentTime() - chordTime > melodyWindow())
    {
        // A note added over a held chord once the hand's chord was complete: a melody
        // note, on a string the chord can spare, not a new chord.
        g.singleNoteOn (note, velocity);
        return;
    }
    // A chord is keys played together: notes picked one after another (an arpeggio, each
    // left to ring) are single notes however they add up.
    int together = 0;
    for (int n = 0; n < 128; ++n)
        together += g.heldNotes[n] && g.currentTime() - g.pressTime[n] <= LegatoChangeSamples + melodyWindow() ? 1 : 0;
    if (together < 3)
    {
        if (inChord)
            restrumCurrent (note, velocity);
        else
            g.singleNoteOn (note, velocity);
        return;
    }

    Recognition r;
    recognizeChord (false, r);
    if (r.root == -1 && g.detectInversions)
        recognizeChord (true, r);

    const bool newWithoutThird = (r.mask & 0x3C) == 0;
    const bool stays = currentRoot != -1 && inChord && ((! withoutThird && newWithoutThird) || r.root != currentRoot);
    if (r.root == -1 || stays)
    {
        if (inChord)
            restrumCurrent (note, velocity);
        else
            g.singleNoteOn (note, velocity);
        return;
    }

    playNewChord (r, velocity);
}

void TranscriptionChordsMode::playNewChord (const Recognition& r, int velocity) noexcept
{
    Guitarist& g = guitarist;
    const bool newWithoutThird = (r.mask & 0x3C) == 0;
    for (bool& b : bassNotes)
        b = false;
    currentMask = r.mask;
    currentRoot = r.root;
    std::memcpy (chordNotes, r.chordSet, sizeof (chordNotes));
    ChordVoicing v = *r.voicing;

    // A bass of another class (a slash chord) is the lowest note: the chord's strings
    // under it are left out, and it goes on a free string below the chord within a
    // hand's reach; where the voicing of the key's octave leaves no such place, the
    // chord's voicing an octave lower or higher may (G/B as x20033, not 7 10 12 12 12 10).
    int bass[1], bassCount = 0;
    for (int b = LowestNote; b <= HighestNote && bassCount == 0; ++b)
    {
        if (! r.bassSet[b])
            continue;
        for (const int root : {r.root, r.root - 12, r.root + 12})
        {
            if (! g.chordLibrary.contains (root, r.mask))
                continue;
            ChordVoicing w = g.chordLibrary.lookup (root, r.mask);
            if (withBass (w, b))
            {
                v = w;
                bassNotes[b] = true;
                bass[bassCount++] = b;
                break;
            }
        }
    }

    char name[ChordNameCapacity];
    nameChord (r.root, r.mask, bass, bassCount, name, sizeof (name));
    setName (name);
    std::memcpy (v.name, name, sizeof (v.name));
    currentVoicing = v;
    chordTime = g.currentTime();
    withoutThird = newWithoutThird;
    strum (v, velocity, false, strumHold == StrumHold::Up, true);
}

bool TranscriptionChordsMode::withBass (ChordVoicing& v, int bassNote) const noexcept
{
    ChordVoicing w = v;
    for (int s = 0; s < StringCount; ++s)
        if (w.fret[s] != -1 && OpenNote[s] + w.fret[s] < bassNote)
        {
            w.fret[s] = -1;
            w.kind[s] = 3;
        }
    int first = 0;
    while (first < StringCount && w.fret[first] == -1)
        ++first;
    if (first < StringCount && OpenNote[first] + w.fret[first] == bassNote)
    {
        v = w; // the chord's own lowest string sounds it
        return true;
    }
    // The lowest fret on a free string under the chord.
    int chosen = -1;
    for (int s = 0; s < first; ++s)
    {
        const int fret = bassNote - OpenNote[s];
        if (fret >= 0 && fret < StringFretCount[s] && (chosen < 0 || fret < bassNote - OpenNote[chosen]))
            chosen = s;
    }
    if (chosen < 0)
        return false;
    w.fret[chosen] = bassNote - OpenNote[chosen];
    w.kind[chosen] = 0;
    int lowest = 100, highest = 0;
    for (int s = 0; s < StringCount; ++s)
        if (w.fret[s] > 0)
        {
            lowest = std::min (lowest, w.fret[s]);
            highest = std::max (highest, w.fret[s]);
        }
    if (highest > 0 && highest - lowest > 3)
        return false; // beyond a hand's reach
    v = w;
    return true;
}

void TranscriptionChordsMode::recognizeChord (bool fold, Recognition& result) const noexcept
{
    // Notes are read by pitch class above the candidate root, so octave doublings count
    // whatever their order or distance: a ninth is written 14 (and a second under a
    // third too), every other class as itself. Without fold, a note under the root must
    // double the root; with fold, the lowest note may also be a bass of another class
    // at any distance (a slash chord), and the other notes under the root are read as
    // their classes.
    const bool* held = guitarist.heldNotes;
    int lowest = -1;
    for (int h = 0; h < 128 && lowest < 0; ++h)
        if (held[h])
            lowest = h;
    const auto classOf = [] (int note, int root) { return ((note - root) % 12 + 12) % 12; };
    const auto maskOf = [&] (int r, int skipped)
    {
        int classes = 0;
        for (int h = 0; h < 128; ++h)
            if (held[h] && h != skipped)
                classes |= 1 << classOf (h, r);
        const bool third = (classes & 0x18) != 0;
        return third && (classes & 0x4) != 0 ? (classes & ~0x4) | 0x4000 : classes;
    };
    for (int r = 0; r < 128; ++r)
    {
        if (! held[r])
            continue;
        const bool slashBass = lowest < r && classOf (lowest, r) != 0;
        if (! fold)
        {
            bool doublingsOnly = true;
            for (int h = 0; h < r && doublingsOnly; ++h)
                doublingsOnly = ! held[h] || classOf (h, r) == 0;
            if (! doublingsOnly)
                continue;
        }
        // A bass of another class is tried as part of the chord first (C over its fifth),
        // then as a bass alone (C over D).
        for (const int skipped : {-1, slashBass ? lowest : -2})
        {
            if (skipped == -2)
                break;
            const int mask = maskOf (r, skipped);
            if ((mask & 0x98) == 0 || ! guitarist.chordLibrary.contains (r, mask))
                continue; // no third and no fifth above the root, or no such chord
            result.voicing = &guitarist.chordLibrary.lookup (r, mask);
            result.root = r;
            result.mask = mask;
            for (int h = 0; h < 128; ++h)
            {
                result.chordSet[h] = held[h];
                result.bassSet[h] = false;
            }
            if (fold && slashBass)
            {
                // The bass sounds on the guitar in its lowest octave there, if that lies
                // under the root.
                int placed = lowest;
                while (placed < LowestNote)
                    placed += 12;
                if (placed < r)
                    result.bassSet[placed] = true;
            }
            return;
        }
    }
    result.voicing = &guitarist.chordLibrary.noChord();
    result.root = -1;
    result.mask = 0;
}

bool TranscriptionChordsMode::soundingVoicing (ChordVoicing& v) const noexcept
{
    const Fingering& f = guitarist.getFingering();
    bool any = false;
    for (int s = 0; s < StringCount; ++s)
    {
        v.fret[s] = f.fret[s];
        v.kind[s] = f.fret[s] != -1 ? (int) f.state[s] : (int) StringState::Free;
        any = any || f.fret[s] != -1;
    }
    v.noChord = false;
    return any;
}

void TranscriptionChordsMode::restrumCurrent (int note, int velocity) noexcept
{
    StrumHold direction = strumHold;
    if (direction == StrumHold::None)
    {
        direction = StrumHold::Down;
        if (chordNoteCount() >= 3)
        {
            int seen = 0;
            for (int n = 0; n < 128; ++n)
                if (chordNotes[n] && ++seen == 2)
                {
                    if (n == note)
                        direction = StrumHold::Up;
                    break;
                }
        }
    }
    ChordVoicing v;
    if (! soundingVoicing (v))
        v = currentVoicing;
    strum (v, velocity, true, direction == StrumHold::Up);
}

void TranscriptionChordsMode::restrum (bool up, int velocity) noexcept
{
    if (currentRoot == -1)
    {
        ChordVoicing v;
        if (soundingVoicing (v))
            strum (v, velocity, true, up);
        return;
    }
    strum (guitarist.chordLibrary.lookup (currentRoot, currentMask), velocity, true, up);
}

void TranscriptionChordsMode::restrumUp (int velocity) noexcept { restrum (true, velocity); }

void TranscriptionChordsMode::restrumDown (int velocity) noexcept { restrum (false, velocity); }

void TranscriptionChordsMode::setStrumHold (StrumHold direction, bool pressed, int velocity) noexcept
{
    if (pressed)
    {
        strumHold = direction;
        restrum (direction == StrumHold::Up, velocity);
    }
    else if (strumHold == direction)
        strumHold = StrumHold::None;
}

void TranscriptionChordsMode::strum (const ChordVoicing& v, int velocity, bool accent, bool up, bool newChord) noexcept
{
    Guitarist& g = guitarist;
    Fingering& f = g.getFingering();
    g.clearQueue(); // single notes still waiting in the detection window are dropped

    int n = 0;
    for (int s = 0; s < StringCount; ++s)
        n += v.fret[s] != -1 ? 1 : 0;
    if (n == 0)
        return;

    double weight[StringCount] = {1, 1, 1, 1, 1, 1};
    if (accent)
    {
        const double* row = (up ? upAccents : downAccents)[accentLevel (velocity)];
        for (int j = 0; j < n; ++j)
            weight[j] = row[StringCount - n + j];
    }
    // Always counted at 44 100 samples a second; rounded as single precision, halves to even.
    const int spread = g.strumSamples();
    const int step = n > 1 ? (int) std::nearbyint ((float) ((double) spread / (n - 1))) : 0;

    int j = 0;
    for (int k = 0; k < StringCount; ++k)
    {
        const int s = up ? StringCount - 1 - k : k;
        const StringState state = f.state[s];
        const bool sounding =
            state == StringState::Single || state == StringState::Legato || state == StringState::Chord;
        if (newChord && sounding && v.fret[s] != -1 && f.note[s] >= 0 &&
            g.pluckedWithin (s, Guitarist::HandChordSamples))
        {
            // The string was plucked a moment ago by the same hand: by one of the chord's
            // first keys, or by the strum of a chord the hand was still moving away from.
            // The chord takes it over (fretting its own fret without a pluck where it
            // differs) instead of plucking it twice.
            if (f.fret[s] != v.fret[s])
            {
                f.setStringFromFret (s, v.fret[s], StringState::Chord);
                g.playString (velocity, s, v.fret[s], true, true);
            }
            else
                f.setState (s, StringState::Chord);
            ++j;
            continue;
        }
        if (state == StringState::Chord && f.fret[s] != -1 && f.fret[s] != v.fret[s])
        {
            f.clearString (s);
            g.releaseString (s, true);
        }
        else if ((state == StringState::Single || state == StringState::Legato) && f.note[s] >= 0 &&
                 chordNotes[f.note[s] & 127])
        {
            f.clearString (s);
            g.releaseString (s, true);
        }
        else if (state == StringState::Sustained)
        {
            f.setState (s, StringState::Free);
            g.releaseString (s, true);
        }

        if (v.fret[s] == -1)
            continue;
        const double gain = (double) (float) (weight[j] * positionGain[j]);
        const int level = (int) (gain * velocity); // toward zero
        if (j == 0)
        {
            f.setStringFromFret (s, v.fret[s], StringState::Chord);
            g.playString (level, s, v.fret[s], true, false);
        }
        else
            g.scheduleString (s, OpenNote[s] + v.fret[s], v.fret[s], level, j * step, v.kind[s]);
        ++j;
    }
}

void TranscriptionChordsMode::noteOff (int note) noexcept
{
    note &= 127;
    Guitarist& g = guitarist;
    if (! g.countKeyUp (1, note))
        return;
    if (g.heldNotes[note])
    {
        g.heldNotes[note] = false;
        --g.heldNoteCount;
    }
    if (chordDetection && ! g.releasingAll && isLegatoRelease (note) && reviseChord())
        return;
    if (currentRoot == -1 || ! chordNotes[note])
    {
        // A melody note that took one of the held chord's strings gives it back: the
        // finger lifts to the chord's fret without a pluck, as a pull-off.
        Fingering& f = g.getFingering();
        for (int s = 0; s < StringCount; ++s)
            if (currentRoot != -1 && f.note[s] == note && f.state[s] != StringState::Chord &&
                currentVoicing.fret[s] != -1 && ! g.sustain)
            {
                f.setStringFromFret (s, currentVoicing.fret[s], StringState::Chord);
                g.playString (0, s, currentVoicing.fret[s], true, true);
                return;
            }
        g.singleNoteOff (note);
        return;
    }
    for (int n = 0; n < 128; ++n)
        if (chordNotes[n] && g.heldNotes[n])
            return; // the chord rings on while any of its keys is held

    currentMask = 0;
    currentRoot = -1;
    setName ("");
    Fingering& f = g.getFingering();
    for (int s = 0; s < StringCount; ++s)
        if (f.state[s] == StringState::Chord)
        {
            f.clearString (s);
            g.releaseString (s, false);
            if (g.sustain)
                f.setState (s, StringState::Sustained);
        }
    g.clearQueue();
    for (bool& b : chordNotes)
        b = false;
    currentVoicing.noChord = true;
    withoutThird = false;
}

long long TranscriptionChordsMode::melodyWindow() const noexcept
{
    return std::max<long long> (guitarist.chordDetectionDelay.load(), Guitarist::HandChordSamples);
}

bool TranscriptionChordsMode::isLegatoRelease (int note) const noexcept
{
    // Held since before the latest keys went down, and released shortly after the
    // first of them: the hand moving legato from one chord to the next.
    const Guitarist& g = guitarist;
    const long long released = g.pressTime[note], now = g.currentTime();
    long long firstLater = -1;
    for (int n = 0; n < 128; ++n)
        if (g.heldNotes[n] && g.pressTime[n] > released && (firstLater < 0 || g.pressTime[n] < firstLater))
            firstLater = g.pressTime[n];
    return firstLater >= 0 && now - firstLater <= LegatoChangeSamples;
}

bool TranscriptionChordsMode::reviseChord() noexcept
{
    // The keys that stay form the chord the hand has moved to.
    if (guitarist.heldNoteCount < 3)
        return false;
    Recognition r;
    recognizeChord (false, r);
    if (r.root == -1 && guitarist.detectInversions)
        recognizeChord (true, r);
    if (r.root == -1)
        return false;
    bool same = r.root == currentRoot && r.mask == currentMask;
    for (int n = 0; n < 128 && same; ++n)
        same = chordNotes[n] == r.chordSet[n];
    if (! same)
        playNewChord (r, lastVelocity);
    return true;
}

void TranscriptionChordsMode::reset() noexcept
{
    currentRoot = -1;
    currentMask = 0;
    setName ("");
    currentVoicing.noChord = true;
    withoutThird = false;
    for (int n = 0; n < 128; ++n)
        chordNotes[n] = bassNotes[n] = false;
}

} // namespace tovalin
