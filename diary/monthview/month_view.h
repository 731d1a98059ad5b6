#pragma once

#include "date/calendar_date.h"

// The month at a glance, with the days that carry diary pages marked; gives the screen
// back exactly as it found it.
void showMonthView(const CalendarDate& date);
// The same with its result: 0 after the user left, -1 when the screen could not be saved
// (nothing drawn).
int runMonthView(const CalendarDate& date);
