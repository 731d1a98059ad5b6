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

class TerminalBackend final : public ConsoleBackend {
  public:
    void start() override { takeOver(t_); }
    void stop() override { giveBack(t_); }
    void present(const VideoMemory& vm) override { presentVideo(t_, vm); }
    bool keyWaiting() override;
    int readRawKey() override;
    KeyOrigin lastKeyOrigin() override { return t_.lastOrigin; }
    bool pastedKeyWaiting() override;
    bool mouseShow() override;
    void mouseHide() override;
    MouseReport mouseRead() override;
    void delay(int milliseconds) override;
    HostDateTime now() override;
    int setDate(int year, int month, int day) override;
    bool takeBreak() override;

  private:
    TerminalState t_;
};

std::unique_ptr<TerminalBackend> gTerminal;

bool TerminalBackend::keyWaiting() {
    pump(t_);
    return !t_.input.keys.empty();
}

int TerminalBackend::readRawKey() {
    for (;;) {
        if (!t_.input.keys.empty()) {
            RawKey k = t_.input.keys.front();
            t_.input.keys.pop_front();
            t_.lastOrigin = k.origin;
            return k.byte;
        }
        if (t_.input.breakPending) return -1;  // the caller runs the break handler
        handleSignals(t_);
        if (!drain(t_)) sleepUntilInput(t_, idleTimeoutMs(t_));
        handleSignals(t_);
    }
}

bool TerminalBackend::pastedKeyWaiting() {
    return !t_.input.keys.empty() && t_.input.keys.front().origin != KeyOrigin::typed;
}

void TerminalBackend::mouseHide() {
    if (!t_.pointerShown) return;
    t_.pointerShown = false;
    t_.readWhileHidden = false;
}

bool TerminalBackend::mouseShow() {
    if (!t_.active || !t_.mouseAvailable) return false;
    if (!t_.pointerShown && t_.readWhileHidden) {
        // Hidden for a mode, a prompt or a pause that kept reading the terminal: the
        // clicks queued meanwhile are stale, only the state now counts, as a driver that
        // reports state would give. A drawing sequence reads nothing, so a quick click
        // read just before it (press and release in one go) is still a click.
        drain(t_);
        while (t_.input.mouse.size() > 1) t_.input.mouse.pop_front();
    }
    t_.pointerShown = true;
    return true;
}

MouseReport TerminalBackend::mouseRead() {
    pump(t_);
    return takeMouse(t_.input);
}

void TerminalBackend::delay(int milliseconds) {
    int64_t end = monotonicMs() + milliseconds;
    // A pause shows what it pauses on, input waiting or not.
    if (t_.framePending && t_.lastVideo) presentVideo(t_, *t_.lastVideo, true);
    for (;;) {
        handleSignals(t_);
        drain(t_);  // keeps noticing Ctrl+C, resizes and hang-ups
        if (t_.input.breakPending) return;
        int64_t left = end - monotonicMs();
        if (left <= 0) {
            t_.idleStreak = 0;  // the screen moves on after a pause
            return;
        }
        waitForInput(t_, static_cast<int>(left));
    }
}

HostDateTime TerminalBackend::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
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
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    if (when == static_cast<time_t>(-1)) {
        errno = EINVAL;
        return -1;
    }
    ts.tv_sec = when;
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : -1;
}

bool TerminalBackend::takeBreak() {
    handleSignals(t_);
    bool taken = t_.input.breakPending;
    t_.input.breakPending = false;
    return taken;
}

void restoreAtExit() {
    if (gTerminal) gTerminal->stop();
}

std::terminate_handler gPreviousTerminate = nullptr;

[[noreturn]] void restoreAndTerminate() {
    restoreAtExit();
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

}  // namespace
}  // namespace terminal

void installTerminalBackend() {
    using namespace terminal;
    if (gTerminal) return;
    gTerminal = std::make_unique<TerminalBackend>();
    installSignalHandlers();
    std::atexit(restoreAtExit);
    gPreviousTerminate = std::set_terminate(restoreAndTerminate);
    setConsoleBackend(gTerminal.get());
}
