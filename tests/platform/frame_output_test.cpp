// The frames the terminal backend writes, without a terminal: sequences of an ANSI
// terminal with 16 colours, in readable stand-ins (<fg N>, <bg N>, <at R,C>, ...).
#include "platform/terminal/frame_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using terminal::ShownScreen;
using terminal::TerminalSequences;

TerminalSequences sequences() {
    TerminalSequences sq;
    sq.colors = terminal::ColorMode::sixteen;
    for (int i = 0; i < 256; ++i) sq.glyphs[i] = std::string(1, static_cast<char>(i));
    sq.glyphs[0xDB] = "\xE2\x96\x88";  // a glyph of three bytes
    for (int c = 0; c < 16; ++c) sq.foreground[c] = "<fg " + std::to_string(c) + ">";
    for (int c = 0; c < 8; ++c) sq.background[c] = "<bg " + std::to_string(c) + ">";
    sq.resetAttributes = "<reset>";
    sq.bold = "<bold>";
    sq.blink = "<blink>";
    sq.reverse = "<rev>";
    sq.hideCursor = "<hide>";
    sq.showCursor = "<show>";
    sq.clear = "<clear>";
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c)
            sq.moves.push_back("<at " + std::to_string(r) + "," + std::to_string(c) + ">");
    return sq;
}

class FrameOutput : public ::testing::Test {
  protected:
    // The frame after the first, full one.
    std::string next() {
        std::string out;
        terminal::appendFrame(out, shown, vm, sq);
        return out;
    }
    void SetUp() override {
        vm.cursorColumn = 1;
        vm.cursorRow = 4;
        next();
    }
    void put(int column, int row, char ch, uint8_t attr) {
        vm.cells[row - 1][column - 1] = Cell{static_cast<uint8_t>(ch), attr};
    }
    TerminalSequences sq = sequences();
    ShownScreen shown;
    VideoMemory vm;
};

TEST_F(FrameOutput, TheFirstFrameClearsAndDrawsEveryCellOnce) {
    ShownScreen fresh;
    std::string out;
    terminal::appendFrame(out, fresh, vm, sq);
    EXPECT_EQ(out.rfind("<reset><clear><fg 7><bg 0>", 0), 0u) << out.substr(0, 40);
    // Each row from the second on starts with a jump (after the last column the cursor
    // place is the terminal's), and the cursor goes home at the end: no other jumps.
    size_t jumps = 0;
    for (size_t at = out.find("<at"); at != std::string::npos; at = out.find("<at", at + 1))
        ++jumps;
    EXPECT_EQ(jumps, 25u);
    EXPECT_NE(out.find(std::string(80, ' ') + "<at 2,1>" + std::string(80, ' ') + "<at 3,1>"),
              std::string::npos);
    EXPECT_EQ(out.find("<fg"), out.rfind("<fg")) << "one colour for the whole blank screen";
}

TEST_F(FrameOutput, NothingChangedNothingWritten) {
    EXPECT_EQ(next(), "");
}

TEST_F(FrameOutput, ACharacterTypedAtTheCursorIsOneGlyphAndNoReset) {
    put(1, 4, 'x', 7);
    vm.cursorColumn = 2;
    EXPECT_EQ(next(), "x");  // the cursor stood there and moves on with the glyph
    put(2, 4, 'y', 7);
    vm.cursorColumn = 3;
    EXPECT_EQ(next(), "y");
}

TEST_F(FrameOutput, OnlyTheColourThatChangesIsSent) {
    put(10, 2, 'a', 0x1F);  // white on blue
    put(11, 2, 'b', 0x1F);
    put(12, 2, 'c', 0x1E);  // yellow on blue
    put(13, 2, 'd', 0x4E);  // yellow on red
    EXPECT_EQ(next(), "<at 2,10><fg 15><bg 4>ab<fg 11>c<bg 1>d<at 4,1>");
}

TEST_F(FrameOutput, AttributesTurnedOffNeedAResetThenTheColours) {
    put(5, 3, 'k', 0x87);  // blinking
    EXPECT_EQ(next(), "<at 3,5><blink>k<at 4,1>");
    put(6, 3, 'n', 0x07);
    EXPECT_EQ(next(), "<at 3,6><reset><fg 7><bg 0>n<at 4,1>");
}

TEST_F(FrameOutput, AShortGapOfUnchangedCellsIsWrittenAgainALongOneJumped) {
    put(1, 2, 'a', 7);
    put(4, 2, 'b', 7);   // two unchanged blanks between: written again
    put(20, 2, 'c', 7);  // a long gap: a jump
    EXPECT_EQ(next(), "<at 2,1>a  b<at 2,20>c<at 4,1>");
    put(8, 2, 'd', 0x1F);
    put(10, 2, 'e', 0x1F);  // the blank between has another look: a jump
    EXPECT_EQ(next(), "<at 2,8><fg 15><bg 4>d<at 2,10>e<at 4,1>");
}

TEST_F(FrameOutput, TheCursorIsShownOrHiddenOnlyWhenThatChanges) {
    vm.cursorShape = CursorShape::hidden;
    EXPECT_EQ(next(), "<hide>");
    vm.cursorColumn = 9;
    EXPECT_EQ(next(), "<at 4,9>");
    vm.cursorShape = CursorShape::normal;
    EXPECT_EQ(next(), "<show>");
}

TEST_F(FrameOutput, AfterTheLastColumnTheCursorPlaceIsTheTerminals) {
    put(80, 5, 'z', 7);
    put(1, 6, 'w', 7);
    vm.cursorColumn = 2;
    vm.cursorRow = 6;
    EXPECT_EQ(next(), "<at 5,80>z<at 6,1>w");
}

TEST_F(FrameOutput, TheBottomRightCellIsLeftAloneWhereWritingItScrolls) {
    sq.lastCellScrolls = true;
    put(79, 25, 'a', 7);
    put(80, 25, 'b', 7);
    EXPECT_EQ(next(), "<at 25,79>a<at 4,1>");
    EXPECT_EQ(next(), "");  // and not tried again
}

TEST_F(FrameOutput, GlyphsOfSeveralBytes) {
    put(3, 3, static_cast<char>(0xDB), 7);
    EXPECT_EQ(next(), "<at 3,3>\xE2\x96\x88<at 4,1>");
}

}  // namespace
