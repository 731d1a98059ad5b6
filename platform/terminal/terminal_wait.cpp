// Reading the terminal and waiting for it: bytes go to the pure decoder; signals are
// acted on here, outside their handlers.
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/terminal/exit_paths.h"
#include "platform/terminal/terminal_state.h"

namespace terminal {
namespace {

// One read of at most this much per drain, so that a flood of input still lets the
// program draw.
constexpr size_t kDrainBatch = 4096;

bool nothingPending(const TerminalState& t) {
    return t.input.keys.empty() && t.input.mouse.size() <= 1 && !t.input.breakPending;
}

void resize(TerminalState& t) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    checkSize(t);
}

}  // namespace

int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

[[noreturn]] void hangUp(TerminalState& t) {
    // The terminal is gone: nobody can answer, so end instead of spinning.
    giveBack(t);
    std::exit(1);
}

void handleSignals(TerminalState& t) {
    if (takeInterruptSignal()) t.input.breakPending = true;
    if (int s = pendingEndSignal()) {
        giveBack(t);
        dieOfSignal(s);
    }
    if (t.active && takeResizeSignal()) resize(t);
}

bool drain(TerminalState& t) {
    if (!t.active) return false;
    if (!t.pointerShown) t.readWhileHidden = true;
    bool got = false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        if (p.revents & POLLNVAL) hangUp(t);
        std::array<char, kDrainBatch> bytes;
        ssize_t n = read(STDIN_FILENO, bytes.data(), bytes.size());
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp(t);
        if (n > 0) {
            feedInput(t.input, std::string_view(bytes.data(), static_cast<size_t>(n)),
                      monotonicMs());
            got = true;
        }
    }
    expireInput(t.input, monotonicMs());
    return got;
}

bool waitForInput(TerminalState& t, int milliseconds) {
    if (!t.active) {
        poll(nullptr, 0, milliseconds);
        return false;
    }
    int64_t deadline = inputDeadline(t.input);
    if (deadline >= 0)
        milliseconds =
            static_cast<int>(std::clamp<int64_t>(deadline - monotonicMs(), 0, milliseconds));
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int n = poll(&p, 1, milliseconds);
    if (n < 0) return errno == EINTR;  // a signal
    return n > 0;
}

void pump(TerminalState& t) {
    handleSignals(t);
    bool got = false;
    if (t.idleStreak == 0 || !nothingPending(t)) {
        got = drain(t);
    } else if (waitForInput(t, std::min(10, 1 << std::min(t.idleStreak - 1, 4)))) {
        // Called again with nothing to do: a nap on the terminal, 1 ms growing to 10 ms,
        // that ends as soon as input arrives.
        handleSignals(t);
        got = drain(t);
    } else {
        expireInput(t.input, monotonicMs());
    }
    if (got || !nothingPending(t))
        t.idleStreak = 0;
    else
        ++t.idleStreak;
}

}  // namespace terminal
