/*
 * Maps each MIDI velocity from 0 to 127 to a 15-float excitation record (seven friction values,
 * then eight gesture values), interpolated linearly between ExcitationTable levels chosen at
 * control points. The points live in a velocity-to-level map guarded by the lock. Each edit
 * refills only the velocities it affects, in the copy of the two tables that readers are not
 * using. beginWrite first copies the published table into it, and endWrite then publishes it.
 * recordsFor reads without the lock: it checks the table's sequence count before and after the
 * read and retries when a write overlapped.
 */
#include "VelocityMapper.h"

#include "presets/SafeXml.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

namespace tovalin
{
namespace
{
    // Puts the friction record's seven floats first and the gesture record's eight after them, in
    // the order recordsFor unpacks them (0–6 friction, 7–14 gesture); out must hold 15 floats.
    void flatten (const FrictionRecord& f, const GestureRecord& g, float* out) noexcept
    {
        const float values[15] = {f.bristleStiffness, f.bristleDamping,   f.staticFriction, f.dynamicFriction,
                                  f.normalForce,      f.stribeckVelocity, f.breakawayRatio, g.mass,
                                  g.quality,          g.driveSpeed,       g.stiffness,      g.releaseDepth,
                                  g.maxTravel,        g.releaseTime,      g.amplitude};
        for (int i = 0; i < 15; ++i)
            out[i] = values[i];
    }
} // namespace

VelocityMapper::VelocityMapper()
{
    for (auto& table : records)
        for (auto& record : table)
            for (auto& v : record)
                v.store (0.0f, std::memory_order_relaxed);
    // An even count means the table is not being written.
    sequence[0].store (0);
    sequence[1].store (0);
    // The default curve runs from the lowest level at velocity 0 to the highest at 127.
    points = {{0, 0}, {127, ExcitationTable::Levels - 1}};
    sendChangeMessage();
    // The excitation table must be built before fullRebuild, because levelRecord reads its
    // records.
    table.build (0.0);
    fullRebuild();
}

void VelocityMapper::levelRecord (int level, float* values) const noexcept
{
    flatten (table.frictions[level], table.gestures[level], values);
}

// Writes into the target table only, so it must run between beginWrite and endWrite.
void VelocityMapper::writeRecord (int velocity, const float* values) noexcept
{
    for (int i = 0; i < RecordFloats; ++i)
        records[target][velocity][i].store (values[i], std::memory_order_relaxed);
}

// Makes the unpublished table's count odd, so any reader still on it retries. It then copies the
// published table into it, so a partial refill such as fillAround leaves every other velocity as
// it was.
void VelocityMapper::beginWrite() noexcept
{
    const int current = published.load (std::memory_order_relaxed);
    target = 1 - current;
    sequence[target].fetch_add (1, std::memory_order_acq_rel);
    for (int v = 0; v < Velocities; ++v)
        for (int i = 0; i < RecordFloats; ++i)
            records[target][v][i].store (records[current][v][i].load (std::memory_order_relaxed),
                                         std::memory_order_relaxed);
}

// The count becomes even again before the table is published; the release order makes the record
// stores visible before either.
void VelocityMapper::endWrite() noexcept
{
    sequence[target].fetch_add (1, std::memory_order_release);
    published.store (target, std::memory_order_release);
}

// Inclusive at both ends and clipped to 0..127: (0, 20, 3) gives velocities 0 to 20 level 3's
// record.
void VelocityMapper::constantFill (int from, int to, int level) noexcept
{
    float values[RecordFloats];
    levelRecord (level, values);
    for (int v = std::max (0, from); v <= std::min (127, to); ++v)
        writeRecord (v, values);
}

// Writes velocities a to b−1, with t running from 0 at a to 1 at b−1; velocity b is left for the
// next fill. For a=10, b=14: n=4, so t is 0, 1/3, 2/3 and 1 at velocities 10 to 13. When n is 1,
// velocity a gets x's record unmixed, and when n ≤ 0 nothing is written.
void VelocityMapper::segmentFill (int a, int x, int b, int y) noexcept
{
    const int n = b - a;
    float from[RecordFloats], to[RecordFloats], mixed[RecordFloats];
    levelRecord (x, from);
    levelRecord (y, to);
    for (int k = 0; k < n; ++k)
    {
        // The quotient in single precision, widened for the mix.
        const double t = n >= 2 ? (double) ((float) k / (float) (n - 1)) : 0.0;
        for (int i = 0; i < RecordFloats; ++i)
            mixed[i] = (float) ((double) to[i] * t + (double) from[i] * (1.0 - t));
        if (a + k >= 0 && a + k < Velocities)
            writeRecord (a + k, mixed);
    }
}

// Rewrites every velocity from the map, which must not be empty: the first point's level below it,
// a segment between each pair of neighbours, and the last point's level from it up to 127.
void VelocityMapper::fullRebuild() noexcept
{
    beginWrite();
    const auto first = points.begin();
    if (first->first != 0)
        constantFill (0, first->first, first->second);
    for (auto it = points.begin(), next = std::next (it); next != points.end(); ++it, ++next)
        segmentFill (it->first, it->second, next->first, next->second);
    const auto last = std::prev (points.end());
    // The last segment stops one short of the last point, so this fill writes that point and every
    // velocity above it.
    constantFill (last->first, 127, last->second);
    endWrite();
}

// Refills only the span from the previous point to the next one. The neighbours come from it, so
// the point may be filled at a velocity other than its key, as movePoint does.
void VelocityMapper::fillAround (std::map<int, int>::const_iterator it, int velocity, int value) noexcept
{
    // From the previous point (or velocity 0) to the point, and on to the next (or 127).
    if (it == points.begin())
        constantFill (0, velocity, value);
    else
        segmentFill (std::prev (it)->first, std::prev (it)->second, velocity, value);
    const auto next = std::next (it);
    if (next == points.end())
        constantFill (velocity, 127, value);
    else
        segmentFill (velocity, value, next->first, next->second);
}

void VelocityMapper::rebuildExcitation (double blend)
{
    const juce::ScopedLock sl (lock);
    // The blend is rounded to single precision before the build.
    table.build ((double) (float) blend);
    fullRebuild();
}

void VelocityMapper::notifyModified()
{
    if (modifiedNotifier != nullptr)
        modifiedNotifier->markModified();
}

void VelocityMapper::addPoint (int velocity, int value)
{
    velocity = juce::jlimit (0, 127, velocity);
    value = juce::jlimit (0, ExcitationTable::Levels - 1, value);
    {
        const juce::ScopedLock sl (lock);
        points.emplace (velocity, value);
        // The map and the tables stay consistent: an existing point keeps its value,
        // and the tables are filled with what the map holds.
        value = points[velocity];
        const auto it = points.find (velocity);
        beginWrite();
        fillAround (it, velocity, value);
        endWrite();
    }
    notifyModified();
}

void VelocityMapper::movePoint (int oldVelocity, int newVelocity, int newValue)
{
    newValue = juce::jlimit (0, ExcitationTable::Levels - 1, newValue);
    {
        const juce::ScopedLock sl (lock);
        const auto it = points.find (oldVelocity);
        if (it == points.end())
            return;
        // Keep the point strictly between its neighbours, as the editor does.
        const int low = it == points.begin() ? 0 : std::prev (it)->first + 1;
        const int high = std::next (it) == points.end() ? 127 : std::next (it)->first - 1;
        newVelocity = juce::jlimit (low, high, newVelocity);
        // Because the new velocity stays between the same neighbours, the refill covers both the
        // old and the new velocity. For neighbours at 40 and 80, a move from 50 to 70 rewrites
        // 40–69 and 70–80.
        beginWrite();
        fillAround (it, newVelocity, newValue);
        endWrite();
        // The erase comes after the fill, which still reads the iterator's neighbours.
        points.erase (it);
        points[newVelocity] = newValue;
    }
    notifyModified();
}

bool VelocityMapper::removePoint (int velocity)
{
    {
        const juce::ScopedLock sl (lock);
        const auto it = points.find (velocity);
        // The last remaining point cannot be removed, so the map never becomes empty, which
        // fullRebuild relies on.
        if (it == points.end() || points.size() == 1)
            return false;
        beginWrite();
        const auto next = std::next (it);
        // Removing the first point leaves the velocities below next at next's level, and removing
        // the last leaves those above the previous point at its level.
        if (it == points.begin())
            constantFill (0, next->first, next->second);
        else if (next == points.end())
            constantFill (std::prev (it)->first, 127, std::prev (it)->second);
        else
            segmentFill (std::prev (it)->first, std::prev (it)->second, next->first, next->second);
        endWrite();
        points.erase (it);
    }
    notifyModified();
    return true;
}

void VelocityMapper::readPoints (const juce::XmlElement& element)
{
    {
        const juce::ScopedLock sl (lock);
        // The old points are dropped before reading, and one full rebuild follows.
        points.clear();
        for (auto* e : element.getChildIterator())
        {
            if (! e->hasTagName ("VelocityPoint") || ! e->hasAttribute ("id") || ! e->hasAttribute ("value"))
                continue;
            // Text that is no number drops the point; an infinite value is clamped.
            const auto id = intFromText (e->getStringAttribute ("id"), -1, 128);
            const auto number = numberFromText (e->getStringAttribute ("value"));
            if (! id || ! number)
                continue;
            const double value =
                std::isinf (*number) ? std::clamp (*number, 0.0, ExcitationTable::Levels - 1.0) : *number;
            // The value is truncated toward zero, so "3.9" gives level 3 and "-0.5" gives 0. A NaN
            // fails both comparisons and is dropped.
            if (*id >= 0 && *id <= 127 && value > -1.0 && value < ExcitationTable::Levels)
                points.emplace (*id, (int) value); // a repeated id keeps its first value
        }
        if (points.empty())
            points = {{0, 0}, {127, ExcitationTable::Levels - 1}};
        fullRebuild();
    }
    sendChangeMessage();
}

void VelocityMapper::writePoints (juce::XmlElement& element) const
{
    const juce::ScopedLock sl (lock);
    for (const auto& [velocity, value] : points)
    {
        auto* e = element.createNewChildElement ("VelocityPoint");
        e->setAttribute ("id", velocity);
        e->setAttribute ("value", value);
    }
}

std::map<int, int> VelocityMapper::getPoints() const
{
    const juce::ScopedLock sl (lock);
    return points;
}

void VelocityMapper::recordsFor (int velocity, FrictionRecord& f, GestureRecord& g) const noexcept
{
    // Out-of-range velocities are clamped, and no lock is taken. If all 64 attempts fail, the
    // values from the last attempt are used as they stand.
    velocity = velocity < 0 ? 0 : velocity > 127 ? 127 : velocity;
    float v[RecordFloats];
    // The published table is only rewritten once a later edit has published the other
    // one and begun on this one; then the read is simply made again.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const int t = published.load (std::memory_order_acquire);
        const unsigned before = sequence[t].load (std::memory_order_acquire);
        // Acquire loads keep the second look at the count after the record (plain loads
        // on x86).
        for (int i = 0; i < RecordFloats; ++i)
            v[i] = records[t][velocity][i].load (std::memory_order_acquire);
        // An odd count means the table was being written; a changed count means a write began
        // during the read.
        if ((before & 1u) == 0 && sequence[t].load (std::memory_order_acquire) == before)
            break;
    }
    f = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    g = {v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14]};
}

} // namespace tovalin
