#include "store/diary/store_search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "date/calendar_date.h"
#include "platform/dosfs.h"
#include "store/diary/index_map.h"
#include "store/diary/record_blocks.h"
#include "store/diary/save_journal.h"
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

// The pages the index names, in index order, first line of each day only. A line names
// one day at most, so each entry has a place of its own by its line: no sort is needed.
std::vector<Entry> mappedEntries(const IndexMap& map) {
    std::vector<Entry> entries;
    int32_t lines = 0;
    forEachMappedKey(map, [&](std::string_view key, int64_t line) {
        Entry e;
        if (!entryOf(key, static_cast<int32_t>(line), e)) return;
        entries.push_back(e);
        lines = std::max(lines, e.line + 1);
    });
    std::vector<int32_t> entryOnLine(static_cast<std::size_t>(lines), -1);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entryOnLine[static_cast<std::size_t>(entries[i].line)] = static_cast<int32_t>(i);
    std::vector<Entry> inOrder;
    inOrder.reserve(entries.size());
    for (int32_t i : entryOnLine)
        if (i >= 0) inOrder.push_back(entries[static_cast<std::size_t>(i)]);
    return inOrder;
}

void setMatch(PageHit& hit, const PageMatch& m) {
    hit.match = HitMatch{static_cast<int8_t>(m.row), static_cast<int8_t>(m.first),
                         static_cast<int8_t>(m.end)};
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
    // A save cut short is taken back before a page of it is read.
    if (diary::settleStore(lock, false, diary::storeFilesIn(directory)) != 0)
        return failed(out, storeFileName(directory, diary::kSaveJournalFileName));
    std::vector<Entry> entries;
    {
        DosFile index;
        if (index.open(indexName, FileMode::readText) != 0) {
            if (lastDosError() == kDosFileNotFound || lastDosError() == kDosPathNotFound)
                return SearchResult::done;  // no index: an empty store
            return failed(out, indexName);
        }
        if (refreshIndexMap(index, keptIndex()) != 0) return failed(out, indexName);
        entries = mappedEntries(keptIndex());
    }
    lock.unlock();
    if (entries.empty() || query.empty()) return SearchResult::done;

    DosFile archive;
    if (archive.open(archiveName, FileMode::readBinary) != 0) return failed(out, archiveName);
    const int64_t total = static_cast<int64_t>(entries.size());
    std::vector<int64_t> offsets;
    offsets.reserve(entries.size());
    for (const Entry& e : entries) offsets.push_back(recordOffset(e.line));
    RecordBuffers buffers{{.batchPages = kSearchBlockPages}, {}, {}};
    buffers.allocate(entries.size());
    RecordsResult read = forEachRecord(
        buffers, archive, directory, offsets,
        [&](std::size_t i, const StoredRecord& record) {
            PageMatch m = matchPage(query, record.bytes);
            if (!m.found) return true;
            const Entry& e = entries[i];
            PageHit hit;
            hit.day = static_cast<int8_t>(e.day);
            hit.month = static_cast<int8_t>(e.month);
            hit.year = static_cast<int16_t>(e.year);
            hit.offset = offsets[i];
            setMatch(hit, m);
            out.hits.push_back(hit);
            return true;
        },
        [&](std::size_t done) {
            out.pages = static_cast<int64_t>(done);
            return !step || step(out.pages, total);
        });
    if (read == RecordsResult::readFailed) return failed(out, archiveName);
    sortNewestFirst(out.hits);
    if (read == RecordsResult::done) out.pages = total;
    return read == RecordsResult::stopped ? SearchResult::stopped : SearchResult::done;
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
    setMatch(hit, m);
    return 1;
}

int readHitRow(std::string_view directory, const PageHit& hit, RowText& row) {
    row.fill(' ');
    std::array<uint8_t, 2 * kPageColumns> cells;
    // Read for the eye only, without the store's lock: a program holding it (one stopped
    // in a save) never holds up the window, and a row caught mid-write is only shown.
    DosFile archive;
    if (archive.open(storeFileName(directory, kArchiveFileName), FileMode::readBinary) != 0)
        return -1;
    const int64_t at = hit.offset + int64_t{2 * kPageColumns} * hit.match.row;
    long got = archive.seek(at) == 0 ? archive.read(cells.data(), cells.size()) : -1;
    if (got < 0) return -1;
    for (long c = 0; 2 * c < got; ++c)
        row[static_cast<std::size_t>(c)] = cells[static_cast<std::size_t>(2 * c)];
    return 0;
}
