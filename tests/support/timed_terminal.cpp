/*
 * Plays queued bytes to the terminal input code on a virtual clock. send() fills the timeline,
 * waitForInput() moves the clock to the next arrival or to the end of the wait, and readInput()
 * hands over what is due. Key and mouse polls pass this object to the input pump as its host.
 */
#include "tests/support/timed_terminal.h"

#include <memory>

#include "platform/console.h"

namespace {

std::unique_ptr<TimedTerminal> gTimed;

// Past the timeline's end the program has nothing more to wait for: a test fails rather
// than let it wait for ever.
constexpr int64_t kLongestWaitAfterEndMs = 60000;

}  // namespace

TimedTerminal::TimedTerminal() {
    io.input.setup.escDelayMs = 25;
}

void TimedTerminal::send(int afterMs, std::string_view bytes) {
    // Times add up: send(10, a) and then send(5, b) arrive at 10 and 15.
    lastSendMs_ += afterMs;
    timeline_.push_back(Arrival{lastSendMs_, std::string(bytes)});
}

void TimedTerminal::advanceTo(int64_t ms) {
    if (ms <= now) return;
    HeadlessBackend::delay(static_cast<int>(ms - now));  // the wall clock runs along
    now = ms;
}

int TimedTerminal::msToNextSecond() {
    // The extra millisecond lands past the boundary: at 37 hundredths the result is 631.
    return static_cast<int>(1000 - clock.hundredths * 10) + 1;
}

bool TimedTerminal::readInput(std::string& bytes) {
    bool got = false;
    while (!timeline_.empty() && timeline_.front().atMs <= now) {
        bytes += timeline_.front().bytes;
        timeline_.pop_front();
        got = true;
    }
    return got;
}

bool TimedTerminal::waitForInput(int milliseconds) {
    ++sleeps;
    const int64_t limit = now + milliseconds;
    // Gives up once nothing is queued, no input deadline is pending and the clock is far past the
    // last arrival.
    if (timeline_.empty() && inputDeadline(io.input) < 0 &&
        now > lastSendMs_ + kLongestWaitAfterEndMs)
        throw headless::ScriptExhausted("the program waited for input past the timeline's end");
    // At 100 with bytes due at 130, a wait of 50 sleeps 30 and leaves the bytes for readInput().
    if (!timeline_.empty() && timeline_.front().atMs <= limit) {
        sleptMs += timeline_.front().atMs - now;
        advanceTo(timeline_.front().atMs);
        return true;
    }
    sleptMs += milliseconds;
    advanceTo(limit);
    return false;
}

bool TimedTerminal::keyWaiting() {
    terminal::pumpInput(io, *this);
    return !io.input.keys.empty();
}

int TimedTerminal::readRawKey() {
    return terminal::nextKeyByte(io, *this);
}

bool TimedTerminal::pastedKeyWaiting() {
    return !io.input.keys.empty() && io.input.keys.front().origin != KeyOrigin::typed;
}

bool TimedTerminal::mouseShow() {
    terminal::showPointer(io, *this);
    return true;
}

MouseReport TimedTerminal::mouseRead() {
    terminal::pumpInput(io, *this);
    return terminal::takeMouse(io.input);
}

bool TimedTerminal::takeBreak() {
    bool taken = io.input.breakPending;
    io.input.breakPending = false;
    return taken;
}

TimedTerminal& installTimedTerminal() {
    gTimed = std::make_unique<TimedTerminal>();
    gTimed->clock = headless::backend().clock;
    setConsoleBackend(gTimed.get());
    return *gTimed;
}
