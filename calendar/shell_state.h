// The calendar shell's state, one record: the program's current date with the last move's
// start and count, the main screen's own state, the user's screen taken at start, and how
// the Ctrl+Break ending leaves the process.
#pragma once

#include <cstdint>

#include "date/calendar_date.h"
#include "screen/screen_save.h"

struct MainScreenState {
    int focusIndex = 1;          // 0-13, see the focus ring
    int scrollTop = 0;           // first help line shown, 0-28
    bool inputBoxDirty = false;  // the input box holds a message the next drawMonth clears
    bool helpBoxDrawn = false;
};

// How onBreak ends the process (std::exit unless a test replaces it).
using ExitFunction = void (*)(int status);

struct CalendarState {
    CalendarDate date = kReferenceDate;          // the one current date of the program
    CalendarDate previousDate = kReferenceDate;  // where the last moveToDate started
    int32_t dayCount = 0;                        // the days it covered, never negative
    MainScreenState screen;
    ScreenSnapshot userScreen;  // the user's screen as it was at start
    ExitFunction exit = nullptr;
};

extern CalendarState calendarState;
