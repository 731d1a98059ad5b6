/*
 * Builds the benchmarks' input from fixed text and counters, so the same arguments give the same
 * bytes on every run. The diary writer walks back from 31 December 2026 to get its days, then
 * writes an index line and a page record for each in the same loop, while the key functions walk
 * the same calendar to name days inside or just past that store. The book writer encodes numbered
 * entries one after another and, unlike the diary writer, needs its target directory to exist
 * already. The scratch directory changes the working directory of the whole process for as long as
 * it lives.
 */
#include "bench/bench_data.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "store/book/address_record.h"
#include "store/diary/store_format.h"

namespace bench {

namespace {

struct Day {
    int day, month, year;  // month 1..12
};

// Across the century the store covers (1927-2026) every fourth year is a leap year,
// whichever rule for century years one follows.
int monthLength(int month, int year) {
    constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12, as it is used unchecked as an index.
    return month == 2 && year % 4 == 0 ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// Stepping back from 1 March 2024 brings the day to 0 and the month to 2, so the day becomes 29.
// The length is looked up only after month and year have moved.
Day previousDay(Day d) {
    if (--d.day > 0) return d;
    if (--d.month == 0) {
        d.month = 12;
        --d.year;
    }
    d.day = monthLength(d.month, d.year);
    return d;
}

// 31 December 2026 overflows to day 32, then to month 13, and comes out as 1 January 2027.
Day nextDay(Day d) {
    if (++d.day <= monthLength(d.month, d.year)) return d;
    d.day = 1;
    if (++d.month == 13) {
        d.month = 1;
        ++d.year;
    }
    return d;
}

// The last `pages` days up to 31 December 2026, oldest first.
std::vector<Day> storeDays(int pages) {
    std::vector<Day> days;
    days.reserve(static_cast<std::size_t>(pages));
    Day d{31, 12, 2026};
    for (int i = 0; i < pages; ++i, d = previousDay(d)) days.push_back(d);
    std::reverse(days.begin(), days.end());
    return days;
}

std::vector<Day> centuryDays() {
    return storeDays(kCenturyPages);
}

// A cell takes two bytes and only the first is written: text at row 0, column 2 goes to bytes 4,
// 6, 8 and so on. Text past the right edge is cut, but the row is not checked.
void putText(std::vector<uint8_t>& record, int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < kPageColumns; ++i)
        record[static_cast<std::size_t>(2 * (row * kPageColumns + column) + 2 * i)] =
            static_cast<uint8_t>(text[i]);
}

// A page as a user leaves it: a heading and a few lines, the rest blank.
void fillPage(std::vector<uint8_t>& record, const Day& d) {
    // The caller reuses one buffer for all pages, so the previous day's text has to be cleared
    // first.
    diary::blankRecord(record.data());
    char heading[40];
    std::snprintf(heading, sizeof heading, "Giornata del %02d/%02d/%04d", d.day, d.month, d.year);
    putText(record, 0, 2, heading);
    putText(record, 2, 2, "Riunione alle 9 con il fornitore, poi telefonare in ufficio.");
    putText(record, 3, 2, "Pagare la bolletta della luce e passare in banca.");
    putText(record, 4, 2, "Cena da Giulia alle 20: portare il vino.");
    putText(record, 6, 2, "Note: controllare l'ordine del mese e rispondere alle lettere.");
}

}  // namespace

// 1927-2026 has 36525 days, 25 more than the store's pages, so the first page is 26 January 1927.
std::string firstPageKey() {
    Day d = centuryDays().front();
    return pageKey(d.day, d.month, d.year);
}

std::string lastPageKey() {
    return pageKey(31, 12, 2026);
}

std::string keyAfterStore(int n) {
    Day d{31, 12, 2026};
    for (int i = 0; i < n; ++i) d = nextDay(d);
    return pageKey(d.day, d.month, d.year);
}

int writeCenturyStore(const std::filesystem::path& dir) {
    return writeDiaryStore(dir, kCenturyPages);
}

int writeDiaryStore(const std::filesystem::path& dir, int pages) {
    // A failure here is not tested directly: it shows when the files below cannot be opened.
    std::error_code ec;
    std::filesystem::create_directories(dir / "ARKIV", ec);
    std::ofstream index(dir / "ARKIV" / "120ASD12.IND", std::ios::binary);
    std::ofstream archive(dir / "ARKIV" / "120ASD12.DAT", std::ios::binary);
    if (!index || !archive) return -1;
    std::vector<uint8_t> record(kPageRecordBytes);
    // Line i of the index and record i of the archive must describe the same day, so both are
    // written in one pass.
    for (const Day& d : storeDays(pages)) {
        index << pageKey(d.day, d.month, d.year) << "\r\n";
        fillPage(record, d);
        archive.write(reinterpret_cast<const char*>(record.data()), kPageRecordBytes);
    }
    // Closing flushes what is still buffered, so a late write error, such as a full disk, is seen
    // only by a test made afterwards.
    index.close();
    archive.close();
    return index && archive ? 0 : -1;
}

int writeBook(const std::filesystem::path& file, int entries, BookOrder order) {
    constexpr std::array<const char*, 8> towns = {"Milano", "Torino",  "Bologna", "Firenze",
                                                  "Napoli", "Palermo", "Verona",  "Genova"};
    std::ofstream out(file, std::ios::binary);
    if (!out) return -1;
    std::array<uint8_t, kRecordSize> bytes;
    for (int n = 0; n < entries; ++n) {
        // Entries differ from the surname on: n = 0 sorts first.
        int i = order == BookOrder::reverse ? entries - 1 - n : n;
        char text[64];
        AddressRecord r = blankRecord();
        // Three padded digits keep text order equal to number order up to 999 only.
        std::snprintf(text, sizeof text, "Cognome %03d", i);
        setField(r, 1, text);
        setField(r, 2, i % 2 ? "Maria" : "Giovanni");
        setField(r, 3, "Via Roma");
        std::snprintf(text, sizeof text, "%d", 1 + i % 120);
        setField(r, 4, text);
        std::snprintf(text, sizeof text, "%05d", 10100 + 37 * i);
        setField(r, 5, text);
        setField(r, 6, towns[static_cast<std::size_t>(i) % towns.size()]);
        std::snprintf(text, sizeof text, "02/%07d", 5550000 + i);
        setField(r, 8, text);
        std::snprintf(text, sizeof text, "333/%07d", 1230000 + i);
        setField(r, 10, text);
        encodeRecord(r, bytes.data());
        out.write(reinterpret_cast<const char*>(bytes.data()), kRecordSize);
    }
    out.close();
    return out ? 0 : -1;
}

ScratchDir::ScratchDir() {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place, so path_ can be taken from pattern only after the call.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
}

// The old directory is restored before the removal, so the process is not left inside a deleted
// one. The error_code overloads report failures without throwing from the destructor.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

}  // namespace bench
