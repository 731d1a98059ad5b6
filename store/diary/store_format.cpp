/*
 * Builds the date keys that stand as lines in the diary index, reads the index back line by line,
 * and fills and tests the fixed-size page records. findKey runs on forEachIndexLine, which feeds
 * file bytes through an IndexLineSplitter; the line number it reports leads to the record through
 * recordOffset. Nothing is kept between calls, and lines count from where the index stands, so
 * numbers match records only when reading starts at byte 0.
 */
#include "store/diary/store_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

std::string pageKey(int day, int month, int year) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d.dat", day, month, year);
    return text;
}

std::string monthKey(int month, int year) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%04d.dat", month, year);
    return text;
}

bool lineIsKey(std::string_view line, std::string_view key) {
    return line.size() == kPageKeyLength && line == key;
}

bool lineInMonth(std::string_view line, std::string_view month) {
    return line.size() == kPageKeyLength && month.size() == kMonthKeyLength &&
           line.substr(2) == month;
}

// "07052024.dat" gives 0 * 10 + 7 = 7. The number is not checked against a calendar: "99" comes
// back as 99.
int lineDay(std::string_view line) {
    if (line.size() != kPageKeyLength) return -1;
    char tens = line[0], units = line[1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
    return (tens - '0') * 10 + (units - '0');
}

int forEachIndexLine(DosFile& index, const std::function<bool(std::string_view, int64_t)>& visit,
                     bool* endsOpen) {
    // Only the bytes the file holds are read: a device standing in for the index (one whose
    // reads never end) is an empty index instead of a reader that never returns.
    int64_t remaining = index.size();
    if (remaining < 0) return -1;
    constexpr std::size_t kChunk = 256 << 10;
    std::vector<char> chunk(static_cast<std::size_t>(std::min<int64_t>(remaining, kChunk)));
    IndexLineSplitter lines;
    while (remaining > 0) {
        long got = index.read(chunk.data(), static_cast<std::size_t>(std::min<int64_t>(
                                                remaining, static_cast<int64_t>(chunk.size()))));
        if (got < 0) return -1;
        if (got == 0) break;  // the file shrank meanwhile
        remaining -= got;
        // A stop by visit is a success too, but endsOpen stays as the caller set it, because the
        // end of the index was not seen.
        if (!lines.feed(chunk.data(), static_cast<std::size_t>(got), visit)) return 0;
    }
    if (endsOpen) *endsOpen = lines.hasOpen;
    if (lines.hasOpen) visit(lines.openLine(), lines.next);
    return 0;
}

int findKey(DosFile& index, std::string_view key, IndexLookup& result) {
    result = IndexLookup{};
    return forEachIndexLine(
        index,
        [&](std::string_view line, int64_t number) {
            if (lineIsKey(line, key)) {
                result.found = true;
                result.line = number;
                result.lines = number + 1;
                return false;
            }
            result.lines = number + 1;
            return true;
        },
        &result.endsOpen);
}

int closeOpenLine(DosFile& index, int64_t length, std::string& line) {
    char last = 0;
    if (length <= 0 || index.readAt(length - 1, &last, 1) != 1) return -1;
    line += last == '\r' ? "\n" : "\r\n";
    return 0;
}

namespace diary {

long readRecord(DosFile& archive, int64_t offset, uint8_t* record) {
    return archive.readAt(offset, record, kPageRecordBytes);
}

// Whether a byte is character or attribute follows from its place in the record, not from `from`:
// starting at 161 writes an attribute first. After a short read, passing the count read keeps
// those bytes and blanks the rest.
void blankRecord(uint8_t* record, int from) {
    for (int i = from < 0 ? 0 : from; i < kPageRecordBytes; ++i)
        record[i] = (i % 2 == 0) ? kBlankChar : kBlankAttr;
}

}  // namespace diary

bool recordIsBlankPage(const uint8_t* record) {
    for (int i = 0; i < kPageRecordBytes; i += 2)
        if (record[i] != kBlankChar || record[i + 1] != kBlankAttr) return false;
    return true;
}

bool recordHasText(const uint8_t* record) {
    for (int i = 0; i < kPageRecordBytes; i += 2)
        if (record[i] != kBlankChar) return true;
    return false;
}
