// Where a list stands after the wheel, a click on its marks or a selection: a table of
// positions over a list of 40 lines shown 18 at a time.
#include "screen/list_scroll.h"

#include <gtest/gtest.h>

namespace {

constexpr int kCount = 40, kShown = 18;

TEST(ListScroll, ScrollingKeepsTheSelectionShown) {
    struct Case {
        ListPosition from;
        int lines;
        ListPosition to;
    };
    for (Case c : {Case{{0, 0}, 3, {3, 3}},  // the selection follows the first line
                   {{0, 5}, 3, {3, 5}},      // a shown selection stays
                   {{3, 3}, -3, {0, 3}},
                   {{0, 0}, -1, {0, 0}},          // the top: nothing moves
                   {{20, 30}, 60, {22, 30}},      // no further than the last screenful
                   {{22, 39}, -10, {12, 29}}}) {  // the last line shown is the nearest
        EXPECT_EQ(scrolledBy(c.from, kCount, kShown, c.lines), c.to)
            << c.from.top << "," << c.from.selected << " by " << c.lines;
    }
    // A list shorter than the window never scrolls.
    EXPECT_EQ(scrolledBy({0, 2}, 5, kShown, 3), (ListPosition{0, 2}));
}

TEST(ListScroll, SelectingScrollsTheFewestLines) {
    EXPECT_EQ(selectedAt({0, 0}, kCount, kShown, 18), (ListPosition{1, 18}));
    EXPECT_EQ(selectedAt({10, 12}, kCount, kShown, 5), (ListPosition{5, 5}));
    EXPECT_EQ(selectedAt({0, 0}, kCount, kShown, 99), (ListPosition{22, 39}));
}

TEST(ListScroll, MarksCountOnlyWhereLinesLie) {
    // The marks' column 75, the first line on row 4: up on row 4, down on row 21.
    EXPECT_EQ(markAt({0, 0}, kCount, kShown, 75, 4, 75, 4), ScrollMark::none);
    EXPECT_EQ(markAt({0, 0}, kCount, kShown, 75, 4, 75, 21), ScrollMark::down);
    EXPECT_EQ(markAt({22, 22}, kCount, kShown, 75, 4, 75, 21), ScrollMark::none);
    EXPECT_EQ(markAt({22, 22}, kCount, kShown, 75, 4, 75, 4), ScrollMark::up);
    EXPECT_EQ(markAt({5, 5}, kCount, kShown, 75, 4, 74, 4), ScrollMark::none);
    EXPECT_EQ(mouseScrollLines(2, ScrollMark::none), 2 * kWheelLines);
    EXPECT_EQ(mouseScrollLines(0, ScrollMark::up), -1);
}

}  // namespace
