/*
 * Builds each frame row as a string two cells wider than its inside; drawFrame stacks these rows
 * on the screen with putStringAt, while other callers can print them themselves.
 */
#include "screen/frame.h"

#include "screen/draw.h"

namespace {

// inside must not be negative, because the cast would turn it into a huge count; 34 gives a row of
// 36 characters.
std::string edge(char left, char fill, char right, int inside) {
    std::string row(1, left);
    row.append(static_cast<std::size_t>(inside), fill);
    row += right;
    return row;
}

}  // namespace

std::string frameTop(const FrameGlyphs& g, int inside) {
    return edge(g.topLeft, g.horizontal, g.topRight, inside);
}

std::string frameBottom(const FrameGlyphs& g, int inside) {
    return edge(g.bottomLeft, g.horizontal, g.bottomRight, inside);
}

std::string frameSide(const FrameGlyphs& g, int inside) {
    return edge(g.vertical, ' ', g.vertical, inside);
}

// Covers insideRows + 2 rows: from row 5 with three inside, the bottom border lands on row 9.
void drawFrame(int column, int row, int inside, int insideRows, const FrameGlyphs& g,
               PcColour foreground, PcColour background) {
    putStringAt(column, row, frameTop(g, inside), foreground, background);
    const std::string side = frameSide(g, inside);
    for (int r = 1; r <= insideRows; ++r)
        putStringAt(column, row + r, side, foreground, background);
    putStringAt(column, row + insideRows + 1, frameBottom(g, inside), foreground, background);
}
