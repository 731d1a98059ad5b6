/*
 * Turns a diary page into iCalendar text and reads it back. A page travels twice in an item: as
 * plain summary and description for people, and as its exact bytes in a private property. Writing
 * goes through layPage, whether the item is built new or updated, so both paths give the same
 * fields. Reading parses the text, picks the page's component, settles the day from the UID or the
 * start, then tries the record. Parsed trees are owned by Component; the bare component pointers
 * are borrowed from them.
 */
#include "tools/sincrex/page_item.h"

#include <libical/ical.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/paginex/page_render.h"

namespace {

// Written by layPage and matched exactly on reading. With another name here, items already written
// would read back without their record.
constexpr const char* kRecordProperty = "X-VELMORA-PAGE";
// Follows the eight digits of the day in a page's UID. It is what marks an item as ours, so
// changing it turns existing items into foreign ones.
constexpr std::string_view kUidTail = "-diario@velmora";

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The _r call hands over a buffer that the caller must free, hence the copy. A null result becomes
// an empty string.
std::string serialized(icalcomponent* c) {
    char* text = icalcomponent_as_ical_string_r(c);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make four characters, and a short last group is padded with '='. The single byte
// 0x4D gives v = 0x4D0000, indexes 19 and 16, so "TQ==".
std::string base64(const uint8_t* bytes, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (i + 1 < size) v |= uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < size) v |= bytes[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < size ? kBase64[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kBase64[v & 63] : '=';
    }
    return out;
}

// Padding and white space are skipped wherever they stand, and leftover bits short of a byte are
// dropped: "TQ==" gives 12 bits, one byte 0x4D and 4 bits ignored. On false, out may hold the
// bytes decoded so far.
bool unbase64(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=' || c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
        const char* at = std::strchr(kBase64, c);
        // strchr also finds the terminating zero of the table, so a zero character needs its own
        // test or it would count as index 64.
        if (!at || c == '\0') return false;
        v = v << 6 | static_cast<uint32_t>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(v >> bits));
        }
    }
    return true;
}

bool isPageKind(icalcomponent* c) {
    const icalcomponent_kind k = icalcomponent_isa(c);
    return k == ICAL_VEVENT_COMPONENT || k == ICAL_VJOURNAL_COMPONENT;
}

// The page's component: the first VEVENT or VJOURNAL, of the calendar or the item itself.
icalcomponent* pageComponent(icalcomponent* root) {
    // A failed parse arrives here as null, so callers need a single check on the result.
    if (!root) return nullptr;
    if (isPageKind(root)) return root;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
        if (isPageKind(c)) return c;
    return nullptr;
}

// Handles the summary and the description; another kind gives an empty string, as does a missing
// property.
std::string textOf(icalcomponent* c, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return {};
    const char* v = nullptr;
    if (kind == ICAL_SUMMARY_PROPERTY) v = icalproperty_get_summary(p);
    if (kind == ICAL_DESCRIPTION_PROPERTY) v = icalproperty_get_description(p);
    return v ? v : "";
}

icalproperty* recordProperty(icalcomponent* c) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name && std::string_view(name) == kRecordProperty) return p;
    }
    return nullptr;
}

// The day an item starts on, as its reader's calendar shows it.
bool startDay(icalcomponent* c, PageDay& day) {
    icaltimetype start = icalcomponent_get_dtstart(c);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) return false;
    // A time tied to a zone is a moment, and its day depends on where it is read: 23:30 UTC on the
    // 9th is the 10th one hour east. Dates and floating times skip this and keep the day as
    // written.
    if (!start.is_date && (icaltime_is_utc(start) || start.zone)) {
        const time_t t = icaltime_as_timet_with_zone(start, start.zone);
        std::tm local{};
        if (!localtime_r(&t, &local)) return false;
        day = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
        return true;
    }
    day = {start.year, start.month, start.day};
    return true;
}

void setText(icalcomponent* c, icalproperty_kind kind, const std::string& value) {
    // Removes every property of the kind, so no second summary or description survives. Removing
    // only detaches the property, so it must be freed as well.
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
    // Empty text leaves the item without the property rather than with a blank one.
    if (value.empty()) return;
    icalcomponent_add_property(c, kind == ICAL_SUMMARY_PROPERTY
                                      ? icalproperty_new_summary(value.c_str())
                                      : icalproperty_new_description(value.c_str()));
}

void setStamp(icalcomponent* c, icalproperty_kind kind, std::time_t stamp) {
    const icaltimetype t = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
    if (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
    icalcomponent_add_property(c, kind == ICAL_DTSTAMP_PROPERTY ? icalproperty_new_dtstamp(t)
                                                                : icalproperty_new_lastmodified(t));
}

// Text, record and stamps laid into the page's component.
void layPage(icalcomponent* c, const diary::PageRecord& record, std::time_t stamp) {
    setText(c, ICAL_SUMMARY_PROPERTY, pageSummary(record));
    setText(c, ICAL_DESCRIPTION_PROPERTY, pageDescription(record));
    if (icalproperty* p = recordProperty(c)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
    // Deflated: a page is mostly blank cells of one colour (3200 bytes become some 100).
    std::vector<uint8_t> packed(compressBound(record.size()));
    // Room available on entry, bytes written on return. The encoding below must use size, since
    // packed keeps its larger worst-case length.
    uLongf size = packed.size();
    // If deflating fails the record goes in raw; readPageItem takes a payload of exactly the
    // record's length as raw bytes.
    if (compress2(packed.data(), &size, record.data(), record.size(), 9) != Z_OK) {
        packed.assign(record.begin(), record.end());
        size = packed.size();
    }
    icalproperty* x = icalproperty_new_x(base64(packed.data(), size).c_str());
    icalproperty_set_x_name(x, kRecordProperty);
    icalcomponent_add_property(c, x);
    setStamp(c, ICAL_DTSTAMP_PROPERTY, stamp);
    setStamp(c, ICAL_LASTMODIFIED_PROPERTY, stamp);
}

}  // namespace

// Zero padding keeps the day at eight digits, which dayOfPageUid relies on: year 2024, month 3,
// day 9 gives "20240309-diario@velmora".
std::string pageUid(const PageDay& day) {
    char uid[64];
    std::snprintf(uid, sizeof uid, "%04d%02d%02d%s", day.year, day.month, day.day,
                  std::string(kUidTail).c_str());
    return uid;
}

bool dayOfPageUid(std::string_view uid, PageDay& day) {
    // The length test comes first, so the cuts and digit positions below stay within the text.
    if (uid.size() != 8 + kUidTail.size() || uid.substr(8) != kUidTail) return false;
    for (char c : uid.substr(0, 8))
        if (c < '0' || c > '9') return false;
    auto digits = [&uid](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (uid[i] - '0');
        return v;
    };
    day = {digits(0, 4), digits(4, 2), digits(6, 2)};
    // A range test, not a calendar one: day 31 passes in any month. day is already overwritten
    // when this returns false.
    return day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= 31;
}

int readPageItem(std::string_view ics, PageItem& item) {
    item = PageItem{};
    // The parser wants a zero-terminated string, which a string_view does not promise.
    const std::string text(ics);
    Component root(icalparser_parse_string(text.c_str()));
    icalcomponent* c = pageComponent(root.get());
    if (!c) return -1;
    const char* uid = icalcomponent_get_uid(c);
    item.uid = uid ? uid : "";
    item.ours = dayOfPageUid(item.uid, item.day);
    // For our own items the UID decides the day, even if the start was moved. A foreign item has
    // only its start, and without a usable one it is refused.
    if (!item.ours && !startDay(c, item.day)) return -1;
    item.summary = textOf(c, ICAL_SUMMARY_PROPERTY);
    item.description = textOf(c, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty* p = recordProperty(c)) {
        std::vector<uint8_t> bytes;
        const char* value = icalproperty_get_x(p);
        // A damaged record does not fail the read: the item still comes back with its text and
        // without hasRecord.
        if (value && unbase64(value, bytes)) {
            // Capacity on entry, inflated length on return; a shorter result is rejected too. A
            // failed inflate may leave part of its output in item.record, so the record counts
            // only when hasRecord is set.
            uLongf size = item.record.size();
            if (bytes.size() == item.record.size()) {
                std::copy(bytes.begin(), bytes.end(), item.record.begin());
                item.hasRecord = true;
            } else if (uncompress(item.record.data(), &size, bytes.data(), bytes.size()) == Z_OK &&
                       size == item.record.size()) {
                item.hasRecord = true;
            }
        }
    }
    return 0;
}

std::string newPageItem(const PageDay& day, const diary::PageRecord& record,
                        PageComponent component, std::time_t stamp) {
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//velmora//sincrex 1.0//IT"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent* c = component == PageComponent::event ? icalcomponent_new_vevent()
                                                         : icalcomponent_new_vjournal();
    icalcomponent_add_property(c, icalproperty_new_uid(pageUid(day).c_str()));
    // A null date is already marked as date-only, so filling in the three fields gives an all-day
    // start with no time or zone.
    icaltimetype date = icaltime_null_date();
    date.year = day.year;
    date.month = day.month;
    date.day = day.day;
    icalcomponent_add_property(c, icalproperty_new_dtstart(date));
    // An all-day event would otherwise mark the whole day as busy. TRANSP belongs to events, so a
    // journal goes without it.
    if (component == PageComponent::event)
        icalcomponent_add_property(c, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    icalcomponent_add_property(c, icalproperty_new_categories("Diario"));
    layPage(c, record, stamp);
    // From here the calendar owns c and frees it with itself.
    icalcomponent_add_component(calendar.get(), c);
    return serialized(calendar.get());
}

int updatePageItem(std::string_view oldIcs, const diary::PageRecord& record, std::time_t stamp,
                   std::string& out) {
    const std::string text(oldIcs);
    Component root(icalparser_parse_string(text.c_str()));
    icalcomponent* c = pageComponent(root.get());
    if (!c) return -1;
    // Replaces just the fields layPage writes; the UID, the start and other properties added
    // elsewhere stay. On the -1 above, out is left untouched.
    layPage(c, record, stamp);
    // A change the other side's readers can tell from the last one.
    if (icalproperty* seq = icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY))
        icalproperty_set_sequence(seq, icalproperty_get_sequence(seq) + 1);
    // Written from the root, not from c, so the enclosing calendar and its other components are
    // kept.
    out = serialized(root.get());
    return 0;
}

std::string pageDescription(const diary::PageRecord& record) {
    std::string out;
    const std::vector<std::string> rows = pageRows(record.data());
    // The line break goes before each row but the first, so the text has no trailing one: rows "A"
    // and "B" give "A", a break, "B".
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "\n" : "") + rows[i];
    return out;
}

// An empty result makes setText drop the item's summary.
std::string pageSummary(const diary::PageRecord& record) {
    return firstTextRow(pageRows(record.data()));
}
