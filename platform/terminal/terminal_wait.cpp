// Reading the terminal and waiting for it: bytes go to the pure decoder; signals are
// acted on here, outside their handlers.
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
// Polls in a row that find nothing before the wait sleeps: the loops keep the state of
// their previous poll (a press after a quiet poll is a click), so each loop passes quietly
// at least once before it sleeps.
constexpr int kQuietPollsBeforeSleep = 4;
// While a button is held the screens repeat what it does: wake up this often.
constexpr int kHeldButtonMs = 10;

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
    // The library's steady clock, which a faked wall clock (tests pin the date) leaves
    // alone, so that delays and deadlines always run.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

int idleTimeoutMs(const TerminalState& t) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Just past the next whole second, so that a clock drawn on waking shows it.
    int ms = static_cast<int>(1000 - ts.tv_nsec / 1000000) + 1;
    if (t.input.mouse.back().buttons != 0) ms = std::min(ms, kHeldButtonMs);
    return ms;
}

bool sleepUntilInput(TerminalState& t, int milliseconds) {
    // A frame put off while input waited is shown before the program sleeps.
    if (t.framePending && t.lastVideo) presentVideo(t, *t.lastVideo, true);
    return waitForInput(t, milliseconds);
}

void pump(TerminalState& t) {
    handleSignals(t);
    bool got = false;
    bool woke = false;
    if (t.idleStreak < kQuietPollsBeforeSleep || !nothingPending(t)) {
        got = drain(t);
    } else {
        // Called again with nothing to do: asleep until input, a signal or the deadline.
        // What woke it is read by the next poll, so that the loop sees this quiet poll
        // first (a press after a quiet poll is a click).
        if (sleepUntilInput(t, idleTimeoutMs(t))) handleSignals(t);
        expireInput(t.input, monotonicMs());
        woke = true;
    }
    if (got || woke || !nothingPending(t))
        t.idleStreak = 0;
    else
        ++t.idleStreak;
}

}  // namespace terminal
