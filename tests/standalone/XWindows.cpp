/*
 * Each function opens its own connection to the default X display, does one query or action, and
 * closes the connection again through the unique_ptr deleter, so no connection or state is carried
 * between calls. windowsOf keeps only the root's direct children whose _NET_WM_PID matches the
 * given pid and that are viewable, reading each one's title and its position in root coordinates.
 * grab packs root-window pixels as 0xRRGGBB, and pointerButton drives the pointer through XTEST.
 * When the display cannot be opened, every function does nothing or returns zeros or an empty
 * vector.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace tovalin::test::x
{
namespace
{
    struct CloseDisplay
    {
        void operator() (Display* d) const { XCloseDisplay (d); }
    };
    using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

    DisplayPtr openDisplay() { return DisplayPtr (XOpenDisplay (nullptr)); }

    long pidOf (Display* display, ::Window window)
    {
        // With only_if_exists set to True, the atom is not created. If no client has interned it,
        // no window can carry the property, so -1 is returned.
        const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);
        if (pidAtom == None)
            return -1;
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        long pid = -1;
        // Asks for one item, and the length is counted in 32-bit units. Xlib hands format-32 data
        // back as an array of long, which is why it is read through unsigned long.
        if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                                &data) == Success &&
            data != nullptr)
        {
            if (count == 1 && format == 32)
                pid = (long) *reinterpret_cast<unsigned long*> (data);
            XFree (data);
        }
        return pid;
    }

    /** WM_NAME in whatever text type it was written (JUCE writes UTF8_STRING, which
        XFetchName does not read). */
    std::string titleOf (Display* display, ::Window window)
    {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        std::string title;
        // 256 units of 32 bits cap the title at 1024 bytes. AnyPropertyType accepts both STRING
        // and UTF8_STRING.
        if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count,
                                &remaining, &data) == Success &&
            data != nullptr)
        {
            // Only 8-bit text is kept; any other format leaves the title empty.
            if (format == 8)
                title.assign (reinterpret_cast<const char*> (data), count);
            XFree (data);
        }
        return title;
    }
} // namespace

std::vector<Window> windowsOf (int pid)
{
    std::vector<Window> found;
    auto display = openDisplay();
    if (display == nullptr)
        return found;
    ::Window root = DefaultRootWindow (display.get()), parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display.get(), root, &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (pidOf (display.get(), children[i]) != pid ||
            XGetWindowAttributes (display.get(), children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        Window w;
        w.id = children[i];
        w.title = titleOf (display.get(), children[i]);
        ::Window child;
        // The window attributes give x and y relative to the parent, so the origin is translated
        // into root coordinates instead.
        XTranslateCoordinates (display.get(), children[i], root, 0, 0, &w.x, &w.y, &child);
        w.width = attributes.width;
        w.height = attributes.height;
        found.push_back (w);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

void moveWindow (unsigned long id, int x, int y)
{
    if (auto display = openDisplay())
    {
        XMoveWindow (display.get(), id, x, y);
        // XSync waits until the server has processed the move, before the connection closes.
        XSync (display.get(), False);
    }
}

void screenSize (int& width, int& height)
{
    width = height = 0;
    if (auto display = openDisplay())
    {
        width = DisplayWidth (display.get(), DefaultScreen (display.get()));
        height = DisplayHeight (display.get(), DefaultScreen (display.get()));
    }
}

std::vector<unsigned int> grab (int x, int y, int width, int height)
{
    std::vector<unsigned int> pixels;
    auto display = openDisplay();
    if (display == nullptr)
        return pixels;
    XImage* image = XGetImage (display.get(), DefaultRootWindow (display.get()), x, y, (unsigned) width,
                               (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto p = XGetPixel (image, column, row);
            // The shifts expect masks of 0xff0000, 0x00ff00 and 0x0000ff, as in 24-bit TrueColor.
            // For example, p = 0x336699 gives 0x336699.
            pixels.push_back ((unsigned int) (((p & image->red_mask) >> 16 & 0xff) << 16 |
                                              ((p & image->green_mask) >> 8 & 0xff) << 8 |
                                              (p & image->blue_mask & 0xff)));
        }
    XDestroyImage (image);
    return pixels;
}

void pointerButton (int x, int y, bool down)
{
    if (auto display = openDisplay())
    {
        // Screen -1 means the pointer's current screen. The sync makes the server apply the motion
        // before the button event, so the click lands at x, y.
        XTestFakeMotionEvent (display.get(), -1, x, y, 0);
        XSync (display.get(), False);
        // Button 1 is the left button.
        XTestFakeButtonEvent (display.get(), 1, down ? True : False, 0);
        XSync (display.get(), False);
    }
}
} // namespace tovalin::test::x
