// Searching every page of the diary store for a text (the rules of page_match.h). Reads
// the index and the archive only, under the store's shared lock as every reader does; no
// screen code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/diary/page_match.h"
#include "store/diary/store_format.h"

// A page found: a reference to it, not its text (a million hits take 16 MB). The text of
// its matching row is read when it is shown (readHitRow).
struct HitMatch {
    int8_t row = 0;    // of the page, 0 for screen row 4 ... 19 for row 23
    int8_t first = 0;  // the cells the match covers, [first, end)
    int8_t end = 0;
};
struct PageHit {
    int64_t offset = 0;  // the record's byte offset in the archive
    int16_t year = 0;
    int8_t month = 0, day = 0;  // month 1..12
    HitMatch match;             // the first match on the page
};
static_assert(sizeof(PageHit) == 16);

// The characters of one row of a page.
using RowText = std::array<uint8_t, kPageColumns>;

struct StoreSearch {
    std::vector<PageHit> hits;  // newest day first
    int64_t pages = 0;          // pages the search has read
    std::string failedFile;     // the file that failed (its DOS name) when the search failed
    int dosError = 0;           // and the DOS error number
};

enum class SearchResult { done, stopped, failed };

// Called after each block of pages with the pages read and the pages to read; returning
// false stops the search.
using SearchStep = std::function<bool(int64_t done, int64_t total)>;

// Pages read between two steps: big enough that a century takes a few reads, small enough
// that progress moves and Esc answers quickly on a slow disk.
inline constexpr int kSearchBlockPages = 320;

// Searches the store in directory (a DOS name such as "ARKIV", or a host path): every
// index line that is a page key of a real day names a page; a key standing twice names
// the record of its first line, as the editor opens it. A missing index is an empty
// store; an index without its archive is a failure. A record cut short by the end of the
// archive is read as blank beyond it.
SearchResult searchStore(std::string_view directory, const PageQuery& query, StoreSearch& out,
                         const SearchStep& step = {});

// Reads the page of a hit again and matches it anew (after the user edited it): 1 with the
// hit's match and row brought up to date, 0 when the page no longer holds the text, -1
// when its record cannot be read (the hit is left as it was).
int rematchHit(std::string_view directory, const PageQuery& query, PageHit& hit);

// The characters of the hit's matching row as its record holds them now, for showing it
// (read without the store's lock): 0, or -1 when it cannot be read (row then blank).
int readHitRow(std::string_view directory, const PageHit& hit, RowText& row);

// The DOS names of the store's two files in directory.
std::string storeFileName(std::string_view directory, std::string_view file);
