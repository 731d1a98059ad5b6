#include "store/diary/month_scan.h"

#include <cstdint>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/diary/index_map.h"
#include "store/diary/record_blocks.h"
#include "store/diary/save_journal.h"
#include "store/diary/store_format.h"
#include "store/store_lock.h"

namespace {

// Number of days the table covers: up to and including the entry flagged last.
int daysCovered(const DayMarks& dayMarks) {
    for (int d = 0; d < static_cast<int>(dayMarks.size()); ++d)
        if (dayMarks[d].lastDay) return d + 1;
    return static_cast<int>(dayMarks.size());
}

void clearMarks(DayMarks& dayMarks) {
    for (DayMark& m : dayMarks) {
        m.marked = 0;
        m.recordOffset = 0;
    }
}

}  // namespace

void resetDayMarks(DayMarks& dayMarks, int monthLength) {
    if (monthLength < 1) monthLength = 1;
    if (monthLength > static_cast<int>(dayMarks.size()))
        monthLength = static_cast<int>(dayMarks.size());
    dayMarks.fill(DayMark{});
    dayMarks[static_cast<std::size_t>(monthLength - 1)].lastDay = 1;
}

int findMonthPages(DayMarks& dayMarks, int month, int year) {
    errorState.hardError = 0;
    clearMarks(dayMarks);
    // Shared with other readers, excluded while a writer appends; no ARKIV, no index.
    DirLock lock;
    lockStore(lock, kDataDirName, false);
    if (diary::settleStore(lock, false) != 0) return -1;  // a save cut short is taken back first
    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::readText) != 0 || errorState.hardError) {
        // No index is an empty store; anything else in its place is said.
        int dosError = lastDosError();
        index.close();
        errorState.errorNumber = 0;
        if (errorState.hardError || dosError == kDosFileNotFound || dosError == kDosPathNotFound)
            return -1;
        return recordFileFailure(kDiaryIndexName, dosError);
    }
    // Each day of the month looked up in the kept map: the same cost at any store size.
    IndexMap& map = keptIndex();
    int r = refreshIndexMap(index, map);
    uint64_t builds = map.builds;
    IndexLines near;  // the month's lines, mostly one after another: read back at once
    if (r == 0) {
        int days = daysCovered(dayMarks);
        for (int day = 1; day <= days && r == 0; ++day) {
            // A line read back that no longer held its key made the map read again: the
            // days marked before come from the new one too.
            if (map.builds != builds) {
                builds = map.builds;
                clearMarks(dayMarks);
                day = 1;
            }
            const std::string key = pageKey(day, month + 1, year);
            IndexLookup found = lookupKey(map, key);
            if (found.found) r = lookUpChecked(index, map, key, found, &near);
            if (r != 0 || !found.found) continue;
            dayMarks[static_cast<std::size_t>(day - 1)].marked = 1;
            dayMarks[static_cast<std::size_t>(day - 1)].recordOffset = recordOffset(found.line);
        }
    }
    if (r < 0 || errorState.hardError) {
        // A scan cut short marks nothing rather than part of the month.
        int dosError = lastDosError();
        index.close();
        clearMarks(dayMarks);
        if (errorState.hardError) return -1;
        return recordFileFailure(kDiaryIndexName, dosError ? dosError : kDosReadError);
    }
    index.close();
    return 0;
}

int dropBlankPages(DayMarks& dayMarks) {
    clearErrorState();
    DirLock lock;
    lockStore(lock, kDataDirName, false);
    if (diary::settleStore(lock, false) != 0) return -1;
    DosFile archive;
    if (archive.open(kDiaryArchiveName, FileMode::readBinary) != 0 || errorState.hardError) {
        int dosError = lastDosError();
        archive.close();
        return recordFileFailure(kDiaryArchiveName, dosError);
    }
    lock.unlock();  // each read takes it again
    std::vector<int64_t> offsets;
    std::vector<DayMark*> marked;
    for (DayMark& m : dayMarks) {
        if (m.marked) {
            offsets.push_back(m.recordOffset);
            marked.push_back(&m);
        }
        if (m.lastDay) break;
    }
    // One record a read: a record that cannot be read fails alone.
    RecordBuffers buffers{{.batchPages = static_cast<int64_t>(dayMarks.size()),
                           .chunkBytes = kPageRecordBytes,
                           .gapBytes = 0,
                           .oneHold = true},
                          {},
                          {}};
    buffers.allocate(offsets.size());
    // A record cut short by the end of the archive counts as content.
    RecordsResult read = forEachRecord(
        buffers, archive, kDataDirName, offsets, [&](std::size_t i, const StoredRecord& record) {
            if (record.stored == kPageRecordBytes && recordIsBlankPage(record.bytes))
                marked[i]->marked = 0;
            return true;
        });
    if (read == RecordsResult::readFailed) {
        // A hardware error is offered for a retry, any other is error 25; the marks cleared
        // until here were right, the others stay.
        archive.close();
        return recordFileFailure(kDiaryArchiveName, kDosReadError);
    }
    return 0;
}
