// The main screen whole, cell for cell, as it starts and after the focus and the help
// panel have moved.
#include <gtest/gtest.h>

#include <vector>

#include "tests/calendar/loop_support.h"
#include "tests/support/golden_screen.h"

namespace {

using MainScreenGolden = CalendarRun;

TEST_F(MainScreenGolden, ScreensAsTheGoldensHoldThem) {
    check([] { EXPECT_TRUE(golden::matchesScreen("main_screen")); });
    // The focus on "Salva", the help scrolled by two lines, a day further on.
    for (int k : std::vector<int>(8, key::tab)) press(k);
    press(key::pgDn);
    press(key::pgDn);
    press(key::right);
    check([] { EXPECT_TRUE(golden::matchesScreen("main_screen_moved")); });
    quit();
    run();
}

}  // namespace
