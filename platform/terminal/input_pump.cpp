#include "platform/terminal/input_pump.h"

#include <algorithm>

namespace terminal {
namespace {

bool nothingPending(const InputState& s) {
    return s.keys.empty() && s.mouse.size() <= 1 && !s.breakPending;
}

// The wait's limit from the input alone: an incomplete sequence's deadline, else limit.
int withinDeadline(const InputState& s, int64_t nowMs, int limit) {
    int64_t deadline = inputDeadline(s);
    if (deadline < 0) return limit;
    return static_cast<int>(std::clamp<int64_t>(deadline - nowMs, 0, limit));
}

// Shows what was put off, then sleeps as sleepLimitMs allows; true when input or a signal
// woke it.
bool sleepForInput(InputPump& p, InputHost& host) {
    host.beforeSleep();
    int ms = sleepLimitMs(p.input, host.nowMs(), host.msToNextSecond());
    return ms > 0 && host.waitForInput(ms);
}

}  // namespace

int sleepLimitMs(const InputState& s, int64_t nowMs, int msToNextSecond) {
    if (!s.keys.empty() || s.breakPending) return 0;
    int ms = msToNextSecond;
    if (s.mouse.back().buttons != 0) ms = std::min(ms, kHeldButtonMs);
    return withinDeadline(s, nowMs, ms);
}

bool drainInput(InputPump& p, InputHost& host) {
    if (!p.pointerShown) p.readWhileHidden = true;
    std::string bytes;
    bool got = host.readInput(bytes);
    if (got) feedInput(p.input, bytes, host.nowMs());
    expireInput(p.input, host.nowMs());
    return got;
}

void pumpInput(InputPump& p, InputHost& host) {
    host.handleSignals(p.input);
    bool got = false;
    bool woke = false;
    if (p.workPending || p.idleStreak < kQuietPollsBeforeSleep || !nothingPending(p.input)) {
        got = drainInput(p, host);
    } else {
        // Called again with nothing to do: asleep until input, a signal or the deadline.
        // What woke it is read by the next poll, so that the loop sees this quiet poll
        // first (a press after a quiet poll is a click).
        if (sleepForInput(p, host)) host.handleSignals(p.input);
        expireInput(p.input, host.nowMs());
        woke = true;
    }
    if (got || woke || !nothingPending(p.input))
        p.idleStreak = 0;
    else
        ++p.idleStreak;
}

int nextKeyByte(InputPump& p, InputHost& host) {
    for (;;) {
        if (!p.input.keys.empty()) {
            RawKey k = p.input.keys.front();
            p.input.keys.pop_front();
            p.lastOrigin = k.origin;
            return k.byte;
        }
        if (p.input.breakPending) return -1;  // the caller runs the break handler
        host.handleSignals(p.input);
        // A lone Esc given its meaning by the drain is a key already: no sleep after it.
        if (!drainInput(p, host) && p.input.keys.empty() && !p.input.breakPending)
            sleepForInput(p, host);
        host.handleSignals(p.input);
    }
}

void pauseInput(InputPump& p, InputHost& host, int milliseconds) {
    const int64_t end = host.nowMs() + milliseconds;
    // A pause shows what it pauses on, input waiting or not.
    host.beforeSleep();
    for (;;) {
        host.handleSignals(p.input);
        drainInput(p, host);  // keeps noticing Ctrl+C, resizes and hang-ups
        if (p.input.breakPending) return;
        const int64_t left = end - host.nowMs();
        if (left <= 0) {
            p.idleStreak = 0;  // the screen moves on after a pause
            return;
        }
        host.waitForInput(withinDeadline(p.input, host.nowMs(), static_cast<int>(left)));
    }
}

void showPointer(InputPump& p, InputHost& host) {
    if (!p.pointerShown && p.readWhileHidden) {
        // Hidden for a mode, a prompt or a pause that kept reading the terminal: the
        // clicks queued meanwhile are stale, only the state now counts, as a driver that
        // reports state would give. A drawing sequence reads nothing, so a quick click
        // read just before it (press and release in one go) is still a click.
        drainInput(p, host);
        while (p.input.mouse.size() > 1) p.input.mouse.pop_front();
        p.input.wheel = 0;
    }
    p.pointerShown = true;
}

void hidePointer(InputPump& p) {
    if (!p.pointerShown) return;
    p.pointerShown = false;
    p.readWhileHidden = false;
}

}  // namespace terminal
