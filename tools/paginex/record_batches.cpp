/*
 * Reads page records in batches and hands them to a visitor in list order, whatever their order in
 * the archive. Each batch is sorted by offset through pointers, cut into spans that one read can
 * cover, and copied from the chunk buffer into the slot of each entry's list position. Visiting
 * starts only when the whole batch is in memory, so a failed read leaves that batch unvisited
 * while earlier ones have already been handed over. RecordBuffers::obtain must succeed first,
 * since it also corrects the limits used here.
 */
#include "tools/paginex/record_batches.h"

#include <algorithm>
#include <cstring>

#include "platform/buffer.h"
#include "store/diary/store_format.h"

namespace {

// One read covering the records of positions [from, to) of the batch's ascending order.
struct Span {
    size_t from, to;
    int64_t start, end;  // bytes of the archive
};

// Takes at least the record at from, so the caller always advances.
Span nextSpan(const std::vector<const PageEntry*>& ascending, size_t from,
              const RecordReading& reading) {
    Span span{from, from + 1, ascending[from]->offset, ascending[from]->offset + kPageRecordBytes};
    while (span.to < ascending.size()) {
        int64_t offset = ascending[span.to]->offset;
        // With the default limits, 327 adjacent records (1046400 bytes) fit in one read and a
        // 328th does not; a gap of 32000 bytes is read through, one of 35200 starts a new span. A
        // repeated offset gives a negative gap and joins the span.
        if (offset + kPageRecordBytes - span.start > reading.chunkBytes ||
            offset - span.end > reading.gapBytes)
            break;
        span.end = std::max(span.end, offset + kPageRecordBytes);
        ++span.to;
    }
    return span;
}

}  // namespace

bool RecordBuffers::obtain(size_t pages) {
    // A chunk must hold one whole record, and a batch of zero pages would keep forEachRecord from
    // ever advancing.
    reading.chunkBytes = std::max<int64_t>(reading.chunkBytes, kPageRecordBytes);
    reading.batchPages = std::max<int64_t>(reading.batchPages, 1);
    // A list shorter than a batch needs only its own number of slots.
    const size_t held = std::min(static_cast<size_t>(reading.batchPages), pages);
    records = obtainBuffer(std::max<size_t>(held, 1) * kPageRecordBytes);
    chunk = obtainBuffer(static_cast<size_t>(reading.chunkBytes));
    return records && chunk;
}

RecordsResult forEachRecord(RecordBuffers& buffers, int archive, StoreLock& lock,
                            const std::vector<PageEntry>& entries,
                            const std::function<bool(const PageEntry&, const uint8_t*)>& visit) {
    const RecordReading& reading = buffers.reading;
    const size_t batchPages = static_cast<size_t>(reading.batchPages);
    uint8_t* const records = buffers.records.get();
    uint8_t* const chunk = buffers.chunk.get();

    std::vector<const PageEntry*> ascending;
    for (size_t first = 0; first < entries.size(); first += batchPages) {
        const size_t count = std::min(batchPages, entries.size() - first);
        ascending.clear();
        for (size_t i = 0; i < count; ++i) ascending.push_back(&entries[first + i]);
        std::stable_sort(
            ascending.begin(), ascending.end(),
            [](const PageEntry* a, const PageEntry* b) { return a->offset < b->offset; });
        for (size_t at = 0; at < count;) {
            Span span = nextSpan(ascending, at, reading);
            lock.share();
            int64_t got = readAt(archive, span.start, chunk, span.end - span.start);
            // Released before the result is tested, so the failure return does not leave the lock
            // held.
            lock.release();
            if (got < 0) return RecordsResult::readFailed;
            for (size_t i = span.from; i < span.to; ++i) {
                const PageEntry* entry = ascending[i];
                // The entry's distance from the batch's first entry is its slot, which restores
                // list order after the sorted reads.
                uint8_t* record = records + (entry - &entries[first]) * kPageRecordBytes;
                int64_t within = entry->offset - span.start;
                // If 5000 bytes arrive, the record at 3200 within the span has 1800 of them, and
                // one at 6400 gives -1400, clamped to 0.
                int64_t have = std::clamp<int64_t>(got - within, 0, kPageRecordBytes);
                if (have > 0) std::memcpy(record, chunk + within, static_cast<size_t>(have));
                diary::blankRecord(record, static_cast<int>(have));
            }
            at = span.to;
        }
        // The next batch reuses these slots, so a visitor must not keep the record pointer after
        // it returns.
        for (size_t i = 0; i < count; ++i)
            if (!visit(entries[first + i], records + i * kPageRecordBytes))
                return RecordsResult::stopped;
    }
    return RecordsResult::done;
}
