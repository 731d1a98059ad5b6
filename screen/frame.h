// Box frames drawn from their glyphs: the rows of a frame as text, and a whole frame
// put on the screen.
#pragma once

#include <string>

#include "screen/glyphs.h"
#include "screen/pc_colour.h"

struct FrameGlyphs {
    char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
inline constexpr FrameGlyphs kDoubleFrame{glyph::doubleTopLeft,    glyph::doubleTopRight,
                                          glyph::doubleBottomLeft, glyph::doubleBottomRight,
                                          glyph::doubleHorizontal, glyph::doubleVertical};
inline constexpr FrameGlyphs kSingleFrame{glyph::singleTopLeft,    glyph::singleTopRight,
                                          glyph::singleBottomLeft, glyph::singleBottomRight,
                                          glyph::singleHorizontal, glyph::singleVertical};

// One row of a frame whose inside is `inside` cells wide: corner, line, corner.
std::string frameTop(const FrameGlyphs& g, int inside);
std::string frameBottom(const FrameGlyphs& g, int inside);
// A side, `inside` blanks, a side.
std::string frameSide(const FrameGlyphs& g, int inside);

// The frame with its blank inside, top-left corner at column, row; insideRows rows
// between the top and the bottom border. The pointer is not touched.
void drawFrame(int column, int row, int inside, int insideRows, const FrameGlyphs& g,
               PcColour foreground, PcColour background);
