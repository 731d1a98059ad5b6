// The window of the pages a search found, over the calendar: one line per page, newest
// first, the selected one opened through the caller's openDay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "diary/search/open_found_day.h"
#include "store/diary/store_search.h"

// Geometry, columns and rows from 1: the frame, its shadow two columns to the right and
// one row below, and the lines inside.
namespace results {
inline constexpr int kLeft = 3, kRight = 76, kTop = 3, kBottom = 22;
inline constexpr int kFirstLine = kTop + 1, kLines = kBottom - kTop - 1;  // 18 lines
inline constexpr int kDateColumn = kLeft + 2;                             // "05/09/1997 Ven"
inline constexpr int kExcerptColumn = kLeft + 18;  // the matching row from here
inline constexpr int kExcerptWidth = kRight - 2 - kExcerptColumn + 1;
inline constexpr int kCloseColumn = kLeft + 2;  // "[■]" on the top border
}  // namespace results

// Shows the window until Esc or a click on its close box; 0 then, -1 at once when the
// memory to save the screen under it cannot be obtained. text is what was searched (CP437)
// in the store in directory; a page opened and changed so that it no longer holds the text
// leaves the list, and the window closes when none is left.
// eachPass, when given, runs on every pass of the window's loop (the calendar's clock).
int showResults(std::vector<PageHit>& hits, const std::string& text, const OpenFoundDay& openDay,
                const std::function<void()>& eachPass = {}, const char* directory = "ARKIV");
