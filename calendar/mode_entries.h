// What the calendar shell calls to enter the full-screen modes; the program's entry fills
// them in.
#pragma once

#include <functional>

#include "calendar/shell_state.h"
#include "date/calendar_date.h"

// How a mode shows a day it found: the calendar moves there as a typed date does (the
// day-count line then counts from the date it left) and opens that day's diary page; the
// call returns when the page is left, with the screen as it was before the call.
using OpenDay = std::function<void(const TargetDate& day)>;

// The full-screen modes, filled in by the program's entry; a null entry plays its button
// and does nothing else.
struct ModeEntries {
    int (*diary)(const CalendarDate&) = nullptr;
    void (*monthView)(const CalendarDate&) = nullptr;
    void (*addressBook)() = nullptr;
    // Alt+C, the diary search: it gives the screen back as it found it; the calendar is
    // redrawn afterwards when a found day moved it. eachPass keeps the calendar's clock
    // going while the search's window is open.
    void (*search)(const OpenDay& openDay, const std::function<void()>& eachPass) = nullptr;
};
