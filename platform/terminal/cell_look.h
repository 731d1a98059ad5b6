// How a video-memory cell looks on the terminal: terminal colours and attributes, and the
// ASCII stand-in of a glyph for a terminal whose locale is not UTF-8.
#pragma once

#include <cstdint>

namespace terminal {

enum class ColorMode { none, eight, sixteen };

// The terminal's colour number of a PC colour (0-15).
short ansiOf(int pcColor);

struct CellLook {
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    short foreground = -1;  // terminal colour, -1 the terminal's own default
    short background = -1;
    bool operator==(const CellLook&) const = default;
};

// With 16 colours every cell has its own pair of colours; with 8 a bright foreground is
// bold, and light grey on black is the terminal's default colours; without colours a
// background is reverse video and a bright foreground bold.
CellLook lookOf(uint8_t attribute, ColorMode mode);

char asciiStandIn(uint8_t character);

}  // namespace terminal
