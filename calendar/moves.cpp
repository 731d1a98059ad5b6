/*
 * Turns each calendar move into a target date and walks the current date there. The moves compute
 * year, month and day, walk() refuses years out of range, and moveToDate() makes the change and
 * records the start and the day count in calendarState. A refused move leaves that record as it
 * was. The returned Redraw tells the caller what to draw, since nothing is drawn here.
 */
#include "calendar/moves.h"

#include <algorithm>

#include "calendar/shell_state.h"
#include "date/date_walk.h"
#include "platform/console.h"

int moveToDate(const TargetDate& target, CalendarDate& date) {
    // Must come before the walk, which changes date in place; afterwards the starting day would be
    // lost.
    calendarState.previousDate = date;
    calendarState.dayCount = walkToDate(target, date);
    return 1;
}

void moveToToday(CalendarDate& date) {
    int year, month, day;
    getSystemDate(year, month, day);
    // The system counts months from 1, the calendar from 0.
    moveToDate(TargetDate{static_cast<int16_t>(year), static_cast<int16_t>(month - 1),
                          static_cast<int16_t>(day)},
               date);
}

namespace {

Redraw walk(CalendarDate& date, int year, int month, int day, Redraw redraw) {
    // Tested while the year is still an int, before it is narrowed. Month and day are not checked,
    // so callers must pass valid ones.
    if (year < kFirstYear || year > kLastYear) return Redraw::none;
    moveToDate(TargetDate{static_cast<int16_t>(year), static_cast<int16_t>(month),
                          static_cast<int16_t>(day)},
               date);
    return redraw;
}

// Same day in another month, clipped to that month's length.
Redraw clipped(CalendarDate& date, int year, int month) {
    // Tested here as well, so that daysInMonth is not asked about a year out of range.
    if (year < kFirstYear || year > kLastYear) return Redraw::none;
    // 31 March moved one month on becomes 30 April; moving back then gives 30 March, as the
    // original day is not kept.
    return walk(date, year, month, std::min<int>(date.day, daysInMonth(month, year)), Redraw::full);
}

}  // namespace

Redraw nextDay(CalendarDate& date) {
    if (date.day >= date.monthLength) return firstDayOfNextMonth(date);
    return walk(date, date.year, date.month, date.day + 1, Redraw::grid);
}

Redraw previousDay(CalendarDate& date) {
    if (date.day <= 1) return lastDayOfPreviousMonth(date);
    return walk(date, date.year, date.month, date.day - 1, Redraw::grid);
}

Redraw nextWeek(CalendarDate& date) {
    // A week never crosses the month's end: in a 30-day month day 23 goes to 30, while day 24
    // stays, with the recorded start and count unchanged.
    if (date.day + 7 > date.monthLength) return Redraw::grid;
    return walk(date, date.year, date.month, date.day + 7, Redraw::grid);
}

Redraw previousWeek(CalendarDate& date) {
    // Day 8 goes to 1; days 1 to 7 stay where they are.
    if (date.day <= 7) return Redraw::grid;
    return walk(date, date.year, date.month, date.day - 7, Redraw::grid);
}

Redraw firstDayOfMonth(CalendarDate& date) {
    return walk(date, date.year, date.month, 1, Redraw::grid);
}

Redraw lastDayOfMonth(CalendarDate& date) {
    return walk(date, date.year, date.month, date.monthLength, Redraw::grid);
}

Redraw nextMonth(CalendarDate& date) {
    // December runs into month 0 of the next year; from 9999 that is refused and the date stays.
    if (date.month == 11) return clipped(date, date.year + 1, 0);
    return clipped(date, date.year, date.month + 1);
}

Redraw previousMonth(CalendarDate& date) {
    if (date.month == 0) return clipped(date, date.year - 1, 11);
    return clipped(date, date.year, date.month - 1);
}

Redraw nextYear(CalendarDate& date) {
    return clipped(date, date.year + 1, date.month);
}

Redraw previousYear(CalendarDate& date) {
    return clipped(date, date.year - 1, date.month);
}

Redraw firstDayOfNextMonth(CalendarDate& date) {
    if (date.month == 11) return walk(date, date.year + 1, 0, 1, Redraw::full);
    return walk(date, date.year, date.month + 1, 1, Redraw::full);
}

Redraw lastDayOfPreviousMonth(CalendarDate& date) {
    // December has 31 days, and going through daysInMonth here would mean asking for month -1.
    if (date.month == 0) return walk(date, date.year - 1, 11, 31, Redraw::full);
    return walk(date, date.year, date.month - 1, daysInMonth(date.month - 1, date.year),
                Redraw::full);
}
