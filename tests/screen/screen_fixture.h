// A screen full of a known pattern, so that a dialog that leaves anything behind, or
// draws outside its rectangle, shows up.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/input.h"
#include "tests/support/screen_test.h"

class PatternScreenTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mouseActive = false;  // the flag belongs to the program, not to the backend
        auto& cells = videoMemory().cells;
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c)
                cells[r][c] = Cell{static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                                   static_cast<uint8_t>(0x10 + (r + c) % 0x60)};
        gotoXY(5, 3);
        setTextColor(14 + 128);
        setTextBackground(1);
        before = videoMemory();
    }

    // Screen, cursor, cursor shape and colours exactly as they were.
    void expectUntouched() {
        const VideoMemory& now = videoMemory();
        EXPECT_TRUE(now.cells == before.cells) << headless::screenDump();
        EXPECT_EQ(now.cursorColumn, before.cursorColumn);
        EXPECT_EQ(now.cursorRow, before.cursorRow);
        EXPECT_EQ(now.cursorShape, before.cursorShape);
        EXPECT_EQ(now.textAttribute, before.textAttribute);
    }

    VideoMemory before;
};

// Compares a rectangle with expected characters (UTF-8 rows) and attribute classes: one
// letter a cell, looked up in legend; '.' means the cell exactly as it was before (its
// character in the row text is then not looked at).
struct AttrLegend {
    char letter;
    int attr;
};

inline void expectCells(const VideoMemory& before, int left, int top,
                        const std::vector<std::string>& rows, const std::vector<std::string>& attrs,
                        const std::vector<AttrLegend>& legend) {
    ASSERT_EQ(rows.size(), attrs.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        int row = top + static_cast<int>(i);
        std::u32string glyphs;
        for (size_t at = 0; at < rows[i].size();) glyphs += cp437::decodeUtf8(rows[i], at);
        ASSERT_EQ(glyphs.size(), attrs[i].size()) << "row " << row << " of the expectation";
        for (size_t k = 0; k < glyphs.size(); ++k) {
            int column = left + static_cast<int>(k);
            const Cell& now = videoMemory().cells[row - 1][column - 1];
            const Cell& was = before.cells[row - 1][column - 1];
            char cls = attrs[i][k];
            if (cls == '.') {
                EXPECT_EQ(now, was) << "column " << column << " row " << row;
                continue;
            }
            int want = -1;
            for (const auto& l : legend)
                if (l.letter == cls) want = l.attr;
            EXPECT_EQ(cp437::kToUnicode[now.ch], glyphs[k])
                << "column " << column << " row " << row;
            EXPECT_EQ(now.attr, want) << "column " << column << " row " << row;
        }
    }
}
