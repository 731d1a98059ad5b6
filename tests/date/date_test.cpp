/*
 * Tests the date arithmetic: month lengths, name tables and walkToDate, which changes a date in
 * place, carries its weekday along and returns the days covered without a sign. The calendar
 * treats every fourth year as leap, centuries included, so it matches the Gregorian one only
 * between the Februaries of 1900 and 2100. Random dates are therefore drawn from 1901 to 2099 and
 * checked against std::chrono, while dates beyond that are checked against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "date/date_walk.h"
#include "tests/date/date_support.h"

namespace {

TEST(DaysInMonth, EveryFourthYearIsLeapCenturiesIncluded) {
    struct Case {
        int month, year, days;
    } cases[] = {
        {0, 1997, 31}, {1, 1997, 28}, {1, 1996, 29}, {1, 1900, 29}, {1, 2100, 29},  {1, 2000, 29},
        {1, 0, 29},    {1, 1, 28},    {2, 1997, 31}, {3, 1997, 30}, {4, 1997, 31},  {5, 1997, 30},
        {6, 1997, 31}, {7, 1997, 31}, {8, 1997, 30}, {9, 1997, 31}, {10, 1997, 30}, {11, 1997, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

// The padding is part of the names, because screen texts are built from them as they stand.
// Weekdays start with Sunday at 0, the same numbering as c_encoding in gregorianWeekday.
TEST(NameTables, ExactTextsWithTheirSpaces) {
    const char* months[] = {" GENNAIO ", "FEBBRAIO",  "  MARZO  ", " APRILE ",
                            " MAGGIO ",  " GIUGNO ",  " LUGLIO ",  " AGOSTO ",
                            "SETTEMBRE", " OTTOBRE ", "NOVEMBRE",  "DICEMBRE"};
    const char* days[] = {"Domenica", "Lunedi",  "Martedi", "Mercoledi",
                          "Giovedi",  "Venerdi", "Sabato"};
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(monthNames[i], months[i]);
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(weekdayNames[i], days[i]);
    for (const char* m : monthNames) EXPECT_LE(std::strlen(m), 9u);
}

TEST(WalkToDate, FromTheReferenceDateToFiveSeptember1997) {
    CalendarDate date = kReferenceDate;
    EXPECT_EQ(walkToDate(TargetDate{1997, 8, 5}, date), 9695);
    EXPECT_EQ(date.day, 5);
    EXPECT_EQ(date.month, 8);
    EXPECT_EQ(date.year, 1997);
    EXPECT_EQ(date.weekday, 5);
    EXPECT_EQ(date.monthLength, 30);
    EXPECT_TRUE(sameDate(dateFromReference(TargetDate{1997, 8, 5}), date));
}

// Walking back from 1971, 1 March 1900 is still a Thursday, but the extra 29 February takes
// Wednesday and pushes the 28th to Tuesday. Forward, 28 February 2100 is a Sunday, the 29th takes
// Monday, and 1 March lands on Tuesday.
TEST(WalkToDate, CenturyYearsDriftBecauseTheyCountAsLeap) {
    struct Case {
        int year, month, day, weekday;
    } cases[] = {
        {1900, 2, 1, 4},                     // Thursday, as in the Gregorian calendar
        {1900, 1, 28, 2},                    // Tuesday: one day off
        {1900, 1, 29, 3},                    // exists here
        {2100, 2, 1, 2},                     // Tuesday, Gregorian says Monday
        {2000, 1, 29, 2}, {2100, 1, 28, 0},  // still Gregorian
    };
    for (const Case& c : cases) {
        CalendarDate date = reachedDate(c.year, c.month, c.day);
        EXPECT_EQ(date.weekday, c.weekday) << c.day << "/" << c.month + 1 << "/" << c.year;
    }
    EXPECT_NE(reachedDate(1900, 1, 28).weekday, gregorianWeekday(1900, 1, 28));
    EXPECT_NE(reachedDate(2100, 2, 1).weekday, gregorianWeekday(2100, 2, 1));
}

TEST(WalkToDate, SameDateCountsZeroAndKeepsTheWeekday) {
    CalendarDate date = calendarDate(1997, 8, 5);
    EXPECT_EQ(walkToDate(TargetDate{1997, 8, 5}, date), 0);
    EXPECT_TRUE(sameDate(date, calendarDate(1997, 8, 5)));
}

TEST(WalkToDate, BackwardAndForwardAcrossYearsMatchTheCount) {
    CalendarDate date = calendarDate(2000, 0, 1);
    EXPECT_EQ(walkToDate(TargetDate{1999, 11, 31}, date), 1);
    EXPECT_EQ(date.weekday, 5);
    // The walk goes on from 31 December 1999: 1 day to New Year, 366 for 2000, then January and
    // February 2001.
    EXPECT_EQ(walkToDate(TargetDate{2001, 2, 1}, date), 1 + 366 + 31 + 28);
    EXPECT_EQ(date.weekday, gregorianWeekday(2001, 2, 1));
}

TEST(WalkToDate, JumpsOfThousandsOfYearsStayConsistent) {
    CalendarDate date = reachedDate(0, 0, 1);
    CalendarDate far = date;
    // The count runs to 3,652,499, far beyond 16 bits. It is one less than the number of days in
    // the range, as the first day is the starting point.
    int32_t forward = walkToDate(TargetDate{9999, 11, 31}, far);
    // Every fourth year leap: 10000 years are 2500 x 1461 days.
    EXPECT_EQ(forward, 2500 * 1461 - 1);
    EXPECT_EQ(walkToDate(TargetDate{0, 0, 1}, far), forward);
    EXPECT_EQ(far.weekday, date.weekday);
}

// Pairs of random dates in the range where the calendar is Gregorian.
TEST(WalkToDate, AgreesWithTheGregorianCalendarFrom1901To2099) {
    // A fixed seed, so that a failing pair comes up again on the next run.
    std::mt19937 rng(19970905);
    std::uniform_int_distribution<int> yearOf(1901, 2099), monthOf(0, 11);
    auto randomDate = [&](int& y, int& m, int& d) {
        y = yearOf(rng);
        m = monthOf(rng);
        // The day is drawn last because its upper limit depends on the month and year just chosen.
        d = std::uniform_int_distribution<int>(1, daysInMonth(m, y))(rng);
    };
    for (int i = 0; i < 5000; ++i) {
        int y1, m1, d1, y2, m2, d2;
        randomDate(y1, m1, d1);
        randomDate(y2, m2, d2);
        CalendarDate date = calendarDate(y1, m1, d1);
        int32_t count = walkToDate(TargetDate{static_cast<int16_t>(y2), static_cast<int16_t>(m2),
                                              static_cast<int16_t>(d2)},
                                   date);
        auto days = (gregorian(y2, m2, d2) - gregorian(y1, m1, d1)).count();
        // ASSERT ends the test at the first wrong pair instead of reporting thousands.
        ASSERT_EQ(count, days < 0 ? -days : days)
            << d1 << "/" << m1 + 1 << "/" << y1 << " -> " << d2 << "/" << m2 + 1 << "/" << y2;
        ASSERT_EQ(date.weekday, gregorianWeekday(y2, m2, d2));
        ASSERT_EQ(date.monthLength, daysInMonth(m2, y2));
    }
}

// The weekday is carried move after move, never computed afresh.
TEST(WalkToDate, WeekdayCarriedAlongAChainOfMoves) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> yearOf(1901, 2099), monthOf(0, 11);
    // The date is set once and never renewed in the loop, so a weekday error in one move would
    // carry into the following ones.
    CalendarDate date = reachedDate(1901, 0, 1);
    for (int i = 0; i < 2000; ++i) {
        int y = yearOf(rng), m = monthOf(rng);
        int d = std::uniform_int_distribution<int>(1, daysInMonth(m, y))(rng);
        walkToDate(
            TargetDate{static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d)},
            date);
        ASSERT_EQ(date.weekday, gregorianWeekday(y, m, d)) << d << "/" << m + 1 << "/" << y;
    }
}

}  // namespace
