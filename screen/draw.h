// Drawing primitives shared by every screen: coloured text into cells, reading cells
// back, centred status text, the console colours and the push-button looks.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/pc_colour.h"

int putStringAt(int column, int row, std::string_view text, int foreground, int background);
inline int putStringAt(int column, int row, std::string_view text, PcColour foreground,
                       PcColour background) {
    return putStringAt(column, row, text, colourNumber(foreground), colourNumber(background));
}
int charAt(int column, int row);  // signed byte (0x85 reads -123), -1 off the screen
int attrAt(int column, int row);  // signed byte, -1 off the screen
void printCentered(std::string_view text);
int currentTextColor();  // foreground, +128 when blinking
int currentBackColor();
inline int attrForeground(int attribute) {
    return attribute & 15;
}
inline int attrBackground(int attribute) {
    return (attribute >> 4) & 7;
}
void writeCellAt(uint8_t character, int column, int row, uint8_t attribute);
inline uint8_t colorPair(int foreground, int background) {
    return static_cast<uint8_t>((foreground % 16) + 16 * (background % 8));
}

void drawButton(std::string_view label, int column, int row, int labelForeground,
                int labelBackground, int surface);
void drawButtonPressed(std::string_view label, int column, int row, int labelForeground,
                       int labelBackground, int surface);
