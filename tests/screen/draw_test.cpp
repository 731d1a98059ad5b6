/*
 * Checks the drawing helpers by calling them on a patterned screen in memory and reading the cells
 * back. Most checks look at three things: the cells that were drawn, the neighbours that must keep
 * their pattern, and the cursor and colours, which some helpers leave alone and others move or
 * use. Positions given to the helpers count from 1, while the cell array is indexed from 0.
 */
#include "screen/draw.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "tests/screen/screen_fixture.h"

namespace {

using DrawTest = PatternScreenTest;

struct PutCase {
    const char* name;
    int column, row, length;
    int result;
    int firstDrawn, lastDrawn;  // columns; 0 when nothing is drawn
};

class PutStringCases : public DrawTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(PutStringCases, DrawsWithinTheRowOrNothing) {
    const PutCase& p = GetParam();
    std::string text;
    // Neighbouring letters differ, so text drawn one cell off is noticed.
    for (int i = 0; i < p.length; ++i) text += static_cast<char>('a' + i % 26);
    EXPECT_EQ(putStringAt(p.column, p.row, text, 2, 3), p.result);
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c) {
            const Cell& now = videoMemory().cells[r - 1][c - 1];
            // firstDrawn is 0 in the refused cases, which sends every cell to the comparison with
            // the old screen.
            if (p.firstDrawn && r == p.row && c >= p.firstDrawn && c <= p.lastDrawn) {
                EXPECT_EQ(now.ch, text[static_cast<size_t>(c - p.column)]) << c;
                EXPECT_EQ(now.attr, 0x32) << c;
            } else {
                EXPECT_EQ(now, before.cells[r - 1][c - 1]) << "column " << c << " row " << r;
            }
        }
    // Cursor and colours stay.
    EXPECT_EQ(cursorColumn(), before.cursorColumn);
    EXPECT_EQ(cursorRow(), before.cursorRow);
    EXPECT_EQ(textAttribute(), before.textAttribute);
}

// A text of 80 at column 5 is cut to 76 cells and still returns 1, but one of 81 is refused
// outright, even though it could have been cut too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutStringCases,
    ::testing::Values(PutCase{"FullRow", 1, 7, 80, 1, 1, 80},
                      PutCase{"CutAtColumn80", 5, 7, 80, 1, 5, 80},
                      PutCase{"TooLong", 1, 7, 81, 0, 0, 0}, PutCase{"Empty", 3, 7, 0, 0, 0, 0},
                      PutCase{"LastCell", 80, 25, 3, 1, 80, 80},
                      PutCase{"FirstCell", 1, 1, 1, 1, 1, 1}, PutCase{"RowZero", 1, 0, 3, 0, 0, 0},
                      PutCase{"Row26", 1, 26, 3, 0, 0, 0}, PutCase{"ColumnZero", 0, 3, 3, 0, 0, 0},
                      PutCase{"Column81", 81, 3, 3, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The text colour keeps its low four bits and the background its low three: 20 becomes 4 and 9
// becomes 1, giving 0x14. The top bit, which means blinking, stays clear.
TEST_F(DrawTest, ColourPairWrapsAndNeverBlinks) {
    putStringAt(1, 1, "x", 20, 9);
    EXPECT_EQ(headless::attrAt(1, 1), 0x14);
    putStringAt(1, 1, "x", 15, 7);
    EXPECT_EQ(headless::attrAt(1, 1), 0x7F);
    putStringAt(1, 1, "x", 31, 15);
    EXPECT_EQ(headless::attrAt(1, 1), 0x7F);
}

TEST_F(DrawTest, ControlCharactersAreCellsLikeAnyOther) {
    // The zero byte sits before the 'z', so drawing that stopped at a terminator would miss the
    // last cell.
    std::string text = std::string("\x07\x10\x11\x0D\x0A", 5) + std::string(1, '\0') + "z";
    ASSERT_EQ(putStringAt(3, 4, text, 7, 0), 1);
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(videoMemory().cells[3][2 + i].ch, static_cast<uint8_t>(text[i]));
    EXPECT_EQ(cursorRow(), before.cursorRow);
}

TEST_F(DrawTest, CellsReadBackAsSignedBytes) {
    putStringAt(4, 2, "à"_cp, 15, 4);
    videoMemory().cells[1][4] = Cell{0xFF, 0x9F};
    // à is 133 in code page 437, and 133 - 256 = -123. In the same way the attribute 0x9F, 159,
    // reads as -97.
    EXPECT_EQ(charAt(4, 2), -123);
    EXPECT_EQ(attrAt(4, 2), 0x4F);
    EXPECT_EQ(charAt(5, 2), -1);  // 0xFF reads like the off-screen value, as on the PC
    EXPECT_EQ(attrAt(5, 2), -97);
    EXPECT_EQ(charAt(1, 1), 'A');
    for (auto [c, r] : {std::pair{81, 1}, {0, 1}, {1, 0}, {1, 26}, {-5, -5}}) {
        EXPECT_EQ(charAt(c, r), -1);
        EXPECT_EQ(attrAt(c, r), -1);
    }
}

TEST_F(DrawTest, PrintCenteredKeepsTheRowsColours) {
    // Only the row matters to printCentered; the column 9 is ignored. Fifteen characters start at
    // (80 - 15) / 2 = 32 and end at 46, which leaves the cursor at 47.
    gotoXY(9, 12);
    printCentered("nessuna nota...");
    EXPECT_EQ(headless::textAt(32, 12, 15), "nessuna nota...");
    for (int c = 1; c <= kScreenColumns; ++c) {
        EXPECT_EQ(videoMemory().cells[11][c - 1].attr, before.cells[11][c - 1].attr);
        if (c < 32 || c > 46) {
            EXPECT_EQ(videoMemory().cells[11][c - 1], before.cells[11][c - 1]);
        }
    }
    EXPECT_EQ(cursorColumn(), 47);
    EXPECT_EQ(cursorRow(), 12);
    gotoXY(1, 3);
    printCentered("ab");  // (80 - 2) / 2 = 39
    EXPECT_EQ(headless::textAt(39, 3, 2), "ab");
    printCentered("abc");  // 38, rounded down
    EXPECT_EQ(headless::textAt(38, 3, 3), "abc");
}

TEST_F(DrawTest, CurrentColoursComeFromTheTextAttribute) {
    // The added 128 is the blink flag, and currentTextColor gives it back with the colour, 14 +
    // 128 = 142. attrForeground and attrBackground leave it out: 0xCE splits into 14 and 4.
    setTextColor(14 + 128);
    setTextBackground(1);
    EXPECT_EQ(currentTextColor(), 142);
    EXPECT_EQ(currentBackColor(), 1);
    setTextColor(3);
    EXPECT_EQ(currentTextColor(), 3);
    EXPECT_EQ(currentBackColor(), 1);
    EXPECT_EQ(attrForeground(0xCE), 14);
    EXPECT_EQ(attrBackground(0xCE), 4);
}

TEST_F(DrawTest, WriteCellAtLeavesTheCursorOnTheCell) {
    // Column 80 is the telling case, as a cursor that moved on after writing would leave the row.
    writeCellAt(0xDB, 80, 4, 0x1E);
    EXPECT_EQ(videoMemory().cells[3][79], (Cell{0xDB, 0x1E}));
    EXPECT_EQ(cursorColumn(), 80);
    EXPECT_EQ(cursorRow(), 4);
}

TEST_F(DrawTest, ButtonLooks) {
    const std::vector<AttrLegend> legend = {{'L', 0x70}, {'S', 0x40}};
    drawButton(" Vista ", 10, 20, 0, 7, 4);
    expectCells(before, 9, 20, {"x Vista ▄x", "xx▀▀▀▀▀▀▀x"}, {".LLLLLLLS.", "..SSSSSSS."}, legend);
    // The label moves from columns 10 to 16 over to 11 to 17 and covers the ▄, and the shadow row
    // is blanked. Drawing the normal look again must undo all of that.
    drawButtonPressed(" Vista ", 10, 20, 0, 7, 4);
    expectCells(before, 9, 20, {"x  Vista x", "xx       x"}, {".SLLLLLLL.", "..SSSSSSS."}, legend);
    drawButton(" Vista ", 10, 20, 0, 7, 4);
    expectCells(before, 9, 20, {"x Vista ▄x", "xx▀▀▀▀▀▀▀x"}, {".LLLLLLLS.", "..SSSSSSS."}, legend);
}

}  // namespace
