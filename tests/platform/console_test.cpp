/*
 * Tests the text console against the headless backend, whose screen is an array of cells in
 * memory. A test sets colours and the cursor with the console calls, prints, then reads characters
 * and attributes back through headless::textAt and attrAt or straight from videoMemory(). Console
 * calls take the column first and count from 1, while videoMemory().cells takes the row first and
 * counts from 0, so position (80, 25) is cells[24][79]. Cursor, current attribute and cells are
 * shared state that the calls change in turn, so the order of the calls in a test matters.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/headless/headless.h"
#include "tests/support/screen_test.h"

namespace {

using ConsoleTest = ScreenTest;

TEST_F(ConsoleTest, ConsolePrintUsesTheCurrentAttributeAndAdvances) {
    setTextColor(14);
    setTextBackground(1);
    gotoXY(10, 3);
    EXPECT_EQ(consolePrint("%s=%d", "n", 42), 4);
    EXPECT_EQ(headless::textAt(10, 3, 4), "n=42");
    // Background 1 goes in the high four bits and foreground 14 in the low four: 1 * 16 + 14 =
    // 0x1E. The text fills columns 10 to 13, so column 14 must keep its 0x07.
    for (int c = 10; c < 14; ++c) EXPECT_EQ(headless::attrAt(c, 3), 0x1E);
    EXPECT_EQ(headless::attrAt(14, 3), 0x07);
    EXPECT_EQ(cursorColumn(), 14);
    EXPECT_EQ(cursorRow(), 3);
}

TEST_F(ConsoleTest, PlainPrintKeepsEachCellsAttribute) {
    videoMemory().cells[4][0].attr = 0x4F;
    videoMemory().cells[4][1].attr = 0x2A;
    // A colour other than the two cells' own, so that a print applying the current attribute would
    // be caught.
    setTextColor(1);
    gotoXY(1, 5);
    plainPrint("ab");
    EXPECT_EQ(headless::textAt(1, 5, 2), "ab");
    EXPECT_EQ(headless::attrAt(1, 5), 0x4F);
    EXPECT_EQ(headless::attrAt(2, 5), 0x2A);
}

TEST_F(ConsoleTest, LineFeedKeepsTheColumnAndCarriageReturnGoesToColumnOne) {
    gotoXY(5, 2);
    // "ab" ends with the cursor at column 7, so after the line feed "cd" starts at (7, 3). The
    // carriage return stays on row 3, where "ef" takes columns 1 and 2.
    consolePrint("ab\ncd\ref");
    EXPECT_EQ(headless::textAt(5, 2, 2), "ab");
    EXPECT_EQ(headless::textAt(7, 3, 2), "cd");
    EXPECT_EQ(headless::textAt(1, 3, 2), "ef");
    EXPECT_EQ(cursorColumn(), 3);
    EXPECT_EQ(cursorRow(), 3);
}

TEST_F(ConsoleTest, WrapsAfterColumn80) {
    gotoXY(79, 1);
    consolePrint("xyz");
    EXPECT_EQ(headless::textAt(79, 1, 2), "xy");
    EXPECT_EQ(headless::textAt(1, 2, 1), "z");
    EXPECT_EQ(cursorColumn(), 2);
    EXPECT_EQ(cursorRow(), 2);
    gotoXY(1, 4);
    consolePrint("%s", std::string(80, 'q').c_str());
    EXPECT_EQ(cursorColumn(), 1);  // a full row leaves the cursor on the next one
    EXPECT_EQ(cursorRow(), 5);
}

TEST_F(ConsoleTest, ScrollsUpAtTheBottom) {
    for (int r = 1; r <= 25; ++r) {
        gotoXY(1, r);
        consolePrint("riga %02d", r);
    }
    // Changed only after the 25 rows are written, so that the row brought in by scrolling can be
    // told from the old ones.
    setTextBackground(2);
    gotoXY(1, 25);
    consolePrint("\nultima");
    EXPECT_EQ(headless::textAt(1, 1, 7), "riga 02");
    EXPECT_EQ(headless::textAt(1, 24, 7), "riga 25");
    EXPECT_EQ(headless::textAt(1, 25, 7), "ultima ");
    EXPECT_EQ(headless::attrAt(80, 25), 0x27);  // the new row takes the current attribute
    EXPECT_EQ(cursorRow(), 25);
    // Wrapping off the last cell scrolls too.
    gotoXY(80, 25);
    // Filling the last cell scrolls at once, without waiting for another character, so the "!" is
    // found one row higher.
    consolePrint("!");
    EXPECT_EQ(headless::textAt(80, 24, 1), "!");
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ConsoleTest, LongFormattedTextIsWrittenWhole) {
    gotoXY(1, 1);
    std::string text(300, 'k');
    EXPECT_EQ(consolePrint("%s", text.c_str()), 300);
    // 300 characters are three rows of 80 and 60 more, which leaves the cursor at column 61 of the
    // fourth row.
    EXPECT_EQ(cursorRow(), 4);
    EXPECT_EQ(cursorColumn(), 61);
}

TEST_F(ConsoleTest, PlainPrintBeforeTakeOverGoesToStandardOutput) {
    videoMemory().takenOver = false;
    plainPrint("velmora %d.%d\n", 1, 2);
    consolePrint("never shown");
    EXPECT_EQ(headless::backend().out, "velmora 1.2\n");
    EXPECT_EQ(headless::rowText(1), std::string(80, ' '));
    videoMemory().takenOver = true;
}

TEST_F(ConsoleTest, StandardOutputIsWrittenInTheTerminalsEncoding) {
    // The real backends write the text themselves: UTF-8, or ASCII stand-ins elsewhere.
    const char* old = std::getenv("LC_ALL");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards old only
    // tells whether the variable was set at all.
    std::string saved = old ? old : "";
    for (auto [locale, expected] :
         {std::pair{"C.UTF-8", "***interruzione città ►\n"}, {"C", "***interruzione citta ?\n"}}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        testing::internal::CaptureStdout();
        const std::string text = "***interruzione citt\x85 \x10\n";
        // The qualified name bypasses virtual dispatch: the base class's own writeStdout runs and
        // its bytes reach the real standard output, where the capture finds them.
        headless::backend().ConsoleBackend::writeStdout(text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// One rectangle with inclusive corners. The result is what saveRegion must return, 1 for done and
// 0 for refused; the name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct RegionCase {
    const char* name;
    int left, top, right, bottom;
    int result;
};

class RegionBounds : public ConsoleTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionBounds, OffScreenRectanglesAreRefused) {
    const RegionCase& p = GetParam();
    std::array<uint8_t, kScreenBytes + 2> buffer;
    buffer.fill(0xAA);
    EXPECT_EQ(saveRegion(p.left, p.top, p.right, p.bottom, buffer.data()), p.result);
    if (p.result == 0) {
        for (uint8_t b : buffer) ASSERT_EQ(b, 0xAA);
        VideoMemory before = videoMemory();
        // The buffer still holds nothing but 0xAA, so a restore that wrote even one cell would
        // make the screen differ from the copy.
        EXPECT_EQ(restoreRegion(p.left, p.top, p.right, p.bottom, buffer.data()), 0);
        EXPECT_TRUE(videoMemory().cells == before.cells);
    } else {
        // Both edges count: Dialog is 39 columns by 11 rows, 429 cells or 858 bytes, so byte 857
        // must have changed and byte 858 must not.
        int cells = (p.right - p.left + 1) * (p.bottom - p.top + 1);
        EXPECT_EQ(buffer[static_cast<size_t>(cells) * 2], 0xAA);  // nothing written beyond
        EXPECT_NE(buffer[static_cast<size_t>(cells) * 2 - 1], 0xAA);
    }
}

// Each refused case breaks a single rule: one edge off the screen, or one pair of edges in the
// wrong order.
INSTANTIATE_TEST_SUITE_P(
    Bounds, RegionBounds,
    ::testing::Values(RegionCase{"WholeScreen", 1, 1, 80, 25, 1},
                      RegionCase{"OneCell", 80, 25, 80, 25, 1},
                      RegionCase{"Dialog", 23, 8, 61, 18, 1},
                      RegionCase{"Column81", 1, 1, 81, 25, 0}, RegionCase{"Row26", 1, 1, 80, 26, 0},
                      RegionCase{"ColumnZero", 0, 1, 5, 1, 0}, RegionCase{"RowZero", 1, 0, 5, 1, 0},
                      RegionCase{"Reversed", 10, 1, 5, 1, 0}, RegionCase{"Upside", 1, 10, 5, 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, RegionRoundTripsTwoBytesACellRowByRow) {
    // Every cell gets its own values: column 1, row 1 is "e" with 0x11, column 3, row 2 is "j"
    // with 0x23. A swap of rows and columns, or of character and attribute, would show.
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r)
            videoMemory().cells[r - 1][c - 1] =
                Cell{static_cast<uint8_t>('a' + c + 3 * r), static_cast<uint8_t>(c + 16 * r)};
    uint8_t saved[12];
    ASSERT_EQ(saveRegion(1, 1, 3, 2, saved), 1);
    const uint8_t expected[12] = {'e', 0x11, 'f', 0x12, 'g', 0x13, 'h', 0x21, 'i', 0x22, 'j', 0x23};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(saved[i], expected[i]) << i;
    ASSERT_EQ(restoreRegion(11, 20, 13, 21, saved), 1);
    EXPECT_EQ(headless::textAt(11, 20, 3), "efg");
    EXPECT_EQ(headless::textAt(11, 21, 3), "hij");
    EXPECT_EQ(headless::attrAt(13, 21), 0x23);
}

TEST_F(ConsoleTest, CursorAndColours) {
    gotoXY(80, 25);
    // Positions off the screen are ignored whole, not clamped: the valid row 5 is not taken
    // either.
    gotoXY(0, 5);
    gotoXY(5, 26);
    EXPECT_EQ(cursorColumn(), 80);
    EXPECT_EQ(cursorRow(), 25);
    setTextBackground(4);
    // Adding 128 sets the blink bit: 0x80 + 0x40 + 0x0F = 0xCF. The next setTextColor replaces
    // blink and foreground together and keeps the background.
    setTextColor(15 + 128);
    EXPECT_EQ(textAttribute(), 0xCF);
    setTextColor(2);
    EXPECT_EQ(textAttribute(), 0x42);
    setTextBackground(9);  // only 0-7
    EXPECT_EQ(textAttribute(), 0x12);
    setCursorShape(CursorShape::hidden);
    EXPECT_EQ(videoMemory().cursorShape, CursorShape::hidden);
}

TEST_F(ConsoleTest, ClearScreenAndBiosCell) {
    setTextBackground(1);
    setTextColor(14);
    gotoXY(7, 7);
    clearScreen();
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 1);
    for (const auto& row : videoMemory().cells)
        for (const Cell& c : row) ASSERT_EQ(c, (Cell{' ', 0x1E}));
    gotoXY(80, 25);
    writeCellBios(0xDB, 0x4E);
    EXPECT_EQ(videoMemory().cells[24][79], (Cell{0xDB, 0x4E}));
    EXPECT_EQ(cursorColumn(), 80);  // the BIOS call does not move the cursor
}

TEST_F(ConsoleTest, DelaysAdvanceTheFakeClock) {
    // One and a half seconds from here pass midnight and leave 50 hundredths.
    headless::setTime(23, 59, 59);
    delayMs(1500);
    int h, m, s, hs;
    getSystemTime(h, m, s, hs);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(hs, 50);
    sleepSeconds(2);
    getSystemTime(h, m, s, hs);
    EXPECT_EQ(s, 2);
}

TEST_F(ConsoleTest, SystemDateAndItsRefusal) {
    EXPECT_EQ(setSystemDate(2001, 2, 3), 0);
    int y, mo, d;
    getSystemDate(y, mo, d);
    EXPECT_EQ(y, 2001);
    EXPECT_EQ(mo, 2);
    EXPECT_EQ(d, 3);
    headless::backend().setDateResult = -1;
    // Cleared first, so that the EPERM checked below can only come from the refused call.
    errno = 0;
    EXPECT_EQ(setSystemDate(2002, 2, 3), -1);
    EXPECT_EQ(errno, EPERM);
    getSystemDate(y, mo, d);
    EXPECT_EQ(y, 2001);
}

}  // namespace
