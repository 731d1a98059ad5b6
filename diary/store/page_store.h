// Loading and saving the diary page held in screen rows 4 to 23. The try* functions are
// one attempt each (-1 with errorState describing the failure); loadPage and savePage
// repeat their attempt for as long as askRetry says so.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "diary/store/store_format.h"

// The page last looked up by tryLoadPage has a record in the store.
extern bool pageStored;
// Its record's byte offset in the archive (where a new page's record will go).
extern int64_t pageOffset;

inline constexpr int32_t minimumFreeBytes = 4000;

// What a load found for a day: a save compares it with the store, under the store's lock,
// so that a page another program saved meanwhile is never overwritten blind.
struct PageVersion {
    bool stored = false;                             // the store held a record for the day
    std::array<uint8_t, kPageRecordBytes> record{};  // as loaded (short: completed blank)
};
// A save found the day's record changed since `expected` was loaded: nothing written.
inline constexpr int kPageChangedElsewhere = 1;

// 0: rows 4-23 hold the page; -1: nothing loaded. found: what the load found (also when
// nothing was stored).
int loadPage(std::string_view key, PageVersion* found = nullptr);
// 0: rows 4-23 stored under key; -1: not stored; kPageChangedElsewhere: the store no longer
// holds `expected` (nothing written). expected == nullptr replaces whatever is stored.
int savePage(std::string_view key, const PageVersion* expected = nullptr);
int tryLoadPage(std::string_view key, PageVersion* found = nullptr);  // one attempt of loadPage
int trySavePage(std::string_view key, const PageVersion* expected = nullptr);  // one of savePage
