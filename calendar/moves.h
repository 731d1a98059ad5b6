// The calendar's moves: each builds a target from the current date and walks there, and
// tells which part of the main screen must be redrawn. Every move keeps the date it
// started from and the days it covered, which the day-count line shows and F4 goes back to.
#pragma once

#include "date/calendar_date.h"

// Sets the shell's calendarState.previousDate, then walks the date to the target and keeps the
// count in its calendarState.dayCount. The target must be valid. Returns 1.
int moveToDate(const TargetDate& target, CalendarDate& date);
// Moves to the system date.
void moveToToday(CalendarDate& date);

enum class Redraw {
    none,  // nothing moved
    grid,  // same month: drawMonth alone
    full,  // the month may have changed: drawCalendarFrame, then drawMonth
};

// Years a move may reach; a move that would leave them does nothing.
inline constexpr int kFirstYear = 0;
inline constexpr int kLastYear = 9999;

Redraw nextDay(CalendarDate& date);
Redraw previousDay(CalendarDate& date);
Redraw nextWeek(CalendarDate& date);
Redraw previousWeek(CalendarDate& date);
Redraw firstDayOfMonth(CalendarDate& date);
Redraw lastDayOfMonth(CalendarDate& date);
Redraw nextMonth(CalendarDate& date);
Redraw previousMonth(CalendarDate& date);
Redraw nextYear(CalendarDate& date);
Redraw previousYear(CalendarDate& date);
Redraw firstDayOfNextMonth(CalendarDate& date);
Redraw lastDayOfPreviousMonth(CalendarDate& date);
