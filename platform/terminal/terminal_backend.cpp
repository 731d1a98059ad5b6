// The terminal backend: the console's services on the terminal's state record, and its
// installation with the exit-time restore.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/backend.h"
#include "platform/terminal/exit_paths.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_state.h"

namespace terminal {
namespace {

// Serves the console's calls by passing them to free functions that work on one TerminalState. Key
// and mouse polls go through the input pump, which reads the terminal by way of host_ and fills
// the queues these methods then look at or take from. Drawing goes to presentVideo, while the date
// calls use the system clock directly. Installation registers the ways out that give the terminal
// back.
class TerminalBackend final : public ConsoleBackend {
  public:
    void start() override { takeOver(t_); }
    void stop() override { giveBack(t_); }
    void present(const VideoMemory& vm) override { presentVideo(t_, vm); }
    bool keyWaiting() override;
    int readRawKey() override;
    KeyOrigin lastKeyOrigin() override { return t_.io.lastOrigin; }
    bool pastedKeyWaiting() override;
    bool mouseShow() override;
    void mouseHide() override;
    MouseReport mouseRead() override;
    int mouseWheel() override { return takeWheel(t_.io.input); }
    void presentNow(const VideoMemory& vm) override { presentVideo(t_, vm, true); }
    void setWorkPending(bool pending) override { t_.io.workPending = pending; }
    void delay(int milliseconds) override;
    HostDateTime now() override;
    int setDate(int year, int month, int day) override;
    bool takeBreak() override;

  private:
    TerminalState t_;
    // Keeps a reference to t_, so the two must stay together in one object that is not copied.
    TerminalHost host_{t_};
};

std::unique_ptr<TerminalBackend> gTerminal;

bool TerminalBackend::keyWaiting() {
    pumpInput(t_.io, host_);
    return !t_.io.input.keys.empty();
}

int TerminalBackend::readRawKey() {
    return nextKeyByte(t_.io, host_);
}

// Looks only at keys already queued and reads nothing itself, so an earlier poll must have drained
// the input.
bool TerminalBackend::pastedKeyWaiting() {
    const auto& keys = t_.io.input.keys;
    return !keys.empty() && keys.front().origin != KeyOrigin::typed;
}

void TerminalBackend::mouseHide() {
    hidePointer(t_.io);
}

bool TerminalBackend::mouseShow() {
    if (!t_.active || !t_.mouseAvailable) return false;
    showPointer(t_.io, host_);
    return true;
}

MouseReport TerminalBackend::mouseRead() {
    pumpInput(t_.io, host_);
    return takeMouse(t_.io.input);
}

void TerminalBackend::delay(int milliseconds) {
    pauseInput(t_.io, host_, milliseconds);
}

HostDateTime TerminalBackend::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The last field is hundredths of a second: 987654321 ns gives 98.
    return HostDateTime{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 10000000)};
}

int TerminalBackend::setDate(int year, int month, int day) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // Lets mktime work out daylight saving for the new date; today's flag could shift the hour by
    // one.
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    if (when == static_cast<time_t>(-1)) {
        errno = EINVAL;
        return -1;
    }
    ts.tv_sec = when;
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : -1;
}

// Signals are handled first, so a break that has just come counts at once; clearing the flag
// reports it once.
bool TerminalBackend::takeBreak() {
    handleSignals(t_);
    bool taken = t_.io.input.breakPending;
    t_.io.input.breakPending = false;
    return taken;
}

void restoreAtExit() {
    if (gTerminal) gTerminal->stop();
}

std::terminate_handler gPreviousTerminate = nullptr;

// std::terminate runs no atexit handlers, so the terminal is restored here, before the previous
// handler prints its message.
[[noreturn]] void restoreAndTerminate() {
    restoreAtExit();
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

}  // namespace
}  // namespace terminal

void installTerminalBackend() {
    using namespace terminal;
    // A second installation would save restoreAndTerminate as its own predecessor, and it would
    // then call itself without end.
    if (gTerminal) return;
    gTerminal = std::make_unique<TerminalBackend>();
    installSignalHandlers();
    std::atexit(restoreAtExit);
    gPreviousTerminate = std::set_terminate(restoreAndTerminate);
    setConsoleBackend(gTerminal.get());
}
