// How a video-memory cell looks on the terminal: glyph, colour pair and attributes.
#pragma once

#include <curses.h>

#include <cstdint>

namespace terminal {

enum class ColorMode { none, eight, sixteen };

// The terminal's colour number of a PC colour (0-15).
short ansiOf(int pcColor);

struct CellLook {
    attr_t attributes;
    short pair;
};

CellLook lookOf(uint8_t attribute, ColorMode mode);

// ASCII stand-in of a CP437 byte, for a terminal whose locale is not UTF-8.
char asciiStandIn(uint8_t character);

}  // namespace terminal
