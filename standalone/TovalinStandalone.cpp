/*
 * Starts and ends the standalone program. It creates the filter window and quits at once when the
 * window has no device manager. SIGINT and SIGTERM become an ordinary quit request through a pipe:
 * the handler writes one byte, and the event loop's callback on the read end drains the pipe and
 * calls systemRequestedQuit on the message thread. shutdown destroys the window first, then
 * removes the callback, restores the default handlers and closes the pipe.
 */
#include "TovalinStandalone.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tovalin
{
namespace
{
    // Written by the signal handler (write() is safe there), read on the message thread.
    int quitSignalFd = -1;

    void onQuitSignal (int)
    {
        const char byte = 1;
        // The pipe is non-blocking, so the handler never stalls when the pipe is full; one byte
        // already waiting is enough, so the result is ignored.
        [[maybe_unused]] const auto written = ::write (quitSignalFd, &byte, 1);
    }
} // namespace

void TovalinStandalone::initialise (const juce::String&)
{
    watchQuitSignals();
    window = std::make_unique<TovalinStandaloneFilterWindow> (getApplicationName());
    if (window->getDeviceManager() == nullptr)
    {
        // Without a device manager the window is never shown.
        quit();
        return;
    }
    window->setVisible (true);
}

void TovalinStandalone::shutdown()
{
    window.reset();
    if (signalPipe[0] >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
        ::signal (SIGINT, SIG_DFL);
        ::signal (SIGTERM, SIG_DFL);
        quitSignalFd = -1;
        ::close (signalPipe[0]);
        ::close (signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
}

void TovalinStandalone::watchQuitSignals()
{
    // If the pipe cannot be made, no handler is installed and the signals keep their default
    // behaviour.
    if (::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    quitSignalFd = signalPipe[1];
    juce::LinuxEventLoop::registerFdCallback (signalPipe[0],
                                              [] (int fd)
                                              {
                                                  char bytes[16];
                                                  // The loop reads until the non-blocking pipe is
                                                  // empty, so several signals that arrive together
                                                  // lead to one quit request.
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                  {
                                                  }
                                                  if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                      app->systemRequestedQuit();
                                              });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    // SA_RESTART lets system calls that a signal interrupts resume instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
}

juce::AudioDeviceManager* TovalinStandalone::findDeviceManager()
{
    // Returns null when the running application is not this class or has no window yet.
    if (auto* app = dynamic_cast<TovalinStandalone*> (juce::JUCEApplicationBase::getInstance()))
        if (auto* w = app->getWindow())
            return w->getDeviceManager();
    return nullptr;
}

} // namespace tovalin
