// The program's polls of the terminal's input: keys, mouse states, pauses and the waits
// between them, on a host that reads the bytes, keeps the clocks and acts on signals. The
// terminal backend is one host; a test runs the same polls on a timeline of its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/terminal/input_decoder.h"

namespace terminal {

class InputHost {
  public:
    virtual ~InputHost() = default;
    virtual int64_t nowMs() = 0;       // a monotonic clock
    virtual int msToNextSecond() = 0;  // of the wall clock, to just past its next second
    // Appends what the terminal sent, without waiting; false when nothing came.
    virtual bool readInput(std::string& bytes) = 0;
    // Blocks until input, a signal or the timeout; true when input or a signal came.
    virtual bool waitForInput(int milliseconds) = 0;
    // Acts on the signals seen (a break is noted in the input state).
    virtual void handleSignals(InputState& s) = 0;
    // About to sleep: what was put off while input waited is shown first.
    virtual void beforeSleep() = 0;
};

struct InputPump {
    InputState input;
    KeyOrigin lastOrigin = KeyOrigin::typed;  // of the byte nextKeyByte gave last
    int idleStreak = 0;                       // polls in a row that found nothing
    bool pointerShown = false;     // between showPointer and hidePointer: polls read the queue
    bool readWhileHidden = false;  // the terminal was read since the pointer was hidden
    bool workPending = false;      // the program has work to do: its polls never sleep
};

// Polls in a row that find nothing before a poll may sleep: the loops keep the state of
// their previous poll (a press after a quiet poll is a click), so each loop passes quietly
// at least once before it sleeps.
inline constexpr int kQuietPollsBeforeSleep = 4;
// While a button is held the screens repeat what it does: a wait wakes this often.
inline constexpr int kHeldButtonMs = 10;

// How long a wait may sleep at nowMs: until the next second of the clocks, sooner for an
// incomplete sequence's deadline or a held button; 0 with keys waiting.
int sleepLimitMs(const InputState& s, int64_t nowMs, int msToNextSecond);

// Reads what the terminal sent without waiting and gives expired sequences their meaning;
// true when bytes came.
bool drainInput(InputPump& p, InputHost& host);
// One poll of the program (a key test, a mouse read): drains input; called again with
// nothing to do and no work pending, it sleeps until input, a signal or the next deadline.
void pumpInput(InputPump& p, InputHost& host);
// The next raw key byte, waiting for it as long as it takes; -1 when a break is pending.
int nextKeyByte(InputPump& p, InputHost& host);
// A pause: input keeps being read (breaks, resizes), keys queue up for later.
void pauseInput(InputPump& p, InputHost& host, int milliseconds);
// The pointer shown or hidden: clicks queued while it was hidden and the terminal was read
// are stale, only the state now counts.
void showPointer(InputPump& p, InputHost& host);
void hidePointer(InputPump& p);

}  // namespace terminal
