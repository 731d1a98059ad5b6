// The month view whole, cell for cell, with marked days from a store.
#include <gtest/gtest.h>

#include "diary/monthview/month_view.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "tests/diary/monthview/store_fixture.h"
#include "tests/support/golden_screen.h"
#include "tests/support/screen_test.h"

namespace {

using MonthViewGolden = ScreenTest;

TEST_F(MonthViewGolden, SeptemberAsTheGoldenHoldsIt) {
    writeStore({{"03091997.dat", pageWithChar(0, 'x')},
                {"07091997.dat", pageWithAttr(5, 0x4E)},
                {"30091997.dat", pageWithChar(1599, 'z')}});
    headless::mouseAt(1, 1, 0);  // the view drops keys typed before it is drawn
    headless::action([] { EXPECT_TRUE(golden::matchesScreen("month_view")); });
    headless::key(key::esc);
    EXPECT_EQ(runMonthView(CalendarDate{5, 1997, 5, 8, 30}), 0);
    expectScriptDone();
}

}  // namespace
