/*
 * Runs a table of keys through movedByKey with 16 lines shown, then one key that it leaves to the
 * caller.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screen/input.h"
#include "screen/list_scroll.h"

namespace {

TEST(ListKeys, MoveTheSelectionAndScrollTheFewestLines) {
    struct Case {
        int count, selected, top;
        KeyCode k;
        int wantSelected, wantTop;
    };
    // PgDn moves by a whole window: from 3 to 19, where top 4 is the smallest that shows it (19 -
    // 15). From 30 it stops at 39.
    const std::vector<Case> cases = {
        {40, 0, 0, key::up, 0, 0},     {40, 0, 0, key::down, 1, 0},
        {40, 15, 0, key::down, 16, 1}, {40, 16, 1, key::up, 15, 1},
        {40, 1, 1, key::up, 0, 0},     {40, 3, 0, key::pgDn, 19, 4},
        {40, 19, 4, key::pgUp, 3, 3},  {40, 30, 24, key::pgDn, 39, 24},
        {40, 5, 0, key::end, 39, 24},  {40, 39, 24, key::home, 0, 0},
        {3, 1, 0, key::pgDn, 2, 0},    {3, 2, 0, key::end, 2, 0},
        {0, 0, 0, key::down, 0, 0},
    };
    for (const Case& c : cases) {
        ListPosition p{c.top, c.selected};
        // A list key counts as handled even when nothing can move, as in the empty list.
        EXPECT_TRUE(movedByKey(p, c.count, 16, c.k));
        EXPECT_EQ(p, (ListPosition{c.wantTop, c.wantSelected}))
            << c.count << " " << c.selected << " " << c.k;
    }
    ListPosition p{0, 5};
    EXPECT_FALSE(movedByKey(p, 40, 16, key::enter));
    EXPECT_EQ(p, (ListPosition{0, 5}));
}

}  // namespace
