#include "diary/search/result_lines.h"

#include <algorithm>
#include <cstdio>

#include "date/date_walk.h"
#include "diary/search/page_match.h"

namespace {

// Cells of context kept before a match that does not fit from the row's start.
constexpr int kLeadIn = 8;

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

int excerptStart(const PageHit& hit, int width) {
    const int last = kPageColumns - width;  // the start that shows the row's end
    if (last <= 0) return 0;
    int firstText = 0;
    while (firstText < hit.match.first && foldChar(hit.rowText[firstText]) == ' ') ++firstText;
    if (hit.match.end - firstText <= width) return std::min(firstText, last);
    return std::clamp(hit.match.first - kLeadIn, 0, last);
}

std::string pagesCounter(std::size_t pages) {
    return std::to_string(pages) + (pages == 1 ? " pagina" : " pagine");
}
