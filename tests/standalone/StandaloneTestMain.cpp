#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace tovalin::test
{
void forgiveXErrors();
}

// The standalone program's tests: its device panel on this process's message thread,
// and the program itself run on the same X display (ctest runs this under xvfb-run).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    tovalin::test::forgiveXErrors();
    juce::ScopedJuceInitialiser_GUI gui;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty() && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::cerr << "The standalone program's tests need an X display: run them under xvfb-run -a.\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}
