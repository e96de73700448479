/*
 * Models host parameters as normalised 0..1 values. The base Param has continuous numeric text,
 * StepParam picks one of its named steps, and ToggleParam reads as on from 0.5. ParameterTable
 * builds the 22 parameters, stores each under its id in a map, and keeps all names and the listed
 * names in insertion order. It finds ids by name and writes every parameter as XML under
 * parameterLock. setValue clamps the value and ignores NaN and unchanged values; hasChangedEnough
 * compares a continuous value with lastFiredValue and a step value with the current step.
 */
#include "ParameterTable.h"

#include "../presets/SafeXml.h"

#include <cmath>

namespace tovalin
{
namespace
{
    // The smallest change that counts, about 0.0078: from 0.5, a move to 0.505 does not count and
    // a move to 0.51 does.
    constexpr float significantChange = 1.0f / 128.0f;

    // Rounds halves upward: 1.5 gives 2, 2.49 gives 2, and -0.5 gives floor(0) = 0.
    int roundHalfUp (double x) { return (int) std::floor (x + 0.5); }
} // namespace

// ---------------------------------------------------------------------------------
// Param

Param::Param (juce::String n, float defaultValue, bool isListedTarget, float neutral)
    : name (std::move (n)), value (defaultValue), lastFiredValue (defaultValue), listed (isListedTarget),
      neutralValue (neutral)
{
}

// Compares with lastFiredValue, not with the current value, so that small moves add up:
// setParameter updates lastFiredValue only on a significant change.
bool Param::hasChangedEnough (float x) const { return std::abs (x - lastFiredValue) > significantChange; }

juce::String Param::getText() const { return textFor (value); }

juce::String Param::textFor (float v) const { return juce::String (v); }

void Param::setFromText (const juce::String& text) { setValue (valueForText (text), true); }

// numberFromText yields an optional; a number is clamped ("1.7" gives 1.0).
float Param::valueForText (const juce::String& text) const
{
    // Text that is no number leaves the value as it is.
    const auto x = numberFromText (text);
    return x ? clampedValue ((float) *x) : value.load();
}

// Pitch Bend has neutral 0.5, so it is inactive at 0.5 and active at 0.51; the others are compared
// with 0.
bool Param::isActive() const { return std::abs (value - neutralValue) > significantChange; }

// Both comparisons are false for NaN, so NaN comes back unchanged.
float Param::clampedValue (float x) noexcept { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

void Param::setValue (float x, bool updateLastFired)
{
    if (std::isnan (x))
        return; // the current value stays
    x = clampedValue (x);
    // An equal value returns here, before lastFiredValue and the forced state are touched.
    if (x == value)
        return;
    value = x;
    // For a toggle, forcing sets the value 0.9888 with forcePending true. That arrival clears
    // forcePending and keeps forced. A later 1.0 then clears forced.
    if (updateLastFired)
        lastFiredValue = x;
    // The forcing itself arrives once and keeps the state; any other change ends it.
    if (std::abs (x - getForcedValue()) < 0.001f && forcePending)
        forcePending = false;
    else
        forced = false;
}

// ---------------------------------------------------------------------------------
// StepParam

StepParam::StepParam (juce::String n, juce::StringArray s, const juce::String& defaultText)
    : Param (std::move (n), 0.0f, false), steps (std::move (s))
{
    // An empty default leaves the value at 0, the first step.
    if (defaultText.isNotEmpty())
        setFromText (defaultText);
}

// Multiplies by the last index and rounds. With three steps, 0.25 gives 0.5, which rounds to 1,
// while 0.24 gives 0.48, which rounds to 0. With one step the index is always 0.
int StepParam::stepIndex (float v) const { return roundHalfUp ((double) v * (steps.size() - 1)); }

bool StepParam::hasChangedEnough (float x) const
{
    const int k = stepIndex (x);
    // A value counts only when it selects a different step, and that step exists.
    return k != stepIndex (value) && k < steps.size();
}

juce::String StepParam::textFor (float v) const
{
    const int k = stepIndex (v);
    // An index outside the steps gives an empty string.
    return k >= 0 && k < steps.size() ? steps[k] : juce::String();
}

juce::String StepParam::getText() const { return textFor (value); }

void StepParam::setFromText (const juce::String& text) { setValue (valueForText (text), true); }

float StepParam::valueForText (const juce::String& text) const
{
    const int k = steps.indexOf (text); // exact, case-sensitive
    // Unlike Param, unknown text here selects the first step rather than keeping the current one.
    if (k < 0 || steps.size() < 2)
        return 0.0f;
    // Spreads the steps evenly: "Steel" of {"Nylon", "Steel"} gives 1/1 = 1.0, and the third of
    // five steps gives 2/4 = 0.5.
    return (float) k / (float) (steps.size() - 1);
}

// ---------------------------------------------------------------------------------
// ToggleParam

ToggleParam::ToggleParam (juce::String n, bool on) : Param (std::move (n), on ? 1.0f : 0.0f, true), defaultOn (on) {}

juce::String ToggleParam::getText() const { return textFor (value); }

void ToggleParam::setFromText (const juce::String& text) { setValue (valueForText (text), true); }

float ToggleParam::valueForText (const juce::String& text) const
{
    if (text == "Off")
        return 0.0f;
    if (text == "On")
        return 1.0f;
    // Text other than "On" or "Off" gives the default state, not the current one.
    return defaultOn ? 1.0f : 0.0f;
}

// A toggle ignores neutralValue: it is active whenever it reads as on.
bool ToggleParam::isActive() const { return value >= 0.5f; }

// ---------------------------------------------------------------------------------
// ParameterTable

ParameterTable::ParameterTable (const juce::StringArray& guitarNames, const juce::StringArray& roomNames)
{
    // A continuous parameter is listed with neutral 0 unless told otherwise.
    auto plain = [] (const char* n, float d, bool listed = true, float neutral = 0.0f)
    { return std::make_unique<Param> (n, d, listed, neutral); };
    // The insertion order sets the order of the names offered to the editor and to
    // mapped actions.
    add (Volume, plain ("Volume", 0.5f));
    add (Impedance, plain ("Impedance", 0.5f));
    add (Color, plain ("Color", 0.5f));
    add (Inharmonicity, plain ("Inharmonicity", 0.5f));
    add (Twang, plain ("Twang", 0.5f));
    // Mix is not listed, so it never appears in listedNames.
    add (Mix, plain ("Mix", 0.0f, false));
    add (AttackPlace, plain ("Attack Place", 0.5f));
    add (ExcitationType, plain ("Excitation type", 0.5f));
    add (StrummingSpeed, plain ("Strumming speed", 0.5f));
    add (VibratoFrequency, plain ("Vibrato freq.", 0.0f));
    add (VibratoMaxFrequency, plain ("Vibrato max freq", 0.5f));
    add (PitchBend, plain ("Pitch Bend", 0.5f, true, 0.5f));
    add (PalmMuteAmount, plain ("Palm mute amount", 0.5f));
    add (HarmonicsAmount, plain ("Harmonics amount", 0.5f));
    // Step parameters are built as not listed, while each toggle is built as listed.
    add (GuitarType, std::make_unique<StepParam> ("Guitar type", guitarNames, ""));
    // If "Medium 2" is not among roomNames, valueForText gives 0 and the room stays at its first
    // step.
    add (RoomType, std::make_unique<StepParam> ("Room type", roomNames, "Medium 2"));
    // Step 0 is "Nylon" and step 1 is "Steel", the same mapping that setSoundControls uses.
    add (StringType, std::make_unique<StepParam> ("String type", juce::StringArray ("Nylon", "Steel"), ""));
    add (ToggleHarmonics, std::make_unique<ToggleParam> ("Toggle harmonics", false));
    add (TogglePalm, std::make_unique<ToggleParam> ("Toggle palm", false));
    add (ToggleLegato, std::make_unique<ToggleParam> ("Toggle legato", false));
    add (ToggleChords, std::make_unique<ToggleParam> ("Toggle chords", true));
    add (ToggleSustain, std::make_unique<ToggleParam> ("Toggle sustain", false));
}

// The names follow insertion order, while the map iterates in ascending id order.
void ParameterTable::add (int id, std::unique_ptr<Param> param)
{
    allNames.add (param->name);
    if (param->isListed())
        listedNames.add (param->name);
    params[id] = std::move (param);
}

// Searches in ascending id and returns the first exact match. On failure, id is left untouched.
bool ParameterTable::findId (const juce::String& name, int& id) const
{
    for (const auto& [key, p] : params)
        if (p->name == name)
        {
            id = key;
            return true;
        }
    return false;
}

void ParameterTable::writeParameters (juce::XmlElement& parent) const
{
    // The lock keeps each value and its forced flag consistent with each other while they are
    // written.
    const juce::ScopedLock pl (parameterLock);
    for (const auto& [id, p] : params)
    {
        auto* e = parent.createNewChildElement ("Parameter");
        e->setAttribute ("id", id);
        e->setAttribute ("title", p->name);
        e->setAttribute ("value", (double) p->value.load());
        // readParameters reads this back into forced and sets forcePending again.
        e->setAttribute ("auto", p->forced ? 1 : 0);
    }
}

} // namespace tovalin
