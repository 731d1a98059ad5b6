#include "diary/search/result_lines.h"

#include <algorithm>
#include <cstdio>

#include "date/date_walk.h"
#include "store/diary/page_match.h"

namespace {

// Cells of context kept before a match that does not fit from the row's start.
constexpr int kLeadIn = 8;
// How far back the excerpt may reach to start at the beginning of a word.
constexpr int kWordBack = 12;

}  // namespace

std::string hitDate(const PageHit& hit) {
    CalendarDate date = dateFromReference(TargetDate{static_cast<int16_t>(hit.year),
                                                     static_cast<int16_t>(hit.month - 1),
                                                     static_cast<int16_t>(hit.day)});
    char text[24];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %.3s", hit.day, hit.month, hit.year,
                  weekdayNames[static_cast<std::size_t>(date.weekday)]);
    return text;
}

int excerptStart(const PageHit& hit, const RowText& row, int width) {
    auto blank = [&](int c) { return foldChar(row[static_cast<std::size_t>(c)]) == ' '; };
    const int first = hit.match.first;
    int firstText = 0;
    while (firstText < first && blank(firstText)) ++firstText;
    if (hit.match.end - firstText <= width) return firstText;
    // A little of what comes before the match, from the start of a word.
    int start = std::max(firstText, first - kLeadIn);
    int wordStart = start;
    for (int back = 0; back < kWordBack && wordStart > firstText && !blank(wordStart - 1); ++back)
        --wordStart;
    if (wordStart == firstText || blank(wordStart - 1)) start = wordStart;  // else mid-word
    while (start < first && blank(start)) ++start;
    return start;
}

std::string pagesCounter(std::size_t pages) {
    return std::to_string(pages) + (pages == 1 ? " pagina" : " pagine");
}
