#include "calendar/date_state.h"

#include <gtest/gtest.h>

#include "tests/calendar/calendar_support.h"

namespace {

// Each move keeps the date it left and the days it covered, for the day-count line and F4.
TEST(MoveToDate, KeepsTheDateLeftAndTheDaysCovered) {
    CalendarDate date = kReferenceDate;
    EXPECT_EQ(moveToDate(TargetDate{1997, 8, 5}, date), 1);
    EXPECT_TRUE(sameDate(date, calendarDate(1997, 8, 5)));
    EXPECT_EQ(dayCount, 9695);
    EXPECT_TRUE(sameDate(previousDate, kReferenceDate));

    moveToDate(TargetDate{1997, 8, 5}, date);  // the same date again
    EXPECT_EQ(dayCount, 0);
    EXPECT_TRUE(sameDate(previousDate, date));

    moveToDate(TargetDate{1997, 7, 31}, date);  // backwards: still a positive count
    EXPECT_EQ(dayCount, 5);
    EXPECT_TRUE(sameDate(previousDate, calendarDate(1997, 8, 5)));
}

}  // namespace
