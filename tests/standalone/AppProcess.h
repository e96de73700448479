#pragma once

// Runs tovalin-app (or jackd) as a child process with an environment of the test's
// choosing, and ends it as a user or a session would: SIGTERM, then a wait.

#include "XWindows.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tovalin::test
{
class ChildProcess
{
public:
    /** Starts program with args; the environment is this process's with the given
        variables replaced. Its output goes to logFile. */
    ChildProcess (const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& variables, const juce::File& logFile)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (variables.count (entry.substr (0, entry.find ('='))) == 0)
                env.push_back (entry);
        }
        for (const auto& [name, value] : variables)
            env.push_back (name + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        std::vector<std::string> all{program};
        all.insert (all.end(), args.begin(), args.end());
        for (auto& a : all)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, logFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~ChildProcess()
    {
        if (running())
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    int getPid() const noexcept { return pid; }
    bool running() const noexcept { return pid > 0 && ! exitStatus.has_value(); }

    /** The exit status once the process has ended within timeoutMs (a signal that
        killed it counts as 128 + its number). */
    std::optional<int> waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (running())
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            else if (juce::Time::getMillisecondCounter() > end)
                break;
            else
                juce::Thread::sleep (10);
        }
        return exitStatus;
    }

    /** SIGTERM, then the exit status within timeoutMs. */
    std::optional<int> terminate (int timeoutMs = 10000)
    {
        if (running())
            ::kill (pid, SIGTERM);
        return waitForExit (timeoutMs);
    }

    void signal (int number)
    {
        if (running())
            ::kill (pid, number);
    }

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

/** Waits until pred holds, up to timeoutMs. */
template <typename Predicate>
bool waitUntil (Predicate pred, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! pred())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (20);
    }
    return true;
}

/** The program's window ("Tovalin") once it is shown and placed (the X server may see
    it before it has its size and place: it must keep them for 100 ms), within timeoutMs. */
inline std::optional<x::Window> waitForWindow (const ChildProcess& app, int timeoutMs = 15000)
{
    const auto find = [&]
    {
        std::optional<x::Window> found;
        for (const auto& w : x::windowsOf (app.getPid()))
            if (w.title == "Tovalin")
                found = w;
        return found;
    };
    const auto same = [] (const x::Window& a, const x::Window& b)
    { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; };
    std::optional<x::Window> found;
    waitUntil (
        [&]
        {
            const auto first = find();
            if (! first.has_value())
                return ! app.running();
            juce::Thread::sleep (100);
            const auto second = find();
            if (second.has_value() && same (*first, *second))
                found = second;
            return found.has_value();
        },
        timeoutMs);
    return found;
}

/** A home folder of the program's own, with its settings file's place. */
struct AppHome
{
    juce::TemporaryFile folder{"tovalin-app-home"};

    AppHome() { folder.getFile().createDirectory(); }
    ~AppHome() { folder.getFile().deleteRecursively(); }

    juce::File home() const { return folder.getFile(); }
    juce::File settingsFile() const { return home().getChildFile (".config/Marvesk/Tovalin/standalone.tvc"); }
    void writeSettings (const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (text);
    }

    /** Starts the program here; JACK_DEFAULT_SERVER names the server it may find. */
    std::unique_ptr<ChildProcess> start (const std::string& jackServer = "tovalin-test-no-server") const
    {
        return std::make_unique<ChildProcess> (
            TOVALIN_APP_BINARY, std::vector<std::string>{},
            std::map<std::string, std::string>{
                {"HOME", home().getFullPathName().toStdString()},
                {"XDG_CONFIG_HOME", home().getChildFile (".config").getFullPathName().toStdString()},
                {"JACK_DEFAULT_SERVER", jackServer}},
            home().getChildFile ("app.log"));
    }

    juce::String log() const { return home().getChildFile ("app.log").loadFileAsString(); }
};

/** The properties of a settings file, in file order. */
inline std::vector<std::pair<juce::String, juce::String>> readProperties (const juce::File& file)
{
    std::vector<std::pair<juce::String, juce::String>> properties;
    if (auto xml = juce::XmlDocument::parse (file))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            properties.emplace_back (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
    return properties;
}

inline juce::String property (const std::vector<std::pair<juce::String, juce::String>>& properties,
                              const juce::String& name)
{
    for (const auto& [n, v] : properties)
        if (n == name)
            return v;
    return {};
}

} // namespace tovalin::test
