// iCalendar (RFC 5545) for paginex, written with libical: a calendar whose events are
// written one at a time, so that a century of pages never sits in memory at once.
#pragma once

#include <ctime>
#include <string>

#include "tools/paginex/page_render.h"

// From BEGIN:VCALENDAR to the last calendar property, CR LF line ends.
std::string icsBegin();
// One all-day VEVENT: DTSTART;VALUE=DATE, a UID that depends on the day alone, DTSTAMP
// (stamp, UTC), SUMMARY and DESCRIPTION (UTF-8, escaped and folded at 75 octets),
// TRANSP:TRANSPARENT, CATEGORIES:Diario.
std::string icsEvent(const PageDate& date, const std::string& summary,
                     const std::string& description, std::time_t stamp);
// END:VCALENDAR.
std::string icsEnd();

// The moment written as DTSTAMP: now, or SOURCE_DATE_EPOCH when it is set (reproducible
// files).
std::time_t icsStamp();
