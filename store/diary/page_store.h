// Loading and saving one day's page record (the 3200-byte image of screen rows 4 to 23)
// in the diary store. Each call is one attempt (-1 / failed with errorState describing the
// failure); whoever asks the user about a retry repeats it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "store/diary/store_format.h"
#include "store/history/history_file.h"

namespace diary {

using PageRecord = std::array<uint8_t, kPageRecordBytes>;

// What a load found for a day.
struct PageFound {
    bool stored = false;      // the index names the day
    int64_t offset = 0;       // its record's offset; without one, where a new record would go
    bool unreadable = false;  // set by the caller's retry loop: the day's record exists or
                              // the store failed, and it could not be read (it was shown)
};

// What a visit holds of its day: a save compares it with the store under the store's
// lock, so that a page another program saved meanwhile is never overwritten blind.
struct PageVersion {
    bool stored = false;  // the store held a record for the day
    PageRecord record{};  // as loaded (a short record completed with blank cells)
};

enum class SaveOutcome {
    saved,
    failed,
    changedElsewhere,  // the store no longer holds `expected`: nothing written
    historyUnwritable  // the record it would replace could not be kept: nothing written
};

// Whether a save keeps the record it replaces in the page history first (the user may
// give that up when the history cannot be written).
enum class KeepReplaced : bool { no, yes };

// 0: record holds the day's page (a record cut short completed with blank cells);
// -1: nothing loaded (no page, or the store could not be read).
int tryLoadRecord(std::string_view key, PageRecord& record, PageFound& found);
// Stores record under key. expected == nullptr replaces whatever is stored. A stored record
// that differs from record (and is not a blank page) goes to the page history first, on the
// device before the store is touched.
SaveOutcome trySaveRecord(std::string_view key, const PageRecord& record,
                          const PageVersion* expected = nullptr,
                          KeepReplaced keep = KeepReplaced::yes);
// What an append of the replaced versions, made before a save writes, means for that
// save (the single one and the batch): saved when it goes on, failed with error 23 on a
// full disk, or historyUnwritable.
SaveOutcome saveAfterKeeping(history::AppendResult appended);

}  // namespace diary
