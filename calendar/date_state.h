// The shell's moves on its date: each keeps the date it started from and the days it
// covered, which the day-count line shows and F4 goes back to.
#pragma once

#include <cstdint>

#include "date/calendar_date.h"

// The date the last moveToDate started from, and the days it covered (never negative).
extern CalendarDate previousDate;
extern int32_t dayCount;

// Sets previousDate, then walks the date to the target and keeps the count. The target
// must be valid. Returns 1.
int moveToDate(const TargetDate& target, CalendarDate& date);
// Moves to the system date.
void moveToToday(CalendarDate& date);
