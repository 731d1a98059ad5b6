// The bytes a frame sends for the cells meant as light on black, and for brown, from the
// real terminal descriptions of TERM=xterm (8 colours), screen (8) and xterm-256color:
// both colours are always set, and past 16 colours the PC's own values are drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/terminal_state.h"
// Last: its macros name common words.
#include <term.h>

namespace {

// The start of the first frame of a screen whose cells all hold attr: the reset, the
// clear, and the look of the first cell with its glyph.
std::string firstCell(const char* term, uint8_t attr, bool* described) {
    int fd = open("/dev/null", O_WRONLY);
    int error = 0;
    *described = setupterm(const_cast<char*>(term), fd, &error) == OK;
    close(fd);
    if (!*described) return {};
    terminal::ColorMode mode =
        terminal::colorModeOf(tigetnum("colors"), tigetnum("pairs"), tigetflag("RGB") > 0);
    terminal::TerminalSequences sq = terminal::terminalSequences(mode, false);
    terminal::ShownScreen shown;
    VideoMemory vm;
    for (auto& row : vm.cells)
        for (Cell& cell : row) cell = Cell{'X', attr};
    std::string out;
    terminal::appendFrame(out, shown, vm, sq);
    del_curterm(cur_term);
    return out.substr(0, out.find('X') + 1);
}

TEST(TerminalColours, LightOnBlackAndBrownOnEveryTerminal) {
    struct Case {
        const char* term;
        uint8_t attr;
        std::string frame;
    };
    // The reset and clear each description gives, then the first cell.
    const std::string x = "\033(B\033[m\033[39;49m\033[H\033[2J";
    const std::string scr = "\033[m\017\033[39;49m\033[H\033[J";
    // clang-format off
    for (const Case& c : {
             // The selected day: white on black, bold on 8 colours.
             Case{"xterm", 0x0F, x + "\033[1m\033[37m\033[40mX"},
             {"screen", 0x0F, scr + "\033[1m\033[37m\033[40mX"},
             {"xterm-256color", 0x0F, x + "\033[38;5;231m\033[48;5;16mX"},
             // The input box: light grey on black.
             {"xterm", 0x07, x + "\033[37m\033[40mX"},
             {"screen", 0x07, scr + "\033[37m\033[40mX"},
             {"xterm-256color", 0x07, x + "\033[38;5;248m\033[48;5;16mX"},
             // The colour bar's black swatch.
             {"xterm", 0x00, x + "\033[30m\033[40mX"},
             {"xterm-256color", 0x00, x + "\033[38;5;16m\033[48;5;16mX"},
             // Brown on light grey: the terminal's colour 3 on 8 colours, #AA5500's nearest
             // (#AF5F00) past 16.
             {"xterm", 0x76, x + "\033[33m\033[47mX"},
             {"xterm-256color", 0x76, x + "\033[38;5;130m\033[48;5;248mX"},
        }) {
        SCOPED_TRACE(std::string(c.term) + " attr " + std::to_string(c.attr));
        bool described = false;
        std::string frame = firstCell(c.term, c.attr, &described);
        if (!described) GTEST_SKIP() << "no terminal description for " << c.term;
        EXPECT_EQ(frame, c.frame);
    }
    // clang-format on
}

TEST(TerminalColours, PcValuesAsTheNearestOfThe256) {
    // clang-format off
    const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    // clang-format on
    for (int c = 0; c < 16; ++c) EXPECT_EQ(terminal::palette256Of(c), expected[c]) << c;
    EXPECT_EQ(terminal::pcRgb(6), 0xAA5500u);
}

}  // namespace
