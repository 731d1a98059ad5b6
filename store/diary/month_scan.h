// The days of one month that carry a diary page, read from the diary index and archive.
#pragma once

#include <array>
#include <cstdint>

struct DayMark {
    uint16_t marked = 0;
    int64_t recordOffset = 0;
    uint16_t lastDay = 0;
};

// The month view's marks: entry d is day d + 1 of the month being shown; rebuilt on
// every opening of the view, which owns them.
using DayMarks = std::array<DayMark, 31>;

// Clears every entry and flags the last day of a month of monthLength days.
void resetDayMarks(DayMarks& marks, int monthLength);
// month 0-11. 0 with the days of the index marked; -1 when the index cannot be read
// (errorNumber 0 for a missing one, hardError for a critical error).
int findMonthPages(DayMarks& marks, int month, int year);
// 0 with the marks of blank records cleared; -1 when the archive cannot be read.
int dropBlankPages(DayMarks& marks);
