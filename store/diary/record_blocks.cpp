#include "store/diary/record_blocks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "store/diary/store_format.h"
#include "store/store_lock.h"

namespace {

// One read covering the records of positions [from, to) of the batch's ascending order.
struct Span {
    std::size_t from, to;
    int64_t start, end;  // bytes of the archive
};

struct Slot {
    int64_t offset;
    std::size_t index;  // within the batch, in list order
};

Span nextSpan(const std::vector<Slot>& ascending, std::size_t from, const RecordReading& reading) {
    Span span{from, from + 1, ascending[from].offset, ascending[from].offset + kPageRecordBytes};
    while (span.to < ascending.size()) {
        int64_t offset = ascending[span.to].offset;
        if (offset + kPageRecordBytes - span.start > reading.chunkBytes ||
            offset - span.end > reading.gapBytes)
            break;
        span.end = std::max(span.end, offset + kPageRecordBytes);
        ++span.to;
    }
    return span;
}

// The store's shared lock, taken for one read at a time; the directory stays open
// between reads, so each hold is one call.
struct SharedReads {
    explicit SharedReads(std::string_view d) : directory(d) {}
    std::string_view directory;
    DirLock lock;
    bool givenUp = false;
    bool held = false;
    void take() {
        if (givenUp || held) return;
        if (lock.isOpen()) {
            if (lock.relock(false, storeLockWaitMs()) != 0) givenUp = true;
        } else if (lockStore(lock, directory, false) != StoreLockResult::held) {
            givenUp = true;
        }
        held = !givenUp;
    }
    void drop() {
        lock.release();
        held = false;
    }
};

int64_t readSpan(DosFile& archive, int64_t start, uint8_t* into, int64_t size) {
    return archive.readAt(start, into, static_cast<std::size_t>(size));
}

}  // namespace

namespace {

// Bytes of the two buffers for a list of pages: records of a batch, and one read.
std::pair<std::size_t, std::size_t> bufferSizes(RecordReading& reading, std::size_t pages) {
    reading.chunkBytes = std::max<int64_t>(reading.chunkBytes, kPageRecordBytes);
    reading.batchPages = std::max<int64_t>(reading.batchPages, 1);
    const std::size_t held = std::min(static_cast<std::size_t>(reading.batchPages), pages);
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<int64_t>(reading.chunkBytes,
                          static_cast<int64_t>(std::max<std::size_t>(held, 1)) * kPageRecordBytes +
                              reading.gapBytes * static_cast<int64_t>(held)));
    // No span of the batch can be longer: its records and the gaps between them.
    reading.chunkBytes = static_cast<int64_t>(std::max<std::size_t>(chunk, kPageRecordBytes));
    return {std::max<std::size_t>(held, 1) * kPageRecordBytes,
            static_cast<std::size_t>(reading.chunkBytes)};
}

}  // namespace

bool RecordBuffers::obtain(std::size_t pages) {
    auto [recordBytes, chunkBytes] = bufferSizes(reading, pages);
    records = obtainBuffer(recordBytes);
    chunk = obtainBuffer(chunkBytes);
    return records && chunk;
}

void RecordBuffers::allocate(std::size_t pages) {
    auto [recordBytes, chunkBytes] = bufferSizes(reading, pages);
    records = std::make_unique_for_overwrite<uint8_t[]>(recordBytes);
    chunk = std::make_unique_for_overwrite<uint8_t[]>(chunkBytes);
}

RecordsResult forEachRecord(RecordBuffers& buffers, DosFile& archive, std::string_view directory,
                            std::span<const int64_t> offsets,
                            const std::function<bool(std::size_t, const StoredRecord&)>& visit,
                            const std::function<bool(std::size_t)>& batchDone) {
    const RecordReading& reading = buffers.reading;
    const std::size_t batchPages = static_cast<std::size_t>(reading.batchPages);
    uint8_t* const records = buffers.records.get();
    uint8_t* const chunk = buffers.chunk.get();
    SharedReads shared(directory);

    std::vector<Slot> ascending;
    std::vector<int> stored;  // per batch position: bytes held, -1 not read
    for (std::size_t first = 0; first < offsets.size(); first += batchPages) {
        const std::size_t count = std::min(batchPages, offsets.size() - first);
        const std::span<const int64_t> batch = offsets.subspan(first, count);
        // A batch in ascending order is handed over as it is read, each whole record where
        // the read put it; any other order waits for the whole batch, copied into place.
        const bool inPlace = std::is_sorted(batch.begin(), batch.end());
        ascending.clear();
        for (std::size_t i = 0; i < count; ++i) ascending.push_back({batch[i], i});
        if (!inPlace)
            std::stable_sort(ascending.begin(), ascending.end(),
                             [](const Slot& a, const Slot& b) { return a.offset < b.offset; });
        stored.assign(count, -1);
        for (std::size_t at = 0; at < count;) {
            Span span = nextSpan(ascending, at, reading);
            shared.take();
            int64_t got = readSpan(archive, span.start, chunk, span.end - span.start);
            if (!reading.oneHold) shared.drop();
            if (got < 0) break;  // this record and every later one unread
            for (std::size_t i = span.from; i < span.to; ++i) {
                const Slot& slot = ascending[i];
                const int64_t within = slot.offset - span.start;
                const int have =
                    static_cast<int>(std::clamp<int64_t>(got - within, 0, kPageRecordBytes));
                const uint8_t* bytes = chunk + within;
                if (!inPlace || have < kPageRecordBytes) {
                    // A copy: kept for the batch's order, or with blank cells beyond
                    // the archive's end.
                    uint8_t* record = records + slot.index * kPageRecordBytes;
                    if (have > 0) std::memcpy(record, bytes, static_cast<std::size_t>(have));
                    diary::blankRecord(record, have);
                    bytes = record;
                }
                stored[slot.index] = have;
                if (inPlace && !visit(first + slot.index, StoredRecord{bytes, have}))
                    return RecordsResult::stopped;
            }
            at = span.to;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (stored[i] < 0) return RecordsResult::readFailed;
            if (!inPlace &&
                !visit(first + i, StoredRecord{records + i * kPageRecordBytes, stored[i]}))
                return RecordsResult::stopped;
        }
        const std::size_t done = first + count;
        if (batchDone && done < offsets.size() && !batchDone(done)) return RecordsResult::stopped;
    }
    return RecordsResult::done;
}
