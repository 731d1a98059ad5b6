// One frame for the terminal: the bytes that turn what it shows into the video memory,
// built in one buffer so that the frame leaves in one write. Pure: the terminal's
// sequences are resolved once at set-up (TerminalSequences).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/cell_look.h"

namespace terminal {

struct TerminalSequences {
    ColorMode colors = ColorMode::none;
    std::array<std::string, 256> glyphs;  // the bytes that show each CP437 character
    std::array<std::string, 16> foreground;
    std::array<std::string, 8> background;
    std::string resetAttributes;  // all attributes off, the default colours back
    std::string bold, blink, reverse;
    std::string hideCursor, showCursor;
    std::string clear;               // clears the screen, the cursor home
    std::vector<std::string> moves;  // cursor to [row * 80 + column], from 0
    bool lastCellScrolls = false;    // writing the bottom-right cell would scroll
};

// What the terminal shows, as far as the backend knows.
struct ShownScreen {
    std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
    bool valid = false;    // false: unknown, the next frame clears and draws everything
    int cursorShown = -1;  // -1 unknown
    int cursorRow = 0;     // from 1; 0 unknown
    int cursorColumn = 0;
    bool lookKnown = false;
    CellLook look;
};

// Appends the frame that makes the terminal show vm (nothing when it does already).
void appendFrame(std::string& out, ShownScreen& shown, const VideoMemory& vm,
                 const TerminalSequences& sequences);

}  // namespace terminal
