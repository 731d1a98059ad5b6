// The records of the selected pages, read from the archive at disk speed: a batch of pages
// at a time, within a batch in ascending order with neighbouring records in one large read,
// each read under the store's shared lock (never held while the caller writes), handed over
// in the list's own order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/buffer.h"
#include "tools/paginex/page_order.h"
#include "tools/paginex/store_reader.h"

struct RecordReading {
    int64_t batchPages = 1024;     // records held at once (3200 bytes each)
    int64_t chunkBytes = 1 << 20;  // the largest single read
    int64_t gapBytes = 32 << 10;   // unwanted bytes read through rather than a second read
};

// The reading's buffers, obtained before anything is written.
struct RecordBuffers {
    RecordReading reading;
    Buffer records, chunk;
    // For a list of this many pages; false when memory runs out.
    bool obtain(size_t pages);
};

enum class RecordsResult { done, readFailed, stopped };

// Calls visit(entry, record) for every entry in list order, with the entry's 3200-byte
// record; a record cut short by the end of the archive holds blank cells beyond it. visit
// returns false to stop (stopped). The buffers were obtained for at least as many pages.
RecordsResult forEachRecord(
    RecordBuffers& buffers, int archive, StoreLock& lock, const std::vector<PageEntry>& entries,
    const std::function<bool(const PageEntry& entry, const uint8_t* record)>& visit);
