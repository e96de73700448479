#pragma once

#include "settings/MyPreferencesPanel.h"

namespace tovalin
{
/** Makes every processor of this program open the editor: with the on-screen keyboard
    (the standalone program, 721 x 362) or without (a plug-in, 721 x 292). A program
    that opens audio devices itself passes the page of the settings' "Audio" tab; the
    editor then offers that tab, and the unsupported-rate panel leads to it. Call once,
    before creating processors, on the message thread. */
void useEditor (bool withKeyboard, MyPreferencesPanel::PageFactory audioPage = {});
} // namespace tovalin
