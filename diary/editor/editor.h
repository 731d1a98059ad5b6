#pragma once

#include "date/calendar_date.h"

// The full-screen editor of one day's page; gives the calendar screen back exactly.
int runDiaryEditor(const CalendarDate& date);  // 0, or -1 when it could not open

// On a way out that cuts the visit short (a closed terminal, an end signal, a break): a
// page modified and not saved is kept as a recovered copy, never over the stored page.
void keepUnsavedPage();
