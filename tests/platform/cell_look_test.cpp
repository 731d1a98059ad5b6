// How a cell attribute looks on terminals with 16, 8 or no colours, without a terminal.
#include "platform/terminal/cell_look.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using terminal::ColorMode;

TEST(CellLook, AttributesInEachColourMode) {
    struct Case {
        uint8_t attribute;
        ColorMode mode;
        const char* look;  // b bold, k blink, r reverse, then foreground/background
    };
    auto describe = [](terminal::CellLook l) {
        std::string out;
        if (l.bold) out += 'b';
        if (l.blink) out += 'k';
        if (l.reverse) out += 'r';
        return out + std::to_string(l.foreground) + "/" + std::to_string(l.background);
    };
    // clang-format off
    for (Case c : {Case{0x07, ColorMode::sixteen, "7/0"},
                   {0x1F, ColorMode::sixteen, "15/4"},
                   {0x4E, ColorMode::sixteen, "11/1"},
                   {0x8E, ColorMode::sixteen, "k11/0"},
                   {0x07, ColorMode::palette, "7/0"},
                   {0x07, ColorMode::eight,   "7/0"},  // set, never the terminal's defaults
                   {0x0F, ColorMode::eight,   "b7/0"},
                   {0x00, ColorMode::eight,   "0/0"},
                   {0x1F, ColorMode::eight,   "b7/4"},
                   {0x71, ColorMode::eight,   "4/7"},
                   {0x9C, ColorMode::eight,   "bk1/4"},
                   {0x07, ColorMode::none,    "-1/-1"},
                   {0x0F, ColorMode::none,    "b-1/-1"},
                   {0x70, ColorMode::none,    "r-1/-1"},
                   {0x9F, ColorMode::none,    "bkr-1/-1"}})
        EXPECT_EQ(describe(terminal::lookOf(c.attribute, c.mode)), c.look)
            << int(c.attribute) << " " << int(c.mode);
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
                   {0xB0, '.'},    {0xB1, ':'}, {0xB2, '%'}, {0xDB, '#'}, {0xFE, '#'},
                   {0xFF, ' '}})
        EXPECT_EQ(terminal::asciiStandIn(c.character), c.standIn) << int(c.character);
    // clang-format on
}

TEST(CellLook, PairsShownSideBySideStayApartInAscii) {
    // Cells the screens set side by side to show a state: the scroll track and its thumb,
    // the shades among themselves, a button's shadows and the surface around them, the
    // focus marks, the day marks and arrows against blanks.
    struct Pair {
        const char* what;
        uint8_t a, b;
    };
    // clang-format off
    for (Pair p : {Pair{"light track, thumb",      0xB0, 0xDB},
                   {"medium track, thumb",         0xB1, 0xDB},
                   {"dark track, thumb",           0xB2, 0xDB},
                   {"light, medium shade",         0xB0, 0xB1},
                   {"medium, dark shade",          0xB1, 0xB2},
                   {"track, blank",                0xB0, ' '},
                   {"thumb, blank",                0xDB, ' '},
                   {"right shadow, surface",       0xDC, ' '},
                   {"lower shadow, surface",       0xDF, ' '},
                   {"right, lower shadow",         0xDC, 0xDF},
                   {"thumb, right shadow",         0xDB, 0xDC},
                   {"thumb, lower shadow",         0xDB, 0xDF},
                   {"left, right half block",      0xDD, 0xDE},
                   {"focus marks",                 0x10, 0x11},
                   {"focus mark, blank",           0x10, ' '},
                   {"day mark, blank",             0xF4, ' '},
                   {"up, down arrow",              0x18, 0x19},
                   {"up, down triangle",           0x1E, 0x1F},
                   {"close box, blank",            0xFE, ' '},
                   {"bullet, blank",               0x07, ' '}})
        EXPECT_NE(terminal::asciiStandIn(p.a), terminal::asciiStandIn(p.b)) << p.what;
    // clang-format on
}

}  // namespace
