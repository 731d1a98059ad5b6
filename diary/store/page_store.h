// Loading and saving the diary page held in screen rows 4 to 23. The try* functions are
// one attempt each (-1 with errorState describing the failure); loadPage and savePage
// repeat their attempt for as long as askRetry says so.
#pragma once

#include <cstdint>
#include <string_view>

// The page last looked up by tryLoadPage has a record in the store.
extern bool pageStored;
// Its record's byte offset in the archive (where a new page's record will go).
extern int64_t pageOffset;

inline constexpr int32_t minimumFreeBytes = 4000;

int loadPage(std::string_view key);     // 0: rows 4-23 hold the page; -1: nothing loaded
int savePage(std::string_view key);     // 0: rows 4-23 stored under key; -1: not stored
int tryLoadPage(std::string_view key);  // one attempt of loadPage
int trySavePage(std::string_view key);  // one attempt of savePage
