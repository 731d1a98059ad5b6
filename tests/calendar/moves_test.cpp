/*
 * Tests the date moves behind the keys: each takes a CalendarDate, changes it in place and answers
 * how much must be redrawn. Moves that go through moveToDate also leave the old date and the
 * number of days covered in calendarState. The tests therefore put known values there before a
 * move and check afterwards whether they were replaced or left alone. One table covers ordinary
 * moves, a second the two ends of the year range, and a last test calls moveToDate directly.
 */
#include "calendar/moves.h"

#include <gtest/gtest.h>

#include "tests/calendar/calendar_support.h"

namespace {

using Move = Redraw (*)(CalendarDate&);

struct MoveCase {
    const char* name;
    Move move;
    int year, month, day;        // start (month from 0)
    int toYear, toMonth, toDay;  // result
    // In the table below, grid goes with staying in the month and full with entering another
    // month.
    Redraw redraw;
    bool walks;  // moveToDate ran (calendarState.previousDate replaced)
};

// Week moves stay inside the month: 21 + 7 = 28 still fits February 1997, while 25 + 7 = 32 does
// not, so the date stays and grid is returned without a walk. Home on day 1 does walk, to the same
// date. Month and year moves clip the day to the target month, so 31 January becomes 28 February.
const MoveCase kMoveCases[] = {
    {"Right mid-month", nextDay, 1997, 8, 5, 1997, 8, 6, Redraw::grid, true},
    {"Right on the last day", nextDay, 1999, 11, 31, 2000, 0, 1, Redraw::full, true},
    {"Right on 28 Feb of a leap year", nextDay, 1996, 1, 28, 1996, 1, 29, Redraw::grid, true},
    {"Left mid-month", previousDay, 1997, 8, 5, 1997, 8, 4, Redraw::grid, true},
    {"Left on 1 January", previousDay, 2000, 0, 1, 1999, 11, 31, Redraw::full, true},
    {"Left on 1 March", previousDay, 1997, 2, 1, 1997, 1, 28, Redraw::full, true},
    {"Down with a week left", nextWeek, 1997, 1, 21, 1997, 1, 28, Redraw::grid, true},
    {"Down near the month end", nextWeek, 1997, 1, 25, 1997, 1, 25, Redraw::grid, false},
    {"Up after the first week", previousWeek, 1997, 8, 8, 1997, 8, 1, Redraw::grid, true},
    {"Up in the first week", previousWeek, 1997, 8, 7, 1997, 8, 7, Redraw::grid, false},
    {"Home", firstDayOfMonth, 1997, 8, 5, 1997, 8, 1, Redraw::grid, true},
    {"Home on day 1", firstDayOfMonth, 1997, 8, 1, 1997, 8, 1, Redraw::grid, true},
    {"End", lastDayOfMonth, 1997, 8, 5, 1997, 8, 30, Redraw::grid, true},
    {"Ctrl+W clips the day", nextMonth, 1997, 0, 31, 1997, 1, 28, Redraw::full, true},
    {"Ctrl+W in December", nextMonth, 1997, 11, 15, 1998, 0, 15, Redraw::full, true},
    {"Ctrl+Q from 31 March", previousMonth, 1997, 2, 31, 1997, 1, 28, Redraw::full, true},
    {"Ctrl+Q from 31 March leap", previousMonth, 1996, 2, 31, 1996, 1, 29, Redraw::full, true},
    {"Ctrl+Q in January", previousMonth, 1997, 0, 10, 1996, 11, 10, Redraw::full, true},
    {"Ctrl+X from 29 Feb", nextYear, 2000, 1, 29, 2001, 1, 28, Redraw::full, true},
    {"Ctrl+Z from 29 Feb", previousYear, 2000, 1, 29, 1999, 1, 28, Redraw::full, true},
    {"next month start", firstDayOfNextMonth, 1997, 11, 5, 1998, 0, 1, Redraw::full, true},
    {"previous month end", lastDayOfPreviousMonth, 1997, 2, 5, 1997, 1, 28, Redraw::full, true},
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, ReachTheTargetWithTheRightRedraw) {
    const MoveCase& c = GetParam();
    CalendarDate date = calendarDate(c.year, c.month, c.day);
    // A copy, because the move overwrites date and the start is needed for the comparison with
    // previousDate.
    const CalendarDate start = date;
    calendarState.previousDate = kReferenceDate;
    // No move in the table covers 777 days; the longest is 366, from 29 February 2000 back to 28
    // February 1999. If the value survives, moveToDate did not run.
    calendarState.dayCount = 777;
    EXPECT_EQ(c.move(date), c.redraw);
    EXPECT_TRUE(sameDate(date, calendarDate(c.toYear, c.toMonth, c.toDay)))
        << date.day << "/" << date.month + 1 << "/" << date.year << " wd " << date.weekday;
    if (c.walks) {
        EXPECT_TRUE(sameDate(calendarState.previousDate, start));
        // The expected count comes from std::chrono, independent of the code under test. It is
        // signed there, while dayCount holds the absolute value.
        auto days =
            (gregorian(c.toYear, c.toMonth, c.toDay) - gregorian(c.year, c.month, c.day)).count();
        EXPECT_EQ(calendarState.dayCount, days < 0 ? -days : days);
    } else {
        EXPECT_TRUE(sameDate(calendarState.previousDate, kReferenceDate));
        EXPECT_EQ(calendarState.dayCount, 777);
    }
}

// googletest accepts only letters, digits and underscores in these names, so "Ctrl+W clips the
// day" becomes Ctrl_W_clips_the_day. Names in the table must stay different after the replacement,
// as duplicates are rejected.
INSTANTIATE_TEST_SUITE_P(Table, Moves, ::testing::ValuesIn(kMoveCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// At the ends of the years 0 ... 9999 a move that would leave them does nothing.
TEST(MovesAtTheRangeEnds, RefuseToLeaveYearsZeroToNineThousandNineHundredNinetyNine) {
    struct Case {
        const char* name;
        Move move;
        int year, month, day;
    } cases[] = {
        {"Ctrl+X in 9999", nextYear, 9999, 5, 10},
        {"Ctrl+W in December 9999", nextMonth, 9999, 11, 10},
        {"Right on 31/12/9999", nextDay, 9999, 11, 31},
        {"Ctrl+Z in year 0", previousYear, 0, 5, 10},
        {"Ctrl+Q in January 0", previousMonth, 0, 0, 10},
        {"Left on 01/01/0000", previousDay, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // These years lie outside 1901 to 2099, where calendarDate would supply a Gregorian
        // weekday the program does not share, so the date is carried from the reference date.
        CalendarDate date = reachedDate(c.year, c.month, c.day);
        const CalendarDate before = date;
        calendarState.previousDate = kReferenceDate;
        calendarState.dayCount = 55;
        // A refused move here answers none, unlike the week moves, which answer grid even when the
        // date stays.
        EXPECT_EQ(c.move(date), Redraw::none) << c.name;
        EXPECT_TRUE(sameDate(date, before)) << c.name;
        EXPECT_TRUE(sameDate(calendarState.previousDate, kReferenceDate)) << c.name;
        EXPECT_EQ(calendarState.dayCount, 55) << c.name;
    }
    // The last moves inside the range still work.
    CalendarDate date = reachedDate(9999, 11, 30);
    EXPECT_EQ(nextDay(date), Redraw::grid);
    EXPECT_EQ(date.day, 31);
    date = reachedDate(9998, 11, 31);
    EXPECT_EQ(nextDay(date), Redraw::full);
    EXPECT_EQ(date.year, 9999);
    date = reachedDate(0, 0, 2);
    EXPECT_EQ(previousDay(date), Redraw::grid);
    EXPECT_EQ(date.day, 1);
    date = reachedDate(1, 3, 2);
    EXPECT_EQ(previousYear(date), Redraw::full);
    EXPECT_EQ(date.year, 0);
}

// Each move keeps the date it left and the days it covered, for the day-count line and F4.
TEST(MoveToDate, KeepsTheDateLeftAndTheDaysCovered) {
    CalendarDate date = kReferenceDate;
    EXPECT_EQ(moveToDate(TargetDate{1997, 8, 5}, date), 1);
    EXPECT_TRUE(sameDate(date, calendarDate(1997, 8, 5)));
    EXPECT_EQ(calendarState.dayCount, 9695);
    EXPECT_TRUE(sameDate(calendarState.previousDate, kReferenceDate));

    // Moving to the current date still counts as a move: previousDate is replaced by that same
    // date and the count drops to 0.
    moveToDate(TargetDate{1997, 8, 5}, date);  // the same date again
    EXPECT_EQ(calendarState.dayCount, 0);
    EXPECT_TRUE(sameDate(calendarState.previousDate, date));

    moveToDate(TargetDate{1997, 7, 31}, date);  // backwards: still a positive count
    EXPECT_EQ(calendarState.dayCount, 5);
    EXPECT_TRUE(sameDate(calendarState.previousDate, calendarDate(1997, 8, 5)));
}

}  // namespace
