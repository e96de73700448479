/*
 * Turns mapped MIDI events into parameter changes, preset requests and strums, one class per
 * action kind. Each perform takes a 0..127 value and whether the event is a key and a press. Most
 * kinds act on controller moves and key presses but ignore key releases. Toggles react only to
 * keys, and strums treat keys differently from controllers. Parameter changes all go through
 * setParameter, which wraps each change in a host gesture.
 */
#include "Actions.h"

#include "Guitarist.h"

#include <cstring>

namespace tovalin
{
using P = ParameterIds;

// The base "None" kind ignores every event.
void Action2::perform (int, bool, bool) noexcept {}

void Action2::setParameter (int id, float value) noexcept { processor.changeParameterInGesture (id, value); }

// ---------------------------------------------------------------------------------

void ActionSetParameter::perform (int value, bool isKey, bool isKeyDown) noexcept
{
    if (isKey && ! isKeyDown)
        return;
    // The 0..127 value maps onto 0..1: for example 127 gives 1.0 and 64 gives about 0.504.
    setParameter (parameterId, (float) value / 127.0f);
}

juce::StringArray ActionSetParameter::getTargetChoices() const { return processor.listedParameterNames(); }

void ActionSetParameter::setTarget (const juce::String& text)
{
    int id = 0;
    // A name the processor does not recognise leaves the current parameterId unchanged.
    if (processor.findParameterId (text, id))
        parameterId = id;
}

juce::String ActionSetParameter::getTarget() const { return processor.parameterName (parameterId); }

juce::String ActionSetParameter::getHelpText() const
{
    // This checks a range of ids, so it covers every parameter whose id lies between
    // ToggleHarmonics and ToggleChords.
    if (parameterId >= P::ToggleHarmonics && parameterId <= P::ToggleChords)
        return "Set the parameter to a value lower than or equal to 0.5 to toggle it off, and to a value higher than "
               "0.5 to toggle it on.\n\nNote: The 'Toggle ..' parameters are intended to be used for creating "
               "automation tracks. \n\nIf you only want to toggle the mode on or off easily, you should not use these "
               "and map the 'Toggle ..' actions to your MIDI keyboard's keys.";
    return "Move the controller to change the value of the parameter.";
}

// ---------------------------------------------------------------------------------

void ActionLoadProgram::perform (int, bool isKey, bool isKeyDown) noexcept
{
    if (isKey && ! isKeyDown)
        return;
    processor.requestPresetLoad (presetName);
}

juce::StringArray ActionLoadProgram::getTargetChoices() const { return processor.presetNames(); }

juce::String ActionLoadProgram::getTarget() const
{
    // The plain name, even while no such preset exists: it may come back (another
    // instance saves it, a file is restored), and the mapping then works again.
    return presetName;
}

void ActionLoadProgram::setTarget (const juce::String& text)
{
    // Older mapping sets stored the mark that the mappings editor shows.
    presetName = text.endsWith (missingMark) ? text.dropLastCharacters ((int) std::strlen (missingMark)) : text;
}

std::unique_ptr<Action2> ActionLoadProgram::clone() const
{
    auto a = std::make_unique<ActionLoadProgram> (processor);
    const juce::StringArray names = getTargetChoices();
    // A fresh copy does not keep this action's preset; it starts at the first listed preset, or at
    // "None" when no presets exist.
    a->presetName = names.isEmpty() ? juce::String ("None") : names[0];
    return a;
}

// ---------------------------------------------------------------------------------

void ActionSetVibrato::perform (int value, bool isKey, bool isKeyDown) noexcept
{
    if (isKey && ! isKeyDown)
        return;
    setParameter (P::VibratoFrequency, (float) value / 127.0f);
}

// Removing a vibrato mapping sets its frequency to zero.
void ActionSetVibrato::resetToNeutral() { setParameter (P::VibratoFrequency, 0.0f); }

void ActionSetPitchBend::perform (int value, bool isKey, bool isKeyDown) noexcept
{
    if (isKey && ! isKeyDown)
        return;
    setParameter (P::PitchBend, (float) value / 127.0f);
}

// Pitch bend rests at the middle of its range, 0.5, rather than at zero.
void ActionSetPitchBend::resetToNeutral() { setParameter (P::PitchBend, 0.5f); }

// ---------------------------------------------------------------------------------

void ActionStrum::perform (int value, bool isKey, bool isKeyDown) noexcept
{
    TranscriptionChordsMode& chords = processor.chordsMode();
    using Hold = TranscriptionChordsMode::StrumHold;
    // A key holds the strum direction while pressed and frees it on release, passing the velocity
    // along. A controller restrums at once with its value.
    if (isKey)
        chords.setStrumHold (up ? Hold::Up : Hold::Down, isKeyDown, value);
    else if (up)
        chords.restrumUp (value);
    else
        chords.restrumDown (value);
}

juce::String ActionStrum::getHelpText() const
{
    if (up)
        return "Press the key to restrum the current chord up.\nHold it to force chords to be strummed up.";
    return "Press the key to restrum the current chord down.";
}

// ---------------------------------------------------------------------------------

void ActionToggle::perform (int, bool isKey, bool isKeyDown) noexcept
{
    if (! isKey)
        return; // toggles answer to keys only
    if (latch)
    {
        // A latch flips only on a press: a current value below 0.5 becomes 1, otherwise it becomes
        // 0. Releases are ignored.
        if (isKeyDown)
            setParameter (parameterId, processor.parameterValue (parameterId) < 0.5f ? 1.0f : 0.0f);
    }
    else
        setParameter (parameterId, isKeyDown ? 1.0f : 0.0f);
}

juce::String ActionToggle::getHelpText() const
{
    if (latch)
        return "Press the key to toggle the mode on or off. You don't have to hold the key.";
    return "Hold the key to toggle the mode on, release the key to toggle it off.";
}

// The mode goes back to the parameter's default value rather than being forced off.
void ActionToggle::resetToNeutral() { setParameter (parameterId, processor.parameterDefault (parameterId)); }

} // namespace tovalin
