// tovalin-app: the instrument as a program of its own, on ALSA or JACK.

#include "TovalinStandalone.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
// JUCE is handed this below as its application factory; JUCE calls it when its main starts the
// program.
juce::JUCEApplicationBase* createApplication() { return new tovalin::TovalinStandalone(); }

/** Where the window keeps its state, named without creating any folder. */
std::string settingsPath()
{
    // XDG_CONFIG_HOME counts only when it starts with '/'; an empty or relative value falls back
    // to HOME, e.g. HOME=/home/u gives /home/u/.config as the base. Without HOME the base is a
    // literal "~/.config", which is only printed in the help.
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    const char* home = std::getenv ("HOME");
    std::string base =
        config != nullptr && *config == '/' ? config : std::string (home != nullptr ? home : "~") + "/.config";
    return base + "/Marvesk/Tovalin/standalone.tvc";
}

void printUsage()
{
    std::cout << "usage: tovalin-app [--help | --version]\n"
                 "\n"
                 "Tovalin, the physically modelled acoustic guitar, as a program of its own.\n"
                 "It plays through ALSA or JACK and listens to the MIDI inputs enabled in its\n"
                 "settings (the gear button, \"Audio\" tab). On JACK it also opens the MIDI input\n"
                 "port \""
              << tovalin::AudioFilterStreamingDeviceManager::jackMidiClientName
              << ":midi_in\"; connect a keyboard or a sequencer to it.\n"
                 "\n"
                 "The window position, the audio setup and the sound are kept between runs in\n  "
              << settingsPath()
              << "\n"
                 "Ctrl+C (SIGINT) and SIGTERM quit and save, as the close button does.\n"
                 "\n"
                 "  -h, --help     this text\n"
                 "  --version      the version\n";
}
} // namespace

int main (int argc, char* argv[])
{
    // Options are read before JUCE starts, so --help and --version print and return without any
    // window or audio device. The first recognised option decides, and arguments not beginning
    // with '-' are left for JUCE's main.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            printUsage();
            return 0;
        }
        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::cout << "tovalin-app " << tovalin::TovalinStandalone::version << "\n";
            return 0;
        }
        // Any other dash argument ends the program with exit status 2: the error goes to standard
        // error, the usage to standard output.
        if (argv[i][0] == '-')
        {
            std::cerr << "tovalin-app: unknown option " << argv[i] << "\n\n";
            printUsage();
            return 2;
        }
    }
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
