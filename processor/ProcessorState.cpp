// The state chunk, the presets as the host's programs, and the host family.
#include "TovalinPlugin.h"

#include "HostParameter.h"

#include "../engine/SoundNames.h"
#include "../engine/StringConstants.h"
#include "../engine/StringPrecomputation.h"
#include "../presets/BuiltInPresets.h"
#include "../presets/SafeXml.h"

#include <algorithm>
#include <optional>

namespace tovalin
{
// Loads a preset element in place of the current parameters and velocity points.
void TovalinPlugin::loadPreset (const juce::XmlElement& element)
{
    if (disabled)
        return;
    // While this is set, setParameter skips the body and room updates, the recomputes, the
    // modified mark and the broadcasts; they are done once below.
    restoringState = true;
    readParameters (element);
    velocityMapper.readPoints (element);
    restoringState = false;
    if (constructed)
        updateBodyAndRoom (true);
    sendChangeMessage();
}

// Writes the same parameter and velocity elements as the state chunk, but without mappings,
// settings or library names.
void TovalinPlugin::savePreset (juce::XmlElement& element)
{
    if (disabled)
        return;
    parameters.writeParameters (element);
    velocityMapper.writePoints (element);
}

int TovalinPlugin::getNumPrograms()
{
    // The Cubase family handles programs badly: it is shown a single one.
    if (programsHidden() || presetLibrary == nullptr)
        return 1;
    // An empty library still reports one program.
    return juce::jmax (1, presetLibrary->getNames().size());
}

int TovalinPlugin::getCurrentProgram()
{
    if (programsHidden() || presetLibrary == nullptr)
        return 0;
    return presetLibrary->getCurrentIndex();
}

void TovalinPlugin::setCurrentProgram (int index)
{
    // Selecting the program that is already current is ignored, so it is not loaded again.
    if (programsHidden() || presetLibrary == nullptr || index == presetLibrary->getCurrentIndex())
        return;
    presetLibrary->selectIndex (index);
}

const juce::String TovalinPlugin::getProgramName (int index)
{
    if (programsHidden())
        return "None";
    // juce::StringArray gives an empty string for an index out of range.
    return presetLibrary != nullptr ? presetLibrary->getNames()[index] : juce::String();
}

void TovalinPlugin::changeProgramName (int index, const juce::String& newName)
{
    // A host may name a program that is not there (JUCE's VST 2.4 wrapper passes the
    // current program, -1 once the current preset was removed), and a host rename
    // never replaces another preset.
    if (programsHidden() || presetLibrary == nullptr)
        return;
    const juce::StringArray names = presetLibrary->getNames();
    if (index < 0 || index >= names.size())
        return;
    presetLibrary->rename (names[index], newName, false);
}

void TovalinPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateTag);
    root.setAttribute ("pluginVersion", shortVersion);
    actionMapper.writeMappings (root);
    parameters.writeParameters (root);
    velocityMapper.writePoints (root);
    settings.writeSettings (root);
    auto* preset = root.createNewChildElement ("currentPreset");
    preset->setAttribute ("name", presetLibrary != nullptr ? presetLibrary->getCurrentName() : juce::String());
    preset->setAttribute ("um", presetLibrary != nullptr && presetLibrary->isModified() ? 1 : 0);
    // Runs before the action library's modified flag is read below.
    actionMapper.applyPendingLibraryMark();
    auto* actions = root.createNewChildElement ("currentActionsPreset");
    actions->setAttribute ("name", actionLibrary != nullptr ? actionLibrary->getCurrentName() : juce::String());
    actions->setAttribute ("um", actionLibrary != nullptr && actionLibrary->isModified() ? 1 : 0);
    copyXmlToBinary (root, destData);
}

void TovalinPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    if (disabled || data == nullptr || sizeInBytes <= 0)
        return;
    const std::unique_ptr<juce::XmlElement> xml = xmlFromStateChunk (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;

    restoringState = true;
    // Taken before readSettings, so the effect preferences can be compared after the restore.
    const StringPreferences effectsBefore = stringPreferences();
    settings.readSettings (*xml);
    // The Guitarist keeps its own copies of these settings, so they are refreshed from the
    // restored settings.
    guitarist.chordDetectionDelay = settings.chordsDetectionDelay;
    guitarist.detectInversions = settings.inversions == 1;
    if (auto* preset = xml->getChildByName ("currentPreset"))
        if (preset->hasAttribute ("name") && presetLibrary != nullptr)
        {
            const bool found = presetLibrary->setCurrentName (preset->getStringAttribute ("name"));
            // A saved preset name that is no longer found is marked modified, along with one that
            // was saved as modified.
            presetLibrary->setModified (! found || preset->getIntAttribute ("um", 0) == 1);
        }
    if (auto* actions = xml->getChildByName ("currentActionsPreset"))
        if (actions->hasAttribute ("name") && actionLibrary != nullptr)
        {
            const bool found = actionLibrary->setCurrentName (actions->getStringAttribute ("name"));
            actionLibrary->setModified (! found || actions->getIntAttribute ("um", 0) == 1);
        }
    // The parameters are read after the settings and library names, with the per-parameter side
    // effects held back by restoringState.
    readParameters (*xml);
    velocityMapper.readPoints (*xml);
    actionMapper.readMappings (*xml);
    restoringState = false;
    // The restored sound precision and effect preferences take effect like the
    // settings panel's: the strings rebuilt, the effect fields recomputed.
    buildStrings (true);
    const StringPreferences effects = stringPreferences();
    // The effect fields are recomputed only when the bend or harmonics preference changed.
    if (effects.bend != effectsBefore.bend || effects.harmonics != effectsBefore.harmonics)
        applyEffectSettings();
    // Always runs, because restoringState kept each parameter change from updating the body and
    // room.
    updateBodyAndRoom (true);
    reportLatency();
    sendChangeMessage();
}

// Case-insensitive containment test; the first entry in table order wins. A versioned entry
// therefore sits before its bare prefix, and a name that matches none gives 0.
int TovalinPlugin::hostTypeOf (const juce::String& executableName)
{
    struct Host
    {
        const char* text;
        int code;
    };
    static const Host hosts[] = {
        {"Live 6.", 1},    {"Live 7.", 2},      {"Live 8.", 3},    {"Live ", 4},    {"ProTools", 7}, {"SONAR 8", 8},
        {"SONAR", 9},      {"Tracktion 3", 11}, {"Tracktion", 12}, {"Cubase4", 13}, {"Cubase5", 14}, {"Cubase", 15},
        {"Wavelab 5", 16}, {"Wavelab 6", 17},   {"Wavelab", 18},   {"reaper", 10},  {"Logic", 6}};
    for (const Host& h : hosts)
        if (executableName.containsIgnoreCase (h.text))
            return h.code;
    return 0;
}

// Codes 13 through 15 make the program methods report a single program named "None" and ignore
// selection and renaming.
bool TovalinPlugin::programsHidden() const noexcept { return hostType >= 13 && hostType <= 15; }

} // namespace tovalin
