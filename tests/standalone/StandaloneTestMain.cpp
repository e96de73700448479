#include "tests/DisplayTestMain.h"

// The standalone program's tests: its device panel on this process's message thread,
// and the program itself run on the same X display.
int main (int argc, char** argv) { return tovalin::test::runTestsOnDisplay (argc, argv, "The standalone program's"); }
