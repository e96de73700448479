#pragma once

// The standalone program's windows as the X server sees them, and a mouse driven
// through the XTEST extension, as a user's would be. Kept apart from JUCE's headers:
// Xlib's macros clash with them.

#include <string>
#include <vector>

namespace tovalin::test::x
{
struct Window
{
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

/** The mapped top-level windows that process pid shows. */
std::vector<Window> windowsOf (int pid);
/** Moves a window, as a window manager would. */
void moveWindow (unsigned long id, int x, int y);
/** The screen's size. */
void screenSize (int& width, int& height);
/** The screen's pixels in a rectangle, as 0xRRGGBB, row by row (empty when it cannot
    be read). */
std::vector<unsigned int> grab (int x, int y, int width, int height);
/** Moves the pointer to x, y on the screen and presses or releases the left button. */
void pointerButton (int x, int y, bool down);
} // namespace tovalin::test::x
