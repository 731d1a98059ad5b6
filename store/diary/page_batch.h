// Many pages saved at once: each as trySaveRecord saves it with no version expected (what
// the store holds for the day is replaced, and kept in the page history first), but under
// one exclusive lock, with one journal and a few syncs for a whole batch instead of a few
// for every page: the records the batch replaces appended to the history in one write,
// the journal, the index's new lines in one write and the archive's records, each file
// synced once. A batch is whole or not there: a kill or a power cut at any write leaves
// it for the next program to take back, so that every page is its old or its new version.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "store/diary/page_store.h"

namespace diary {

struct PageToSave {
    std::string key;  // "ddmmyyyy.dat"
    PageRecord record;
};

// pages[0, saved) stand; the outcome is the first batch's that did not (saved when all
// did, errorState set otherwise). A key given twice: its last page counts.
struct PagesSaved {
    SaveOutcome outcome = SaveOutcome::saved;
    std::size_t saved = 0;
};

// At most kBatchPages pages are one batch (the memory a batch holds is bounded by it).
inline constexpr std::size_t kBatchPages = 4096;

PagesSaved trySaveRecords(std::span<const PageToSave> pages, KeepReplaced keep = KeepReplaced::yes);

}  // namespace diary
