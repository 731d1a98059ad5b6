// How a cell attribute looks on terminals with 16, 8 or no colours, without a terminal.
#include "platform/terminal/cell_look.h"

#include <gtest/gtest.h>

namespace {

using terminal::ColorMode;

TEST(CellLook, AttributesInEachColourMode) {
    struct Case {
        uint8_t attribute;
        ColorMode mode;
        attr_t attributes;
        short pair;
    };
    // clang-format off
    for (Case c : {Case{0x07, ColorMode::sixteen, A_NORMAL,          1 + 7},
                   {0x1F, ColorMode::sixteen, A_NORMAL,              1 + 16 + 15},
                   {0x4E, ColorMode::sixteen, A_NORMAL,              1 + 64 + 14},
                   {0x8E, ColorMode::sixteen, A_BLINK,               1 + 14},
                   {0x07, ColorMode::eight,   A_NORMAL,              0},
                   {0x00, ColorMode::eight,   A_NORMAL,              7},
                   {0x1F, ColorMode::eight,   A_BOLD,                8},
                   {0x71, ColorMode::eight,   A_NORMAL,              56 + 6},
                   {0x9C, ColorMode::eight,   A_BOLD | A_BLINK,      8 + 3},
                   {0x07, ColorMode::none,    A_NORMAL,              0},
                   {0x0F, ColorMode::none,    A_BOLD,                0},
                   {0x70, ColorMode::none,    A_REVERSE,             0},
                   {0x9F, ColorMode::none,    A_BLINK | A_REVERSE | A_BOLD, 0}}) {
        terminal::CellLook look = terminal::lookOf(c.attribute, c.mode);
        EXPECT_EQ(look.attributes, c.attributes) << int(c.attribute) << " " << int(c.mode);
        EXPECT_EQ(look.pair, c.pair) << int(c.attribute) << " " << int(c.mode);
    }
    // clang-format on
}

TEST(CellLook, PcColoursAsTerminalColours) {
    // PC: 1 blue, 2 green, 4 red, bright + 8; terminal: 1 red, 4 blue.
    const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(terminal::ansiOf(c), expected[c]) << c;
}

TEST(CellLook, AsciiStandIns) {
    struct Case {
        uint8_t character;
        char standIn;
    };
    // clang-format off
    for (Case c : {Case{'A', 'A'}, {' ', ' '}, {'~', '~'}, {0x00, ' '}, {0x10, '>'},
                   {0x11, '<'},    {0x18, '^'}, {0x19, 'v'}, {0x7F, '^'}, {0x85, 'a'},
                   {0x8A, 'e'},    {0xC9, '+'}, {0xCD, '='}, {0xBA, '|'}, {0xC4, '-'},
                   {0xDB, '#'},    {0xFE, '#'}, {0xFF, ' '}})
        EXPECT_EQ(terminal::asciiStandIn(c.character), c.standIn) << int(c.character);
    // clang-format on
}

}  // namespace
