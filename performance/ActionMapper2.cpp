/*
 * Routes incoming MIDI to lists of actions indexed by a controller id, and runs a learn mode that
 * binds the next control received to a pending action. dispatch turns a controller, key or
 * pitch-wheel message into an id: the controller number, the note plus 128, or PitchWheelId. It
 * then either captures that id for learn or performs every action mapped to it. Edits change the
 * table that mappings() returns, taking editLock, then the processor's dispatch lock, then
 * learnLock, always in that order. readMappings builds a separate table and publishes it through
 * liveTable. A capture on the audio thread only raises libraryMarkPending; the next edit entry
 * point turns that into the library mark.
 */
#include "ActionMapper2.h"

#include "ChordNames.h"
#include "Fingering.h"

#include "presets/GenericPresetLibrary.h"
#include "presets/SafeXml.h"

#include <utility>

namespace tovalin
{
using P = ParameterIds;

namespace
{
    // Octave is note / 12 − 1, so note 48 gets octave 3. This matches the "C3" row that defaultSet
    // gives id 176, which is 48 + 128.
    juce::String keyName (int note) { return juce::String (noteName (note)) + juce::String (note / 12 - 1); }

    // Menu item id for learn, above the 1 to 256 range the controller and key items use.
    constexpr int LearnItem = 641;
} // namespace

ActionMapper2::ActionMapper2 (PerformanceHost& p) : processor (p)
{
    // controllerNames is indexed by id. Entries 0–127 are controller names, falling back to
    // "Controller n" when JUCE has none. Entries 128–255 are key names, 256 is "Pitch Bend" and
    // 257 is "None".
    for (int id = 0; id < 128; ++id)
    {
        const char* name = juce::MidiMessage::getControllerName (id);
        controllerNames.add (name != nullptr ? juce::String (name) : "Controller " + juce::String (id));
    }
    for (int note = 0; note < 128; ++note)
        controllerNames.add (keyName (note));
    controllerNames.add ("Pitch Bend");
    controllerNames.add ("None");

    // One prototype per action type. createAction and getChoicesForType take the first prototype
    // whose name matches, so names must differ.
    prototypes.push_back (std::make_unique<Action2> (p));
    prototypes.push_back (std::make_unique<ActionSetParameter> (p));
    auto load = std::make_unique<ActionLoadProgram> (p);
    load->presetName = "Empty";
    prototypes.push_back (std::move (load));
    prototypes.push_back (std::make_unique<ActionSetVibrato> (p));
    prototypes.push_back (std::make_unique<ActionStrum> (p, true));
    prototypes.push_back (std::make_unique<ActionStrum> (p, false));
    prototypes.push_back (std::make_unique<ActionToggle> (p, "harmonics", P::ToggleHarmonics, false));
    prototypes.push_back (std::make_unique<ActionToggle> (p, "palm", P::TogglePalm, false));
    prototypes.push_back (std::make_unique<ActionToggle> (p, "legato", P::ToggleLegato, false));
    prototypes.push_back (std::make_unique<ActionToggle> (p, "chords detection", P::ToggleChords, true));
    prototypes.push_back (std::make_unique<ActionToggle> (p, "sustain", P::ToggleSustain, false));
    prototypes.push_back (std::make_unique<ActionSetPitchBend> (p));
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        actionTypeNames.add (prototypes[i]->getName());
        prototypeIsKey[i] = prototypes[i]->isKeyAction();
    }
    // A learn capture appends on the audio thread, only into an empty list: room for
    // a few in every list means it never allocates.
    for (auto& list : mappings())
        list.reserve (4);
}

ActionMapper2::~ActionMapper2() = default;

// ---------------------------------------------------------------------------------
// The audio path

bool ActionMapper2::dispatch (const juce::MidiMessage& m) noexcept
{
    // Controllers map to ids 0–127, keys to 128–255, and the wheel to PitchWheelId. The wheel's
    // 0–16383 is scaled to 0–127 and truncated: the centre, 8192, gives 63.
    int id = 0, value = 0;
    const bool isKey = m.isNoteOnOrOff();
    if (m.isController())
    {
        id = m.getControllerNumber();
        value = m.getControllerValue();
    }
    else if (isKey)
    {
        id = m.getNoteNumber() + 128;
        value = m.getVelocity();
    }
    else if (m.isPitchWheel())
    {
        id = PitchWheelId;
        value = (int) juce::jlimit (0.0, 127.0, m.getPitchWheelValue() * 127.0 / 16383.0);
    }
    else
    {
        // Aftertouch and channel pressure are never mapped. They only drive the bend, and the
        // message is not reported as handled.
        if (m.isAftertouch())
            bendOnAftertouch (m.getAfterTouchValue());
        else if (m.isChannelPressure())
            bendOnAftertouch (m.getChannelPressureValue());
        return false;
    }

    const bool isRelease = isKey && ! m.isNoteOn();
    // The release of a press that learn captured: the Guitarist never saw that press, so
    // it must not see this release either; an action learnt from it may.
    const bool learntRelease = isRelease && std::exchange (learntPresses[(size_t) (id - 128)], false);
    // Read once, so the whole decision uses one state even if an edit thread changes it meanwhile.
    const LearnState s = state.load();
    // A release is never learnt: its press may have reached the Guitarist before the
    // learn began, and the string it holds must still be released.
    if (! isRelease && (s == LearnState::Listening || s == LearnState::NeedKey || s == LearnState::NeedController))
    {
        if (isKey)
            learntPresses[(size_t) (id - 128)] = true;
        // The NeedKey and NeedController states still land here, so a capture of the wrong kind
        // keeps the learner listening.
        capture (id);
        return true;
    }
    // Every action on the id runs in list order. Each gets the value, whether the source is a key,
    // and whether the key went down.
    const auto& list = mappings()[(size_t) id];
    for (const auto& action : list)
        action->perform (value, isKey, m.isNoteOn());
    // True when an action handled the message, or when it is a release whose press learn consumed.
    return learntRelease || ! list.empty();
}

// With any string holding a note, pressure 0–127 maps to bend 0.5–1.0: 127 gives (1 + 1) × 0.5 =
// 1.0. With no note held, the bend returns to centre, 0.5.
void ActionMapper2::bendOnAftertouch (int pressure) noexcept
{
    if (! processor.bendsOnAftertouch())
        return;
    bool holding = false;
    for (int s = 0; s < StringCount; ++s)
        holding = holding || processor.currentFingering().note[s] != -1;
    processor.setParameterNotifyingHost (P::PitchBend, holding ? ((float) pressure / 127.0f + 1.0f) * 0.5f : 0.5f);
}

void ActionMapper2::capture (int id) noexcept
{
    // Keys are ids 128–255; anything else counts as a controller here.
    const bool key = id >= 128 && id <= 255;
    learnedId = id;
    // A mismatch of kind leaves pendingAction in place for the next capture. An id that already
    // has actions also keeps it, as Conflict, for resolveAdd or resolveReplace.
    if (wantsKey && ! key)
        state = LearnState::NeedKey;
    else if (! wantsKey && key)
        state = LearnState::NeedController;
    else if (! mappings()[(size_t) id].empty())
        state = LearnState::Conflict;
    else
    {
        if (pendingAction != nullptr)
            mappings()[(size_t) id].push_back (std::move (pendingAction)); // within reserved room
        state = LearnState::Mapped;
        // Only a flag: the library itself is marked later, by applyPendingLibraryMark on an edit
        // thread.
        libraryMarkPending = true;
    }
    changed = true;
}

void ActionMapper2::applyPendingLibraryMark()
{
    // exchange makes each pending mark apply once, even if several edit calls race for it.
    if (libraryMarkPending.exchange (false))
        markLibrary();
}

void ActionMapper2::markLibrary()
{
    // The library's own flag; its change broadcast is asynchronous.
    if (library != nullptr)
        library->setModified (true);
}

// ---------------------------------------------------------------------------------
// Reading and writing

void ActionMapper2::readMappings (const juce::XmlElement& element)
{
    // Built aside, then published: the audio thread picks the new table up at its next
    // dispatch and never waits (the callback lock, held only for a moment, would make
    // it wait; on a virtual machine, waking a waiting thread can take milliseconds).
    Table fresh;
    for (auto& list : fresh)
        list.reserve (4); // a learn capture on the audio thread appends without allocating
    bool readAny = false;
    for (auto* e : element.getChildIterator())
    {
        if (! e->hasTagName ("ActionMapping") || ! e->hasAttribute ("controllerId") || ! e->hasAttribute ("type"))
            continue;
        // A text that is not a number falls back to −1 and is skipped by the range check below.
        const int id = intFromText (e->getStringAttribute ("controllerId"), -1, ControllerIdCount).value_or (-1);
        if (id < 0 || id >= ControllerIdCount)
            continue; // no number, or no controller
        auto action = createAction (e->getStringAttribute ("type"));
        if (action == nullptr)
            continue;
        action->setTarget (e->getStringAttribute ("what"));
        // Goes through appendTo so each list keeps spare room after reading.
        appendTo (fresh[(size_t) id], std::move (action));
        readAny = true;
    }
    // Declared before the locked scope, so the old actions are destroyed after the lock is
    // released.
    Table retired; // the old actions die last, off the audio thread
    bool wasEmpty = true;
    {
        const juce::ScopedLock el (editLock);
        Table* old = liveTable.load();
        // The two tables alternate: the one not live receives the fresh contents.
        Table* next = old == &tables[0] ? &tables[1] : &tables[0];
        for (const auto& list : *old)
            wasEmpty = wasEmpty && list.empty();
        // fresh takes whatever the target table held, and it is destroyed at the end of this
        // function.
        next->swap (fresh);
        liveTable.store (next);
        // A dispatch under way may still be reading the old table.
        processor.waitForRunningBlock();
        retired.swap (*old);
    }
    // Reading an empty set over an already empty table leaves changed alone.
    if (! wasEmpty || readAny)
        changed = true;
}

void ActionMapper2::writeMappings (juce::XmlElement& element) const
{
    const juce::ScopedLock el (editLock); // hosts may save and restore on different threads
    // Written in id order. controllerName is for reading by people only; readMappings ignores it.
    for (int id = 0; id < ControllerIdCount; ++id)
        for (const auto& action : mappings()[(size_t) id])
        {
            auto* e = element.createNewChildElement ("ActionMapping");
            e->setAttribute ("controllerId", id);
            e->setAttribute ("controllerName", controllerNames[id]);
            e->setAttribute ("type", action->getName());
            e->setAttribute ("what", action->getTarget());
        }
}

// The type strings must equal the prototypes' getName exactly, or readMappings drops those rows.
// Ids 175–179 are notes 47–51.
std::unique_ptr<juce::XmlElement> ActionMapper2::defaultSet()
{
    auto set = std::make_unique<juce::XmlElement> ("Action");
    set->setAttribute ("name", "Default");
    set->setAttribute ("desc", "");
    const struct
    {
        int id;
        const char* name;
        const char* type;
    } rows[] = {{1, "Modulation Wheel (coarse)", "Vibrato"},
                {175, "B2", "Toggle legato"},
                {176, "C3", "Toggle palm"},
                {177, "C#3", "Toggle harmonics"},
                {178, "D3", "Toggle sustain"},
                {179, "D#3", "Toggle chords detection"},
                {256, "Pitch Bend", "Pitch bend"}};
    for (const auto& r : rows)
    {
        auto* e = set->createNewChildElement ("ActionMapping");
        e->setAttribute ("controllerId", r.id);
        e->setAttribute ("controllerName", r.name);
        e->setAttribute ("type", r.type);
        e->setAttribute ("what", "");
    }
    return set;
}

std::unique_ptr<Action2> ActionMapper2::createAction (const juce::String& typeName) const
{
    for (const auto& p : prototypes)
        if (p->getName() == typeName) // exactly: "Toggle Legato" is not "Toggle legato"
            return p->clone();
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Edits

void ActionMapper2::append (int id, std::unique_ptr<Action2> action)
{
    appendTo (mappings()[(size_t) id], std::move (action));
}

// After the push, capacity is kept at least one above size, growing by 4 here on the editing
// thread. The next append to this list then needs no reallocation.
void ActionMapper2::appendTo (std::vector<std::unique_ptr<Action2>>& list, std::unique_ptr<Action2> action)
{
    list.push_back (std::move (action));
    if (list.capacity() < list.size() + 1)
        list.reserve (list.size() + 4);
}

// On success, id and index locate the first action with this type and target. Otherwise index is
// left at the list's size, or untouched when the name is unknown.
bool ActionMapper2::findAction (const juce::String& name, const juce::String& type, const juce::String& what, int& id,
                                size_t& index) const
{
    id = idOfName (name);
    if (id < 0)
        return false;
    const auto& list = mappings()[(size_t) id];
    for (index = 0; index < list.size(); ++index)
        if (list[index]->getName() == type && list[index]->getTarget() == what)
            return true;
    return false;
}

void ActionMapper2::addMapping (int id, std::unique_ptr<Action2> action, bool force)
{
    applyPendingLibraryMark();
    // An out-of-range id or a null action is ignored, though a pending library mark has already
    // been applied.
    if (id < 0 || id >= ControllerIdCount || action == nullptr)
        return;
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    const juce::ScopedLock ll (learnLock);
    learnedId = id;
    // An occupied id without force keeps the action as pending and reports Conflict, so resolveAdd
    // or resolveReplace can finish it.
    if (mappings()[(size_t) id].empty() || force)
    {
        append (id, std::move (action));
        // Drops any action left from a learn in progress.
        pendingAction.reset();
        state = LearnState::Mapped;
        markLibrary();
    }
    else
    {
        pendingAction = std::move (action);
        state = LearnState::Conflict;
    }
    changed = true;
}

void ActionMapper2::addUnassignedMapping()
{
    // force appends even when the no-source id already has actions, so every call adds one more.
    addMapping (NoSourceId, std::make_unique<ActionSetParameter> (processor), true);
}

bool ActionMapper2::moveMapping (const juce::String& fromName, const juce::String& type, const juce::String& what,
                                 const juce::String& toName, bool quiet)
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    int from = 0;
    size_t index = 0;
    const int to = idOfName (toName);
    // Both names are resolved before anything moves; if either fails, no list changes.
    if (to < 0 || ! findAction (fromName, type, what, from, index))
        return false;
    auto& list = mappings()[(size_t) from];
    std::unique_ptr<Action2> action = std::move (list[index]);
    list.erase (list.begin() + (long) index);
    append (to, std::move (action));
    // quiet moves the action without marking the library or raising changed.
    if (! quiet)
    {
        markLibrary();
        changed = true;
    }
    return true;
}

bool ActionMapper2::replaceMapping (const juce::String& name, const juce::String& type, const juce::String& what,
                                    std::unique_ptr<Action2> newAction)
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    int id = 0;
    size_t index = 0;
    if (newAction == nullptr || ! findAction (name, type, what, id, index))
        return false;
    auto& list = mappings()[(size_t) id];
    list.erase (list.begin() + (long) index);
    // The replacement goes to the end of the list, not to the old position. This changes the order
    // in which dispatch performs the id's actions.
    append (id, std::move (newAction));
    markLibrary();
    changed = true;
    return true;
}

bool ActionMapper2::removeMapping (const juce::String& name, const juce::String& type, const juce::String& what)
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    int id = 0;
    size_t index = 0;
    if (! findAction (name, type, what, id, index))
        return false;
    auto& list = mappings()[(size_t) id];
    // The action is returned to neutral before it is destroyed.
    list[index]->resetToNeutral();
    list.erase (list.begin() + (long) index);
    markLibrary();
    changed = true;
    return true;
}

bool ActionMapper2::setMappingTarget (const juce::String& name, const juce::String& type, const juce::String& what,
                                      const juce::String& newWhat)
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    int id = 0;
    size_t index = 0;
    if (! findAction (name, type, what, id, index))
        return false;
    mappings()[(size_t) id][index]->setTarget (newWhat);
    markLibrary();
    changed = true;
    return true;
}

juce::String ActionMapper2::getMappingHelp (const juce::String& name, const juce::String& type,
                                            const juce::String& what) const
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    int id = 0;
    size_t index = 0;
    return findAction (name, type, what, id, index) ? mappings()[(size_t) id][index]->getHelpText() : juce::String();
}

juce::StringArray ActionMapper2::getChoicesForType (const juce::String& typeName) const
{
    for (const auto& p : prototypes)
        if (p->getName() == typeName)
            return p->getTargetChoices();
    return {};
}

void ActionMapper2::clearMappings()
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    // clear keeps each vector's capacity, so the room reserved for learn captures survives.
    for (auto& list : mappings())
        list.clear();
    markLibrary();
    changed = true;
}

// ---------------------------------------------------------------------------------
// The learner

void ActionMapper2::startLearn (std::unique_ptr<Action2> action, bool key)
{
    applyPendingLibraryMark();
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    const juce::ScopedLock ll (learnLock);
    pendingAction = std::move (action);
    helpText = pendingAction != nullptr ? pendingAction->getHelpText() : juce::String();
    // key chooses which kind of source the capture accepts; the other kind moves the state to
    // NeedController or NeedKey.
    wantsKey = key;
    state = LearnState::Listening;
}

void ActionMapper2::mapDirect (int id, std::unique_ptr<Action2> action)
{
    {
        const juce::ScopedLock el (editLock);
        const juce::ScopedLock sl (processor.dispatchLock());
        const juce::ScopedLock ll (learnLock);
        wantsKey = id >= 128 && id <= 255;
        state = LearnState::Mapped;
        helpText = action != nullptr ? action->getHelpText() : juce::String();
    }
    // Called after the first locks are released. addMapping then either appends or, on an occupied
    // id, turns the state into Conflict.
    addMapping (id, std::move (action), false);
}

juce::String ActionMapper2::learnedControllerName() const
{
    const int id = learnedId.load();
    // A negative learnedId means nothing has been learnt; names are otherwise indexed as
    // controllerNames is built.
    return id < 0 ? juce::String ("None") : controllerNames[id];
}

juce::StringArray ActionMapper2::existingMappings() const
{
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    juce::StringArray out;
    const int id = learnedId.load();
    if (id < 0)
        return out;
    for (const auto& a : mappings()[(size_t) id])
        out.add (a->getTarget().isEmpty() ? a->getName() : a->getName() + " (" + a->getTarget() + ")");
    return out;
}

void ActionMapper2::resolveAdd()
{
    applyPendingLibraryMark();
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    const juce::ScopedLock ll (learnLock);
    // Only a conflict with an action still pending can be resolved; any other state is left as it
    // is.
    if (state != LearnState::Conflict || pendingAction == nullptr)
        return;
    append (learnedId, std::move (pendingAction));
    state = LearnState::Idle;
}

void ActionMapper2::resolveReplace()
{
    applyPendingLibraryMark();
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    const juce::ScopedLock ll (learnLock);
    if (state != LearnState::Conflict || pendingAction == nullptr)
        return;
    // Replacing clears every action on the id first; clear keeps the list's capacity.
    mappings()[(size_t) learnedId.load()].clear();
    append (learnedId, std::move (pendingAction));
    state = LearnState::Idle;
}

void ActionMapper2::cancelLearn()
{
    applyPendingLibraryMark();
    const juce::ScopedLock el (editLock);
    const juce::ScopedLock sl (processor.dispatchLock());
    const juce::ScopedLock ll (learnLock);
    pendingAction.reset();
    state = LearnState::Idle;
}

juce::String ActionMapper2::learnHelpText() const
{
    const juce::ScopedLock ll (learnLock);
    return helpText;
}

bool ActionMapper2::learnWantsKey() const
{
    const juce::ScopedLock ll (learnLock);
    return wantsKey;
}

ActionMapper2::MenuDescription ActionMapper2::controllerMenu() const
{
    MenuDescription m;
    m.submenuTitle = "Map to controller";
    // Item ids are the controller id plus one, so controller 0 is item 1; subtract one to get the
    // id back.
    for (int id = 0; id < 128; ++id)
        m.submenuItems.push_back ({id + 1, controllerNames[id]});
    // Pitch bend appears only here, as a direct item; the key menu offers keys and learn.
    m.items.push_back ({PitchWheelId + 1, "Map to pitch bend"});
    m.items.push_back ({LearnItem, "Map using MIDI learn"});
    return m;
}

ActionMapper2::MenuDescription ActionMapper2::keyMenu() const
{
    MenuDescription m;
    m.submenuTitle = "Map to key";
    for (int id = 128; id < 256; ++id)
        m.submenuItems.push_back ({id + 1, controllerNames[id]});
    m.items.push_back ({LearnItem, "Map using MIDI learn"});
    return m;
}

} // namespace tovalin
