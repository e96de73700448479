/*
 * Builds the item lists for three preset menus (choose, save, remove) from a GenericPresetLibrary
 * and carries out the item the user picks. Each builder numbers its items so that the matching
 * choose function can map an id back to a name. The name is looked up again in the library's
 * current name list at choice time, not remembered from when the menu was built. Questions and
 * messages go through a shared PresetDialogs object whose answers arrive in callbacks, and changes
 * that need a question happen only inside those callbacks. The callbacks hold the library by
 * reference, so it must outlive any open dialog.
 */
#include "PresetMenus.h"

namespace tovalin
{
namespace presetMenus
{
    namespace
    {
        // A name counts as a user preset only when it is non-empty, not built-in and still in the
        // list. An empty current name (none selected) therefore disables the rename and
        // remove-current items.
        bool isUserName (const GenericPresetLibrary& library, const juce::String& name)
        {
            return name.isNotEmpty() && ! library.isBuiltIn (name) && library.getNames().contains (name);
        }

        /** One item per user preset (id i + 10 for entry i) after a separator. */
        void addUserPresets (const GenericPresetLibrary& library, std::vector<PresetMenuItem>& items)
        {
            // Ids come from the index in the full list, built-ins included, so chooseSave and
            // chooseRemove can recover the name with getNames()[id - 10]. For example, with
            // built-ins A and B and user preset C, C gets id 12. Ids start at 10, clear of the
            // fixed items 1 to 3.
            const juce::StringArray names = library.getNames();
            bool first = true;
            for (int i = 0; i < names.size(); ++i)
                if (! library.isBuiltIn (names[i]))
                {
                    // first is true only for the first user preset, so the separator appears once,
                    // between the fixed items and the list. The fourth field marks the current
                    // preset.
                    items.push_back ({i + 10, names[i], true, names[i] == library.getCurrentName(), 0, first});
                    first = false;
                }
        }

        using Dialogs = std::shared_ptr<PresetDialogs>;

        /** Saves under name, after asking when a user preset of that name exists. */
        void saveAfterAsking (GenericPresetLibrary& library, const Dialogs& dialogs, const juce::String& title,
                              const juce::String& name, std::function<void()> save)
        {
            // Any existing name triggers the question. Callers have already turned away built-in
            // names, so the preset that would be overwritten is a user one.
            if (! library.getNames().contains (name))
            {
                save();
                return;
            }
            // save is moved into the answer callback, which runs it only on a yes; a no leaves the
            // library untouched.
            dialogs->confirm (
                title, "There is already a preset with the name\n\n" + name + ".\n\nDo you want to overwrite it?",
                [save = std::move (save)] (bool yes)
                {
                    if (yes)
                        save();
                });
        }

        void saveAsNew (GenericPresetLibrary& library, const Dialogs& dialogs)
        {
            // The suggested name is the current one with " (new)" appended, e.g. "Warm" gives
            // "Warm (new)"; with no current preset it is just " (new)". dialogs is copied into the
            // callback so the dialog object stays alive until it answers.
            dialogs->askName ("Save as new preset", "Name of the new preset ?", library.getCurrentName() + " (new)",
                              [&library, dialogs] (std::optional<juce::String> n)
                              {
                                  // An empty optional ends quietly, with no message.
                                  if (! n)
                                      return;
                                  if (n->isEmpty())
                                  {
                                      dialogs->tell ("Save preset", "Please enter a name!");
                                      return;
                                  }
                                  if (library.isBuiltIn (*n))
                                  {
                                      dialogs->tell ("Save preset",
                                                     "The preset \n\n" + *n +
                                                         "\n\nis a already the name of a built-in preset. Please "
                                                         "choose another name.");
                                      return;
                                  }
                                  // The name is copied into the save callback because n no longer
                                  // exists when a deferred confirmation answers.
                                  saveAfterAsking (library, dialogs, "Save as new preset", *n,
                                                   [&library, name = *n] { library.save (name, ""); });
                              });
        }

        void renameCurrent (GenericPresetLibrary& library, const Dialogs& dialogs)
        {
            const juce::String current = library.getCurrentName();
            const juce::String title = "Rename current preset";
            // An empty current name means no preset is selected.
            if (current.isEmpty())
            {
                dialogs->tell (title, "There is no preset selected at the moment to rename!");
                return;
            }
            if (library.isBuiltIn (current))
            {
                dialogs->tell (title, "The current preset is a built-in preset. You cannot rename it.");
                return;
            }
            dialogs->askName (
                title, "New name of the preset ?", current,
                [&library, dialogs, current, title] (std::optional<juce::String> n)
                {
                    if (! n)
                        return;
                    // The same name is refused as well as an empty one, so rename never runs with
                    // identical old and new names.
                    if (n->isEmpty() || *n == current)
                    {
                        dialogs->tell (
                            title, "The new name should not be empty and should be different from the previous name!");
                        return;
                    }
                    if (library.isBuiltIn (*n))
                    {
                        dialogs->tell (title, "The preset\n\n" + *n +
                                                  "\n\nis a already the name of a built-in preset. Please choose "
                                                  "another name.");
                        return;
                    }
                    // replaceExisting is true because saveAfterAsking has either found no preset
                    // of that name or had the user agree to overwrite it. rename's false result is
                    // not reported.
                    saveAfterAsking (library, dialogs, title, *n,
                                     [&library, current, name = *n] { library.rename (current, name, true); });
                });
        }
    } // namespace

    std::vector<PresetMenuItem> presetItems (const GenericPresetLibrary& library)
    {
        std::vector<PresetMenuItem> items;
        const juce::StringArray names = library.getNames();
        // Ids run from 1 as index + 1, and choosePreset undoes the offset. The fifth field is 1
        // for built-ins and 2 for user presets.
        for (int i = 0; i < names.size(); ++i)
            items.push_back (
                {i + 1, names[i], true, names[i] == library.getCurrentName(), library.isBuiltIn (names[i]) ? 1 : 2});
        return items;
    }

    bool choosePreset (GenericPresetLibrary& library, int itemId)
    {
        const juce::StringArray names = library.getNames();
        // The list is read again, so an id from a menu built before the library changed picks
        // whatever name now stands at that index. Ids outside 1..size are ignored and reported as
        // false.
        if (itemId < 1 || itemId > names.size())
            return false;
        library.selectByName (names[itemId - 1]);
        return true;
    }

    std::vector<PresetMenuItem> saveItems (const GenericPresetLibrary& library)
    {
        const juce::String current = library.getCurrentName();
        // The fixed ids are listed in the order 3, 1, 2, so the menu order differs from the id
        // order. Rename is enabled only when the current preset is a user preset.
        std::vector<PresetMenuItem> items = {
            {3, "Save as new preset."},
            {1, "Save current preset."},
            {2, "Rename current preset.", isUserName (library, current)},
        };
        addUserPresets (library, items);
        return items;
    }

    void chooseSave (GenericPresetLibrary& library, int itemId, std::shared_ptr<PresetDialogs> dialogs)
    {
        const juce::String current = library.getCurrentName();
        if (itemId == 1)
        {
            // A built-in or absent current preset cannot be overwritten, so "Save current" falls
            // back to saving as a new preset.
            if (current.isEmpty() || library.isBuiltIn (current))
                saveAsNew (library, dialogs);
            else
                dialogs->confirm ("Save current preset",
                                  "Do you want to overwrite\n\n" + current + "\n\nwith your current parameters?",
                                  [&library, current] (bool yes)
                                  {
                                      if (yes)
                                          library.save (current, "");
                                  });
        }
        else if (itemId == 2)
            renameCurrent (library, dialogs);
        else if (itemId == 3)
            saveAsNew (library, dialogs);
        else if (itemId >= 10)
        {
            // StringArray's operator[] yields an empty string for an index out of range, so an id
            // that no longer matches a preset does nothing. Ids 4 to 9 also fall through
            // untouched.
            const juce::String name = library.getNames()[itemId - 10];
            if (name.isNotEmpty())
                dialogs->confirm ("Save", "Do you want to overwrite\n\n" + name + "\n\nwith your current parameters?",
                                  [&library, name] (bool yes)
                                  {
                                      if (yes)
                                          library.save (name, "");
                                  });
        }
    }

    std::vector<PresetMenuItem> removeItems (const GenericPresetLibrary& library)
    {
        const juce::String current = library.getCurrentName();
        // Item 1 is enabled only when the current preset is a user preset. User presets follow
        // with ids index + 10, as in the save menu.
        std::vector<PresetMenuItem> items = {{1, "Remove current preset.", isUserName (library, current)}};
        addUserPresets (library, items);
        return items;
    }

    void chooseRemove (GenericPresetLibrary& library, int itemId, std::shared_ptr<PresetDialogs> dialogs)
    {
        juce::String name;
        // For the current preset, an empty name returns without a message and a built-in one is
        // explained; neither reaches the confirmation.
        if (itemId == 1)
        {
            name = library.getCurrentName();
            if (name.isEmpty())
                return;
            if (library.isBuiltIn (name))
            {
                dialogs->tell ("Remove preset",
                               "The preset '" + name + "' is a built-in preset. You cannot remove it.");
                return;
            }
        }
        else if (itemId >= 10)
            name = library.getNames()[itemId - 10];
        // Any other id, or an index out of range, leaves name empty and nothing happens. Removal
        // itself waits for a yes.
        if (name.isNotEmpty())
            dialogs->confirm ("Remove", "Do you really want to remove the following preset?\n\n" + name,
                              [&library, name] (bool yes)
                              {
                                  if (yes)
                                      library.remove (name);
                              });
    }

} // namespace presetMenus

} // namespace tovalin
