/*
 * Registers with the processor class a factory that builds each later editor, with the keyboard
 * flag and audio page captured by value.
 */
#include "EditorFactory.h"

#include "Editor.h"
#include "processor/TovalinPlugin.h"

namespace tovalin
{
void useEditor (bool withKeyboard, MyPreferencesPanel::PageFactory audioPage)
{
    TovalinPlugin::setEditorFactory ([withKeyboard, audioPage] (TovalinPlugin& processor) -> juce::AudioProcessorEditor*
                                     { return new Editor (processor, withKeyboard, audioPage); });
}
} // namespace tovalin
