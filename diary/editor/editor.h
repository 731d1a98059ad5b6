#pragma once

#include "date/calendar_date.h"

// The full-screen editor of one day's page; gives the calendar screen back exactly.
int runDiaryEditor(const CalendarDate& date);  // 0, or -1 when it could not open
