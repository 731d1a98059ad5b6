// "Cerca nel diario": the search of every diary page from the calendar screen.
//
// How the program wires it (app/ does; this folder includes nothing of the calendar or
// the editor):
//   DiarySearchHooks hooks;
//   hooks.moveCalendar = ...;  // currentDate to the day, frame and month redrawn, as F7
//                              // does after a good date (the day count included)
//   hooks.openPage = ...;      // runDiaryEditor(currentDate): the day's page in the editor
//   runDiarySearch(hooks);     // on Alt+C in the main loop; the screen comes back as it was
//
// runDiarySearch asks for a text in a box, searches the store, and shows the matching
// pages in a window over the calendar, newest first. Opening a result calls moveCalendar
// with the day, then openPage; when the editor returns, the window is there again. Esc in
// the window gives the calendar back exactly as it was (moved to the last day opened, if
// any). A text no page contains is told with showMessage.
#pragma once

#include "date/calendar_date.h"

struct DiarySearchHooks {
    // Moves the calendar to the day and redraws it, as a typed date does.
    void (*moveCalendar)(const TargetDate& day) = nullptr;
    // Opens the day's page in the diary editor and returns when the editor is left, the
    // screen restored.
    void (*openPage)(const TargetDate& day) = nullptr;
};

// 0 when the user has left the search; -1 at once, nothing shown, when the memory to save
// the screen under the box cannot be obtained. A null hook does nothing.
int runDiarySearch(const DiarySearchHooks& hooks);
