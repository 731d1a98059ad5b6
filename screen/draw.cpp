/*
 * Moves text and colours between the program and the screen's cells, counting columns and rows
 * from 1. A cell is two bytes, character then attribute: putStringAt packs a row of them for
 * restoreRegion, charAt and attrAt read one back through saveRegion, and both button looks are
 * built on putStringAt.
 */
#include "screen/draw.h"

#include <array>
#include <string>

#include "platform/console.h"
#include "screen/glyphs.h"

int putStringAt(int column, int row, std::string_view text, int foreground, int background) {
    if (text.size() > kScreenColumns || text.empty()) return 0;
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return 0;
    int last = column + static_cast<int>(text.size()) - 1;
    // Text past the right edge is cut, not wrapped: five characters at column 78 fill columns 78
    // to 80.
    if (last > kScreenColumns) last = kScreenColumns;
    std::array<uint8_t, kScreenColumns * 2> cells{};
    uint8_t attr = colorPair(foreground, background);
    for (int i = 0; i <= last - column; ++i) {
        cells[i * 2] = static_cast<uint8_t>(text[i]);
        cells[i * 2 + 1] = attr;
    }
    return restoreRegion(column, row, last, row, cells.data());
}

int charAt(int column, int row) {
    uint8_t cell[2];
    if (!saveRegion(column, row, column, row, cell)) return -1;
    // The sign is kept, so a caller that wants the character code casts back to uint8_t.
    return static_cast<int8_t>(cell[0]);
}

int attrAt(int column, int row) {
    uint8_t cell[2];
    if (!saveRegion(column, row, column, row, cell)) return -1;
    return static_cast<int8_t>(cell[1]);
}

void printCentered(std::string_view text) {
    gotoXY((80 - static_cast<int>(text.size())) / 2, cursorRow());
    // The copy supplies the ending zero that a string_view may lack.
    std::string s(text);
    plainPrint("%s", s.c_str());
}

int currentTextColor() {
    // Keeps the blink bit: attribute 0xC7 gives 135 here and 4 in currentBackColor.
    return textAttribute() & 0x8F;
}
int currentBackColor() {
    return (textAttribute() >> 4) & 7;
}

void writeCellAt(uint8_t character, int column, int row, uint8_t attribute) {
    gotoXY(column, row);
    writeCellBios(character, attribute);
}

void drawButton(std::string_view label, int column, int row, int labelForeground,
                int labelBackground, int surface) {
    int n = static_cast<int>(label.size());
    putStringAt(column, row, label, labelForeground, labelBackground);
    putStringAt(column + n, row, std::string(1, glyph::lowerHalf), 0, surface);
    putStringAt(column + 1, row + 1, std::string(static_cast<size_t>(n), glyph::upperHalf), 0,
                surface);
}

// Writes exactly the cells that drawButton does, so either look fully replaces the other. With
// eight characters at column 37, the label moves from 37-44 to 38-45 and blanks wipe the shadow
// below.
void drawButtonPressed(std::string_view label, int column, int row, int labelForeground,
                       int labelBackground, int surface) {
    int n = static_cast<int>(label.size());
    putStringAt(column, row, " ", 0, surface);
    putStringAt(column + 1, row, label, labelForeground, labelBackground);
    putStringAt(column + 1, row + 1, std::string(static_cast<size_t>(n), ' '), 0, surface);
}
