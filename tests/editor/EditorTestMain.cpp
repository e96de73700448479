#include "tests/DisplayTestMain.h"

// The editor's tests run on a message thread of their own: this one, for the whole
// process. Menus and alert windows are real windows: they need an X display.
int main (int argc, char** argv) { return tovalin::test::runTestsOnDisplay (argc, argv, "The editor's"); }
