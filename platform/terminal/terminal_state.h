// The terminal backend's one state record and the steps its files share: set-up and
// give-back (terminal_setup.cpp), drawing (terminal_draw.cpp), reading and waiting
// (terminal_wait.cpp). The decoding itself is pure (input_decoder.h).
#pragma once

#include <curses.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/terminal/cell_look.h"
#include "platform/terminal/frame_output.h"
#include "platform/terminal/input_decoder.h"

namespace terminal {

struct TerminalState {
    bool initialised = false;
    bool active = false;  // taken over: alternate screen, raw keys, mouse
    SCREEN* screen = nullptr;
    ColorMode colors = ColorMode::none;
    bool mouseAvailable = false;
    bool pointerShown = false;     // between mouseShow and mouseHide: polls may read the queue
    bool readWhileHidden = false;  // the terminal was read since the pointer was hidden
    TerminalSequences sequences;

    // What the terminal shows, and the frame being built.
    const VideoMemory* lastVideo = nullptr;
    ShownScreen shown;
    std::string frame;
    int64_t lastFrameMs = -1000;
    bool framePending = false;  // a present was put off while input waited

    InputState input;
    KeyOrigin lastOrigin = KeyOrigin::typed;
    int idleStreak = 0;  // polls in a row that found nothing
};

// terminal_setup.cpp
void takeOver(TerminalState& t);
void giveBack(TerminalState& t);
// Private modes written straight to the terminal, after ncurses' own output.
void writeRaw(const char* sequence);

// terminal_draw.cpp
// Presents vm, unless input is waiting and the last frame is recent: a burst of keys
// then leaves as one frame.
void presentVideo(TerminalState& t, const VideoMemory& vm, bool evenIfInputWaits = false);
// Writes bytes of the backend's own straight to the terminal, after a reset of the
// attributes when ncurses is to draw next (it does not know the backend's colours).
void writeAll(std::string_view bytes);
// Shows the size notice below 80 x 25, else repaints everything.
void checkSize(TerminalState& t);

// terminal_wait.cpp
int64_t monotonicMs();
// Reads what the terminal sent without waiting; true when something came.
bool drain(TerminalState& t);
// One poll of the program: drains input; called again with nothing to do, sleeps until
// input, a signal or the next deadline (the next whole second for the clocks, an
// incomplete sequence, a held button's repeat).
void pump(TerminalState& t);
// How long an idle wait may sleep.
int idleTimeoutMs(const TerminalState& t);
// Shows a frame put off, then waits for input as waitForInput does.
bool sleepUntilInput(TerminalState& t, int milliseconds);
// Blocks until input, a signal or the timeout; true when input or a signal came.
bool waitForInput(TerminalState& t, int milliseconds);
// Acts on the signals seen: Ctrl+Break, a resize, an end signal (which ends the program).
void handleSignals(TerminalState& t);
[[noreturn]] void hangUp(TerminalState& t);

}  // namespace terminal
