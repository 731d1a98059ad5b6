#pragma once

#include "calendar/date.h"

// The month at a glance, with the days that carry diary pages marked; gives the screen
// back exactly as it found it.
void showMonthView(const CalendarDate& date);
