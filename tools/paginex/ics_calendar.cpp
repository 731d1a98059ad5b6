/*
 * Builds iCalendar text in pieces that the caller joins in order: icsBegin once, icsEvent for each
 * page, icsEnd once. The opening and each event are made as libical components, serialized and
 * freed on return, so nothing is kept between calls. The caller gets the time from icsStamp and
 * passes it to icsEvent.
 */
#include "tools/paginex/ics_calendar.h"

#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/paginex/paginex_usage.h"

namespace {

// Frees the component along with the properties added to it, so those need no release of their
// own.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The _r call hands over an allocated string, which has to be freed here; a null result gives an
// empty string.
std::string text(icalcomponent* component) {
    char* serialized = icalcomponent_as_ical_string_r(component);
    std::string out = serialized ? serialized : "";
    std::free(serialized);
    return out;
}

// Has to match libical's closing line byte for byte, CR LF included, as icsBegin cuts it off by
// comparison.
constexpr std::string_view kEnd = "END:VCALENDAR\r\n";

}  // namespace

std::string icsBegin() {
    Component calendar(icalcomponent_new_vcalendar());
    const std::string prodid = "-//velmora//paginex " + std::string(kPaginexVersion) + "//IT";
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(prodid.c_str()));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    std::string out = text(calendar.get());
    // The events go between the properties and the end.
    if (out.size() >= kEnd.size() && out.compare(out.size() - kEnd.size(), kEnd.size(), kEnd) == 0)
        out.resize(out.size() - kEnd.size());
    return out;
}

std::string icsEvent(const PageDate& date, const std::string& summary,
                     const std::string& description, std::time_t stamp) {
    Component event(icalcomponent_new_vevent());
    char uid[64];
    std::snprintf(uid, sizeof uid, "%04d%02d%02d-diario@velmora", date.year, date.month, date.day);
    // A null date is marked as a date without a time, which makes DTSTART come out as VALUE=DATE.
    icaltimetype day = icaltime_null_date();
    day.year = date.year;
    day.month = date.month;
    day.day = date.day;
    icalcomponent* e = event.get();
    icalcomponent_add_property(e, icalproperty_new_uid(uid));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                      stamp, 0, icaltimezone_get_utc_timezone())));
    icalcomponent_add_property(e, icalproperty_new_dtstart(day));
    icalcomponent_add_property(e, icalproperty_new_summary(summary.c_str()));
    icalcomponent_add_property(e, icalproperty_new_description(description.c_str()));
    icalcomponent_add_property(e, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    icalcomponent_add_property(e, icalproperty_new_categories("Diario"));
    return text(e);
}

std::string icsEnd() {
    return std::string(kEnd);
}

std::time_t icsStamp() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        long long value = std::strtoll(epoch, &end, 10);
        // The whole value has to be a number from 0 up: "12x", "-5" and an empty one fall back to
        // the clock.
        if (end != epoch && *end == '\0' && value >= 0) return static_cast<std::time_t>(value);
    }
    return std::time(nullptr);
}
