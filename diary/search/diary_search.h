// "Cerca nel diario": the search of every diary page from the calendar screen.
//
// How the program wires it (app/ does; this folder includes nothing of the calendar or
// the editor): the calendar's Alt+C calls the search mode with its way of opening a day,
//   modes.search = [](const OpenDay& openDay) { runDiarySearch(openDay); };
// where openDay moves the calendar to the day as a typed date does (the day count
// included), opens that day's page in the editor and returns when the editor is left,
// with the screen as it was before the call.
//
// runDiarySearch asks for a text in a box, searches the store, and shows the matching
// pages in a window over the calendar, newest first. Opening a result calls openDay; when
// it returns the window is there again. Esc in the window gives the screen back exactly
// as it was before Alt+C; the calendar redraws itself when a day was opened. A text no
// page contains is told with showMessage.
#pragma once

#include "diary/search/open_found_day.h"

// 0 when the user has left the search; -1 at once, nothing shown, when the memory to save
// the screen cannot be obtained. An empty openDay opens nothing.
// eachPass, when given, runs on every pass of the results window (the caller's clock).
int runDiarySearch(const OpenFoundDay& openDay, const std::function<void()>& eachPass = {});
