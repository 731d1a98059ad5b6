// How a video-memory cell looks on the terminal: terminal colours and attributes, and the
// ASCII stand-in of a glyph for a terminal whose locale is not UTF-8.
#pragma once

#include <cstdint>

namespace terminal {

// palette: 256 colours, the PC's drawn as the nearest of them; direct: any colour.
enum class ColorMode { none, eight, sixteen, palette, direct };

// The terminal's colour number of a PC colour (0-15).
short ansiOf(int pcColor);
// The PC colour (0-15) of a terminal colour number: ansiOf backwards.
int pcOfAnsi(int ansiColor);
// The PC's own colour as 0xRRGGBB (brown is 0xAA5500).
uint32_t pcRgb(int pcColor);
// The colour of the 256-colour palette nearest to a PC colour, of the 6 x 6 x 6 cube and
// the grey ramp (the first 16 are the terminal's own and may be anything).
int palette256Of(int pcColor);

struct CellLook {
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    short foreground = -1;  // terminal colour, -1 the terminal's own default
    short background = -1;
    bool operator==(const CellLook&) const = default;
};

// With 16 colours or more every cell has its own pair of colours; with 8 a bright
// foreground is bold; both colours are always set, never left to the terminal's defaults
// (often black on white). Without colours a background is reverse video and a bright
// foreground bold.
CellLook lookOf(uint8_t attribute, ColorMode mode);

char asciiStandIn(uint8_t character);

}  // namespace terminal
