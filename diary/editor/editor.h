#pragma once

#include "calendar/date.h"

// The full-screen editor of one day's page; gives the calendar screen back exactly.
void runDiaryEditor(const CalendarDate& date);
