// A diary page as a vdir item: an iCalendar object (RFC 5545) with one all-day VEVENT or
// VJOURNAL for the day, its readable text in SUMMARY and DESCRIPTION and the whole page
// record (characters and colours, deflated, in base64) in X-VELMORA-PAGE beside it, so that a round
// trip gives the page back byte for byte. Through libical.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "store/diary/page_store.h"

struct PageDay {
    int year = 0, month = 0, day = 0;
};

// "AAAAMMGG-diario@velmora".
std::string pageUid(const PageDay& day);
// The day a UID of ours names; false for any other UID.
bool dayOfPageUid(std::string_view uid, PageDay& day);

struct PageItem {
    std::string uid;
    PageDay day;          // the UID's, else the start's (a day of the calendar)
    bool ours = false;    // the UID is a day's
    std::string summary;  // UTF-8
    std::string description;
    bool hasRecord = false;  // X-VELMORA-PAGE held a whole record
    diary::PageRecord record{};
};

// 0, or -1: no VEVENT or VJOURNAL with a day in it (the item is not a page's).
int readPageItem(std::string_view ics, PageItem& item);

enum class PageComponent { event, journal };

// A new item for the day's page.
std::string newPageItem(const PageDay& day, const diary::PageRecord& record,
                        PageComponent component, std::time_t stamp);
// The item as it was read with the page's new text and record laid in: every other
// property and component stays. 0, or -1 when the old item has no page component.
int updatePageItem(std::string_view oldIcs, const diary::PageRecord& record, std::time_t stamp,
                   std::string& out);

// The page's text as the item shows it: its rows (trailing blanks cut, empty rows at the end
// left out) joined by line ends, and the first row that holds text.
std::string pageDescription(const diary::PageRecord& record);
std::string pageSummary(const diary::PageRecord& record);
