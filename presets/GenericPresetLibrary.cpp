/*
 * Keeps the list of presets for one XML tag: built-ins parsed from bytes, followed by the user's
 * presets read from a file in the preferences. A selected preset is applied through the
 * PresetLoader. entries and names run in parallel, index for index, and currentIndex is looked up
 * again from currentName after any change that can shift indices. save, rename and remove first
 * read the user file again, so other instances' saves are kept, then write every non-built-in
 * entry back. Public methods hold the lock, and most send their change message after releasing it.
 */
#include "GenericPresetLibrary.h"
#include "SafeXml.h"

#include "Settings.h"

#include <juce_core/juce_core.h>

namespace tovalin
{
namespace
{
    // A deep copy: save clears and refills entry elements in place, so the built-ins keep
    // untouched originals for every reset.
    GenericPresetLibrary::PresetEntry copyOf (const GenericPresetLibrary::PresetEntry& e)
    {
        return {e.name, e.desc, std::make_unique<juce::XmlElement> (*e.element), e.builtIn};
    }
} // namespace

GenericPresetLibrary::GenericPresetLibrary (const juce::String& tag, const juce::String& file, PresetLoader& l)
    : tagName (tag), rootTagName (tag + "Set"), fileName (file), loader (l)
{
}

// Children of another tag, or without a name or desc, are skipped. Each kept child is copied
// whole, attributes included, and appended, so names stays index-parallel to its list.
void GenericPresetLibrary::parse (const juce::XmlElement& root, bool builtIn)
{
    for (auto* e : root.getChildIterator())
    {
        if (! e->hasTagName (tagName) || ! e->hasAttribute ("name") || ! e->hasAttribute ("desc"))
            continue;
        PresetEntry entry{e->getStringAttribute ("name"), e->getStringAttribute ("desc"),
                          std::make_unique<juce::XmlElement> (*e), builtIn};
        if (builtIn)
        {
            builtInNames.add (entry.name);
            builtInEntries.push_back (std::move (entry));
        }
        else
        {
            names.add (entry.name);
            entries.push_back (std::move (entry));
        }
    }
}

// Built-ins come first, so user entries parsed later follow them. currentIndex is not touched
// here; the callers recompute it.
void GenericPresetLibrary::resetToBuiltIns()
{
    entries.clear();
    for (const auto& e : builtInEntries)
        entries.push_back (copyOf (e));
    names = builtInNames;
}

void GenericPresetLibrary::loadBuiltIns (const char* data, size_t length)
{
    const juce::ScopedLock sl (lock);
    const auto root = parseXmlBytes (data, length);
    if (root != nullptr)
        parse (*root, true);
    // If the bytes do not parse, there are no built-ins and nothing is selected; otherwise the
    // first built-in is loaded through the loader.
    resetToBuiltIns();
    if (! builtInNames.isEmpty())
        selectByName (builtInNames[0]);
}

juce::File GenericPresetLibrary::userFile() const
{
    bool exists = false;
    return Settings::preferenceFile (fileName, exists);
}

void GenericPresetLibrary::reload()
{
    {
        const juce::ScopedLock sl (lock);
        resetToBuiltIns();
        const juce::File file = userFile();
        // Without a readable file, the list is still reset to the built-ins, but currentIndex is
        // left as it was.
        if (file.existsAsFile())
            if (const auto root = parseXmlFile (file))
            {
                parse (*root, false);
                currentIndex = indexOf (currentName);
            }
    }
    sendChangeMessage();
}

void GenericPresetLibrary::selectIndex (int i)
{
    {
        const juce::ScopedLock sl (lock);
        if (i < 0 || i >= (int) entries.size())
            return;
        currentIndex = i;
        currentName = names[i];
        loader.loadPreset (*entries[(size_t) i].element);
        // Loading a preset makes the current settings match it, so they no longer count as
        // modified.
        modified = false;
    }
    sendChangeMessage();
}

void GenericPresetLibrary::selectByName (const juce::String& name)
{
    // juce::CriticalSection is re-entrant, so selectIndex can take the lock again while it is held
    // here. An unknown name does nothing.
    const juce::ScopedLock sl (lock);
    const int i = indexOf (name);
    if (i >= 0)
        selectIndex (i);
}

// Only records the selection: nothing is loaded and the modified flag stays.
bool GenericPresetLibrary::setCurrentName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    const int i = indexOf (name);
    if (i < 0)
        return false;
    currentIndex = i;
    currentName = name;
    return true;
}

void GenericPresetLibrary::readUserFileAgain()
{
    // Another instance (another plug-in, the standalone program) may have saved since
    // this one read the file: what it wrote is the base of this write. A file that is
    // gone or unreadable leaves the list as it is (writing keeps an unreadable one).
    const juce::File file = userFile();
    if (! file.existsAsFile())
        return;
    const auto root = parseXmlFile (file);
    if (root == nullptr)
        return;
    // The reset comes first so user entries are not appended a second time.
    resetToBuiltIns();
    parse (*root, false);
    currentIndex = indexOf (currentName);
}

// Runs with the lock held. Each entry's name and desc attributes are set from its fields, so a
// rename reaches the file. modified is cleared unless keepModified is set.
void GenericPresetLibrary::writeUserFile (bool silent, bool keepModified)
{
    juce::XmlElement root (rootTagName);
    for (const auto& e : entries)
        if (! e.builtIn)
        {
            auto* copy = new juce::XmlElement (*e.element);
            copy->setAttribute ("name", e.name);
            copy->setAttribute ("desc", e.desc);
            root.addChildElement (copy);
        }
    writeUserFileSafely (userFile(), root.toString(), ".unreadable");
    modified = keepModified && modified.load();
    if (! silent)
        sendChangeMessage();
}

void GenericPresetLibrary::save (juce::String name, const juce::String& desc)
{
    {
        const juce::ScopedLock sl (lock);
        // A built-in name such as "Warm" is saved as "Warm (user)", so a built-in is never
        // overwritten.
        if (builtInNames.contains (name))
            name << " (user)";
        readUserFileAgain();
        const int i = indexOf (name);
        if (i >= 0)
        {
            // An existing entry is refilled in place and keeps its old desc; the desc argument is
            // used only for a new entry.
            entries[(size_t) i].element->deleteAllChildElements();
            loader.savePreset (*entries[(size_t) i].element);
        }
        else
        {
            auto element = std::make_unique<juce::XmlElement> (tagName);
            loader.savePreset (*element);
            entries.push_back ({name, desc, std::move (element), false});
            names.add (name);
        }
        writeUserFile (false, false);
        currentName = name;
        currentIndex = indexOf (name);
    }
    sendChangeMessage();
}

bool GenericPresetLibrary::rename (const juce::String& oldName, juce::String newName, bool replaceExisting)
{
    const juce::ScopedLock sl (lock);
    if (oldName.isEmpty() || newName.isEmpty() || builtInNames.contains (oldName))
        return false;
    if (builtInNames.contains (newName))
        newName << " (user)";
    if (newName == oldName)
        return false;
    readUserFileAgain();
    // Nothing is touched unless the preset to rename is there.
    if (indexOf (oldName) < 0)
        return false;
    const int existing = indexOf (newName);
    if (existing >= 0)
    {
        if (! replaceExisting || entries[(size_t) existing].builtIn)
            return false;
        entries.erase (entries.begin() + existing);
        names.remove (existing);
    }
    // Looked up again because erasing the existing entry may have shifted oldName's index.
    const int i = indexOf (oldName);
    entries[(size_t) i].name = newName;
    names.set (i, newName);
    if (currentName == oldName)
        currentName = newName;
    currentIndex = indexOf (currentName);
    // Renaming leaves the settings as they were, so modified is kept; writeUserFile also sends the
    // change message.
    writeUserFile (false, true);
    return true;
}

void GenericPresetLibrary::remove (const juce::String& name)
{
    {
        const juce::ScopedLock sl (lock);
        if (builtInNames.contains (name))
            return;
        readUserFileAgain();
        const int i = indexOf (name);
        if (i < 0)
            return;
        entries.erase (entries.begin() + i);
        names.remove (i);
        // Silent here, so the one change message goes out at the end, after the selection has been
        // updated.
        writeUserFile (true, false);
        if (currentName == name)
        {
            currentName = {};
            currentIndex = -1;
            modified = false;
        }
        else
            currentIndex = indexOf (currentName);
    }
    sendChangeMessage();
}

bool GenericPresetLibrary::isBuiltIn (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    // The first entry with that name decides; an unknown name gives false.
    for (const auto& e : entries)
        if (e.name == name)
            return e.builtIn;
    return false;
}

juce::StringArray GenericPresetLibrary::getNames() const
{
    const juce::ScopedLock sl (lock);
    return names;
}

juce::String GenericPresetLibrary::getCurrentName() const
{
    const juce::ScopedLock sl (lock);
    return currentName;
}

int GenericPresetLibrary::getCurrentIndex() const
{
    const juce::ScopedLock sl (lock);
    return currentIndex;
}

bool GenericPresetLibrary::isModified() const { return modified; }

void GenericPresetLibrary::setModified (bool m)
{
    modified = m;
    sendChangeMessage(); // posts JUCE's update allocated in advance: no lock, no allocation
}

} // namespace tovalin
