// The diary store and the address book as they grow, one operation per run, so that a
// first operation is a first one (nothing kept yet) and the resident size is the
// process's own. Each figure comes with a floor measured by the same binary on the same
// files: the least work the operation needs. bench/store_scale_bench.sh runs it at 10,000,
// 100,000 and 1,000,000 pages, for this tree and an older one, and prints the ratios.
//
//   store_scale_bench make DIR PAGES     a store of PAGES days (a page each) in DIR/ARKIV
//   store_scale_bench makebook DIR N     a book of N entries stored in sort order
//   store_scale_bench OP DIR [N]         one measured operation in DIR (the current
//                                        directory becomes DIR), printed as "name value"
// OP: floor, load, month, both, future, save-new, save-replace, searchfloor, search-none,
//     search-all, bookfloor, book (DIR holds ARKIV/120asd12.rub for the last two).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addressbook/book.h"
#include "bench/bench_data.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "store/book/address_record.h"
#include "store/book/record_order.h"
#include "store/diary/month_scan.h"
#include "store/diary/page_match.h"
#include "store/diary/page_store.h"
#include "store/diary/store_format.h"
#include "store/diary/store_search.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Day {
    int day, month, year;
};

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
int monthLength(int month, int year) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : lengths[month - 1];
}
Day nextDay(Day d) {
    if (++d.day <= monthLength(d.month, d.year)) return d;
    d.day = 1;
    if (++d.month == 13) {
        d.month = 1;
        ++d.year;
    }
    return d;
}
// Pages are days in date order ending on 31 December 2026 where the years allow; a store
// too large for that starts on 1 January of the year 1.
Day firstDay(int64_t pages) {
    int64_t years = pages / 365 + 1;
    return Day{1, 1, static_cast<int>(std::max<int64_t>(1, 2027 - years))};
}
Day lastDay(int64_t pages) {
    Day d = firstDay(pages);
    for (int64_t i = 1; i < pages; ++i) d = nextDay(d);
    return d;
}
std::string keyOf(const Day& d) {
    return pageKey(d.day, d.month, d.year);
}

int makeStore(const fs::path& dir, int64_t pages) {
    fs::create_directories(dir / "ARKIV");
    std::ofstream index(dir / "ARKIV" / "120ASD12.IND", std::ios::binary);
    std::ofstream archive(dir / "ARKIV" / "120ASD12.DAT", std::ios::binary);
    std::vector<uint8_t> record(kPageRecordBytes);
    std::vector<char> batch;
    Day d = firstDay(pages);
    for (int64_t i = 0; i < pages; ++i, d = nextDay(d)) {
        index << keyOf(d) << "\r\n";
        diary::blankRecord(record.data());
        char line[80];
        int n =
            std::snprintf(line, sizeof line, "Giornata del %02d/%02d/%04d: appunti, spesa, lavoro",
                          d.day, d.month, d.year);
        for (int c = 0; c < n; ++c) record[static_cast<std::size_t>(2 * (2 + c))] = line[c];
        batch.insert(batch.end(), record.begin(), record.end());
        if (batch.size() >= (8u << 20)) {
            archive.write(batch.data(), static_cast<std::streamsize>(batch.size()));
            batch.clear();
        }
    }
    archive.write(batch.data(), static_cast<std::streamsize>(batch.size()));
    return index && archive ? 0 : 1;
}

int64_t pagesOfStore() {
    return static_cast<int64_t>(fs::file_size("ARKIV/120ASD12.IND") / 14);
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

void print(const char* name, double value) {
    std::printf("%s %.6g\n", name, value);
}
void printMemory() {
    print("rss_kb", static_cast<double>(statusKb("VmRSS:")));
    print("peak_kb", static_cast<double>(statusKb("VmHWM:")));
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The least a load needs: one read of the index, memmem for the key, one pread.
bool floorLoad(const std::string& key) {
    int fd = ::open("ARKIV/120ASD12.IND", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    fstat(fd, &st);
    std::vector<char> index(static_cast<std::size_t>(st.st_size));
    ssize_t got = pread(fd, index.data(), index.size(), 0);
    ::close(fd);
    if (got != st.st_size) return false;
    void* at = memmem(index.data(), index.size(), key.data(), key.size());
    if (!at) return false;
    int64_t line = (static_cast<char*>(at) - index.data()) / 14;
    uint8_t record[kPageRecordBytes];
    fd = ::open("ARKIV/120ASD12.DAT", O_RDONLY | O_CLOEXEC);
    got = pread(fd, record, sizeof record, line * kPageRecordBytes);
    ::close(fd);
    return got == kPageRecordBytes;
}

bool load(const std::string& key) {
    diary::PageRecord record;
    diary::PageFound found;
    return diary::tryLoadRecord(key, record, found) == 0 && found.stored;
}

bool month(const Day& d) {
    DayMarks marks;
    resetDayMarks(marks, monthLength(d.month, d.year));
    if (findMonthPages(marks, d.month - 1, d.year) != 0 || dropBlankPages(marks) != 0) return false;
    return marks[static_cast<std::size_t>(d.day - 1)].marked != 0;
}

// An index whose times lie years ahead of the clock, as one from another machine.
void setIndexInFuture() {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += 10L * 365 * 24 * 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, "ARKIV/120ASD12.IND", times, 0);
}

// The least a search for a word found nowhere needs: the archive read through in large
// pieces and memchr for a byte no page holds.
int64_t floorSearch() {
    int fd = ::open("ARKIV/120ASD12.DAT", O_RDONLY | O_CLOEXEC);
    std::vector<char> chunk(1 << 20);
    int64_t found = 0;
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
        found += memchr(chunk.data(), '~', static_cast<std::size_t>(n)) != nullptr;
    ::close(fd);
    return found;
}

// The least opening a book needs: one read of the file and a stable sort of its records.
int floorBook() {
    std::ifstream in("ARKIV/120asd12.rub", std::ios::binary);
    std::vector<AddressRecord> records(fs::file_size("ARKIV/120asd12.rub") / kRecordSize);
    in.read(reinterpret_cast<char*>(records.data()),
            static_cast<std::streamsize>(records.size() * kRecordSize));
    std::vector<const AddressRecord*> order;
    for (const auto& r : records) order.push_back(&r);
    std::stable_sort(
        order.begin(), order.end(),
        [](const AddressRecord* a, const AddressRecord* b) { return compareRecords(*a, *b) < 0; });
    return static_cast<int>(order.size());
}

int run(const std::string& op, int repeat) {
    const int64_t pages = op.rfind("book", 0) == 0 ? 0 : pagesOfStore();
    const Day last = pages ? lastDay(pages) : Day{1, 1, 2000};
    const std::string key = keyOf(last);
    auto start = Clock::now();
    if (op == "floor") {
        for (int i = 0; i < repeat; ++i)
            if (!floorLoad(key)) return 1;
        print("ms", msSince(start) / repeat);
    } else if (op == "load" || op == "month" || op == "both") {
        // The first operation of a run, then later ones (the index kept).
        bool ok = op == "month" ? month(last) : load(key);
        print("first_ms", msSince(start));
        if (op == "both") ok = ok && month(last);
        start = Clock::now();
        for (int i = 0; i < repeat; ++i) ok = ok && (op == "month" ? month(last) : load(key));
        print("later_ms", msSince(start) / repeat);
        if (!ok) return 1;
    } else if (op == "future") {
        setIndexInFuture();
        bool ok = load(key) && month(last);
        start = Clock::now();
        for (int i = 0; i < repeat; ++i) ok = ok && load(key) && month(last);
        print("ms", msSince(start) / repeat / 2);
        if (!ok) return 1;
    } else if (op == "save-new" || op == "save-replace") {
        // Pages after the store's last day, or the last day again and again; the index kept.
        bool ok = load(key);
        diary::PageRecord record;
        diary::blankRecord(record.data());
        Day d = last;
        start = Clock::now();
        for (int i = 0; i < repeat && ok; ++i) {
            record[4] = static_cast<uint8_t>('a' + i % 26);
            if (op == "save-new") d = nextDay(d);
            ok = diary::trySaveRecord(keyOf(d), record) == diary::SaveOutcome::saved;
        }
        print("ms", msSince(start) / repeat);
        if (!ok) return 1;
    } else if (op == "searchfloor") {
        int64_t found = floorSearch();
        print("ms", msSince(start));
        if (found) return 1;
    } else if (op == "search-none" || op == "search-all") {
        const long before = statusKb("VmRSS:");
        std::size_t hits = 0;
        {
            StoreSearch found;
            SearchResult r = searchStore(
                "ARKIV", makePageQuery(op == "search-all" ? "giornata" : "zibaldone"), found);
            print("ms", msSince(start));
            if (r != SearchResult::done) return 1;
            hits = found.hits.size();
            print("rss_with_results_kb", static_cast<double>(statusKb("VmRSS:")));
        }
        print("hits", static_cast<double>(hits));
        print("rss_before_kb", static_cast<double>(before));
    } else if (op == "bookfloor") {
        int n = 0;
        for (int i = 0; i < repeat; ++i) n = floorBook();
        print("ms", msSince(start) / repeat);
        print("entries", n);
    } else if (op == "book") {
        for (int i = 0; i < repeat; ++i) {
            if (initBook() != 0) return 1;
            loadBook();
            freeBook();
        }
        print("ms", msSince(start) / repeat);
    } else {
        return 2;
    }
    printMemory();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0)
        return makeStore(argv[2], std::atoll(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "makebook") == 0) {
        fs::create_directories(fs::path(argv[2]) / "ARKIV");
        return bench::writeBook(fs::path(argv[2]) / "ARKIV" / "120asd12.rub", std::atoi(argv[3]),
                                bench::BookOrder::sorted);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: store_scale_bench make DIR PAGES | OP DIR [N]\n");
        return 2;
    }
    fs::current_path(argv[2]);
    headless::install();
    setCriticalErrorHook(onCriticalError);
    clearErrorState();
    return run(argv[1], argc > 3 ? std::atoi(argv[3]) : 1);
}
