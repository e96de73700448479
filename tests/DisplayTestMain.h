#pragma once

// The main of a test program whose components need real windows (menus, alert windows,
// the standalone program's): one message thread for the whole process, this one, and
// an X display (ctest runs such programs under xvfb-run).

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace tovalin::test
{
void forgiveXErrors();

/** Runs the tests; without a display, says so (naming whose tests they are) and fails. */
inline int runTestsOnDisplay (int argc, char** argv, const char* whose)
{
    ::testing::InitGoogleTest (&argc, argv);
    forgiveXErrors();
    juce::ScopedJuceInitialiser_GUI gui;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty() && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::cerr << whose << " tests need an X display: run them under xvfb-run -a.\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}
} // namespace tovalin::test
