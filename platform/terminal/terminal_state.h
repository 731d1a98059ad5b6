// The terminal backend's one state record and the steps its files share: set-up and
// give-back (terminal_setup.cpp), drawing (terminal_draw.cpp), reading and waiting
// (terminal_wait.cpp). The decoding itself is pure (input_decoder.h).
#pragma once

#include <curses.h>

#include <array>
#include <cstdint>

#include "platform/console.h"
#include "platform/terminal/cell_look.h"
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
    std::array<wchar_t, 256> glyphs{};

    // What the terminal shows: a copy of the cells last presented, and the cursor.
    const VideoMemory* lastVideo = nullptr;
    std::array<std::array<Cell, kScreenColumns>, kScreenRows> shadow{};
    bool shadowValid = false;
    int cursorShown = -1;
    int cursorColumn = 0;
    int cursorRow = 0;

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
void presentVideo(TerminalState& t, const VideoMemory& vm);
// Shows the size notice below 80 x 25, else repaints everything.
void checkSize(TerminalState& t);

// terminal_wait.cpp
int64_t monotonicMs();
// Reads what the terminal sent without waiting; true when something came.
bool drain(TerminalState& t);
// One poll of the program: drains input, and naps when called again with nothing to do.
void pump(TerminalState& t);
// Blocks until input, a signal or the timeout; true when input or a signal came.
bool waitForInput(TerminalState& t, int milliseconds);
// Acts on the signals seen: Ctrl+Break, a resize, an end signal (which ends the program).
void handleSignals(TerminalState& t);
[[noreturn]] void hangUp(TerminalState& t);

}  // namespace terminal
