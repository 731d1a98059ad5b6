// Reading the terminal and waiting for it: bytes go to the input pump and its pure
// decoder; signals are acted on here, outside their handlers.
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/terminal/exit_paths.h"
#include "platform/terminal/terminal_state.h"

namespace terminal {
namespace {

// One read of at most this much per drain, so that a flood of input still lets the
// program draw.
constexpr size_t kDrainBatch = 4096;

void resize(TerminalState& t) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    checkSize(t);
}

}  // namespace

int64_t monotonicMs() {
    // The library's steady clock, which a faked wall clock (tests pin the date) leaves
    // alone, so that delays and deadlines always run.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void hangUp(TerminalState& t) {
    // The terminal is gone: nobody can answer, so end instead of spinning.
    runEndWork();
    giveBack(t);
    std::exit(1);
}

void handleSignals(TerminalState& t) {
    if (takeInterruptSignal()) t.io.input.breakPending = true;
    if (int s = pendingEndSignal()) {
        runEndWork();
        giveBack(t);
        dieOfSignal(s);
    }
    if (t.active && takeResizeSignal()) resize(t);
}

void TerminalHost::handleSignals(InputState&) {
    terminal::handleSignals(t_);
}

bool TerminalHost::readInput(std::string& bytes) {
    if (!t_.active) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & POLLNVAL) hangUp(t_);
    std::array<char, kDrainBatch> buffer;
    ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp(t_);
    if (n <= 0) return false;
    bytes.append(buffer.data(), static_cast<size_t>(n));
    return true;
}

bool TerminalHost::waitForInput(int milliseconds) {
    if (!t_.active) {
        poll(nullptr, 0, milliseconds);
        return false;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int n = poll(&p, 1, milliseconds);
    if (n < 0) return errno == EINTR;  // a signal
    return n > 0;
}

int TerminalHost::msToNextSecond() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Just past the next whole second, so that a clock drawn on waking shows it.
    return static_cast<int>(1000 - ts.tv_nsec / 1000000) + 1;
}

void TerminalHost::beforeSleep() {
    // A frame put off while input waited is shown before the program sleeps.
    if (t_.framePending && t_.lastVideo) presentVideo(t_, *t_.lastVideo, true);
}

}  // namespace terminal
