// How a video-memory cell looks on the terminal: glyph, colour pair and attributes.
#pragma once

#include <curses.h>

#include <cstdint>

namespace terminal {

enum class ColorMode { none, eight, sixteen };

// Picks the richest mode the terminal offers and defines its colour pairs.
// Call after start_color() (or without it, for a terminal without colours).
ColorMode setupColors();

struct CellLook {
    attr_t attributes;
    short pair;
};

CellLook lookOf(uint8_t attribute, ColorMode mode);

// ASCII stand-in of a CP437 byte, for a terminal whose locale is not UTF-8.
char asciiStandIn(uint8_t character);

}  // namespace terminal
