#include "store/diary/store_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "date/calendar_date.h"
#include "platform/dosfs.h"
#include "store/store_lock.h"

namespace {

int digits(std::string_view s) {
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct Entry {
    int32_t line;
    int day, month, year;
};

// The page a line names, or false for a line that names no day the calendar can show.
bool entryOf(std::string_view line, int32_t number, Entry& e) {
    if (line.size() != kPageKeyLength || line.substr(8) != ".dat") return false;
    e = Entry{number, digits(line.substr(0, 2)), digits(line.substr(2, 2)),
              digits(line.substr(4, 4))};
    return e.day >= 1 && e.month >= 1 && e.month <= 12 && e.year >= 0 &&
           e.day <= daysInMonth(e.month - 1, e.year);  // the calendar's own leap years
}

int32_t dateValue(int day, int month, int year) {
    return year * 10000 + month * 100 + day;
}

SearchResult failed(StoreSearch& out, std::string_view name) {
    out.failedFile = std::string(name);
    out.dosError = lastDosError() ? lastDosError() : kDosReadError;
    return SearchResult::failed;
}

// The pages the index names, in index order, first line of each day only.
int readEntries(DosFile& index, std::vector<Entry>& entries) {
    std::unordered_set<int32_t> seen;
    return forEachIndexLine(index, [&](std::string_view line, int32_t number) {
        Entry e;
        if (entryOf(line, number, e) && seen.insert(dateValue(e.day, e.month, e.year)).second)
            entries.push_back(e);
        return true;
    });
}

void fillHit(PageHit& hit, const PageMatch& m, const uint8_t* record) {
    hit.match = m;
    const uint8_t* cells = record + 2 * kPageColumns * m.row;
    for (int c = 0; c < kPageColumns; ++c) hit.rowText[c] = cells[2 * c];
}

void sortNewestFirst(std::vector<PageHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const PageHit& a, const PageHit& b) {
        return dateValue(a.day, a.month, a.year) > dateValue(b.day, b.month, b.year);
    });
}

}  // namespace

std::string storeFileName(std::string_view directory, std::string_view file) {
    std::string name(directory);
    if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
    name += file;
    return name;
}

SearchResult searchStore(std::string_view directory, const PageQuery& query, StoreSearch& out,
                         const SearchStep& step) {
    out = StoreSearch{};
    const std::string indexName = storeFileName(directory, kIndexFileName);
    const std::string archiveName = storeFileName(directory, kArchiveFileName);

    // Shared with other readers; a writer's append is never seen half done.
    DirLock lock;
    lockStore(lock, directory, false);
    std::vector<Entry> entries;
    {
        DosFile index;
        if (index.open(indexName, FileMode::readText) != 0) {
            if (lastDosError() == kDosFileNotFound || lastDosError() == kDosPathNotFound)
                return SearchResult::done;  // no index: an empty store
            return failed(out, indexName);
        }
        if (readEntries(index, entries) != 0) return failed(out, indexName);
    }
    lock.unlock();
    if (entries.empty() || query.empty()) return SearchResult::done;

    DosFile archive;
    if (archive.open(archiveName, FileMode::readBinary) != 0) return failed(out, archiveName);
    const int64_t total = static_cast<int64_t>(entries.size());
    std::vector<uint8_t> block(static_cast<std::size_t>(kSearchBlockPages) * kPageRecordBytes);
    std::size_t next = 0;  // the first entry not yet searched
    while (next < entries.size()) {
        // A block of records from the first entry's on; lines whose record falls in it are
        // searched from memory, so the archive is read in long sequential reads.
        const int32_t firstLine = entries[next].line;
        lockStore(lock, directory, false);  // a record is never read while it is rewritten
        long got = archive.seek(recordOffset(firstLine)) == 0
                       ? archive.read(block.data(), block.size())
                       : -1;
        lock.unlock();
        if (got < 0) return failed(out, archiveName);
        const int32_t endLine = firstLine + kSearchBlockPages;
        for (; next < entries.size() && entries[next].line < endLine; ++next) {
            const Entry& e = entries[next];
            uint8_t* record =
                block.data() + static_cast<std::size_t>(e.line - firstLine) * kPageRecordBytes;
            long inRecord = got - static_cast<long>(e.line - firstLine) * kPageRecordBytes;
            if (inRecord < kPageRecordBytes)
                diary::blankRecord(record, inRecord < 0 ? 0 : static_cast<int>(inRecord));
            PageMatch m = matchPage(query, record);
            if (!m.found) continue;
            PageHit hit;
            hit.day = e.day;
            hit.month = e.month;
            hit.year = e.year;
            hit.offset = recordOffset(e.line);
            fillHit(hit, m, record);
            out.hits.push_back(hit);
        }
        out.pages = static_cast<int64_t>(next);
        if (step && next < entries.size() && !step(out.pages, total)) {
            sortNewestFirst(out.hits);
            return SearchResult::stopped;
        }
    }
    sortNewestFirst(out.hits);
    return SearchResult::done;
}

int rematchHit(std::string_view directory, const PageQuery& query, PageHit& hit) {
    std::array<uint8_t, kPageRecordBytes> record;
    DirLock lock;
    lockStore(lock, directory, false);
    DosFile archive;
    if (archive.open(storeFileName(directory, kArchiveFileName), FileMode::readBinary) != 0)
        return -1;
    long got = diary::readRecord(archive, hit.offset, record.data());
    if (got < 0) return -1;
    diary::blankRecord(record.data(), static_cast<int>(got));
    PageMatch m = matchPage(query, record.data());
    if (!m.found) return 0;
    fillHit(hit, m, record.data());
    return 1;
}
