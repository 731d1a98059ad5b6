// The texts of the results window: the date of a page, the part of its matching row that
// fits a line, the counter.
#pragma once

#include <string>

#include "store/diary/store_search.h"

// "05/09/1997 Ven": the day and the first three letters of its weekday, as the calendar
// counts weekdays.
std::string hitDate(const PageHit& hit);

// The first cell of the row shown in a line `width` cells wide: the row's first non-blank
// cell when the match then fits, otherwise the start of a word a little before the match.
// row holds the characters of the hit's matching row.
int excerptStart(const PageHit& hit, const RowText& row, int width);

// "1 pagina", "12 pagine".
std::string pagesCounter(std::size_t pages);
