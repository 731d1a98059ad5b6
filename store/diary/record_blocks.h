// The page records of a list of offsets, read from the archive at disk speed: a batch of
// pages at a time, within a batch in ascending order with neighbouring records in one large
// read, each read under the store's shared lock (never held while the caller works, but
// for a few records whose visit takes no time, when asked: see oneHold), handed over in
// the list's own order. The one reader of record blocks: the diary search, the month
// view, paginex and sincrex read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/buffer.h"
#include "platform/dosfs.h"

struct RecordReading {
    int64_t batchPages = 1024;     // records held at once (3200 bytes each)
    int64_t chunkBytes = 1 << 20;  // the largest single read
    int64_t gapBytes = 32 << 10;   // unwanted bytes read through rather than a second read
    // The shared lock held from the first read to the end, for a few records whose visit
    // takes no time (the days of a month); otherwise it is taken for each read alone.
    bool oneHold = false;
};

// The reading's buffers, obtained before anything is read (or written by the caller).
struct RecordBuffers {
    RecordReading reading;
    Buffer records, chunk;
    // For a list of this many pages, through the buffers that may be refused: false when
    // memory runs out.
    bool obtain(std::size_t pages);
    // The same from the heap, for a reader that has no answer to running out of memory.
    void allocate(std::size_t pages);
};

// One record handed over: its 3200 bytes, blank cells beyond what the archive holds, and
// how many of them the archive held (short at its end, 0 past it). The bytes are the
// reading's own, good until the visit returns.
struct StoredRecord {
    const uint8_t* bytes;
    int stored;
};

enum class RecordsResult { done, readFailed, stopped };

// Calls visit(i, record) for every i of offsets in order (a batch in ascending order as
// it is read, any other once the whole batch is); visit returns false to stop (stopped).
// After each batch but the last, batchDone(records handed over) may stop it too. A read
// that fails (lastDosError() set) ends the reading: the records before it in the list are
// still handed over, none after (readFailed). The archive is open for reading; directory
// is the store's (its shared lock is taken for each read; a holder that keeps it past the
// lock's wait is not waited for again). The buffers were obtained for at least as many
// pages as a batch holds.
RecordsResult forEachRecord(RecordBuffers& buffers, DosFile& archive, std::string_view directory,
                            std::span<const int64_t> offsets,
                            const std::function<bool(std::size_t i, const StoredRecord&)>& visit,
                            const std::function<bool(std::size_t done)>& batchDone = {});
