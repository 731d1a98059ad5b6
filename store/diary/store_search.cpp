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

int32_t dateValue(int day, int month, int year) {
    return year * 10000 + month * 100 + day;
}

struct Entry {
    int32_t line;
    int32_t date;  // dateValue
};

// The page a line names, or false for a line that names no day the calendar can show.
bool entryOf(std::string_view line, int32_t number, Entry& e) {
    if (line.size() != kPageKeyLength || line.substr(8) != ".dat") return false;
    const int day = digits(line.substr(0, 2)), month = digits(line.substr(2, 2)),
              year = digits(line.substr(4, 4));
    e = Entry{number, dateValue(day, month, year)};
    return day >= 1 && month >= 1 && month <= 12 && year >= 0 &&
           day <= daysInMonth(month - 1, year);  // the calendar's own leap years
}

SearchResult failed(StoreSearch& out, std::string_view name) {
    out.failedFile = std::string(name);
    out.dosError = lastDosError() ? lastDosError() : kDosReadError;
    return SearchResult::failed;
}

// The pages the index names, in index order, first line of each day only; room is taken
// once for a page on each of the index's lines.
std::vector<Entry> mappedEntries(const IndexMap& map, int64_t indexBytes) {
    std::vector<Entry> entries;
    constexpr int64_t kLineBytes = kPageKeyLength + 2;  // a key and its CR LF
    entries.reserve(static_cast<std::size_t>(std::max<int64_t>(indexBytes, 0) / kLineBytes + 1));
    forEachMappedKey(map, [&](std::string_view key, int64_t line) {
        Entry e;
        if (entryOf(key, static_cast<int32_t>(line), e)) entries.push_back(e);
    });
    const auto before = [](const Entry& a, const Entry& b) { return a.line < b.line; };
    // An index written day after day is in that order already.
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::sort(entries.begin(), entries.end(), before);
    return entries;
}

void setMatch(PageHit& hit, const PageMatch& m) {
    hit.match = HitMatch{static_cast<int8_t>(m.row), static_cast<int8_t>(m.first),
                         static_cast<int8_t>(m.end)};
}

void sortNewestFirst(std::vector<PageHit>& hits) {
    const auto newer = [](const PageHit& a, const PageHit& b) {
        return dateValue(a.day, a.month, a.year) > dateValue(b.day, b.month, b.year);
    };
    // Found in index order, and an index written day after day holds the oldest first.
    std::reverse(hits.begin(), hits.end());
    if (!std::is_sorted(hits.begin(), hits.end(), newer))
        std::sort(hits.begin(), hits.end(), newer);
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
        entries = mappedEntries(keptIndex(), index.size());
    }
    lock.unlock();
    if (entries.empty() || query.empty()) return SearchResult::done;

    DosFile archive;
    if (archive.open(archiveName, FileMode::readBinary) != 0) return failed(out, archiveName);
    const int64_t total = static_cast<int64_t>(entries.size());
    std::vector<int64_t> offsets;
    offsets.reserve(entries.size());
    // Room for a hit on every page, taken up only as far as hits are written.
    out.hits.reserve(entries.size());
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
            hit.day = static_cast<int8_t>(e.date % 100);
            hit.month = static_cast<int8_t>(e.date / 100 % 100);
            hit.year = static_cast<int16_t>(e.date / 10000);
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
