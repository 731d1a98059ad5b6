// Finding a text in a diary page record, ignoring case, accents, colours and how many
// blanks stand between words. No screen code: velmora and paginex share it.
//
// Rules:
// - Letters fold to one form: upper and lower case alike, and every accented letter of
//   code page 437 to its plain letter (à á â ä å Ä Å -> a, è é ê ë É -> e, ç Ç -> c, ...).
// - A blank is a space, a NUL or the no-break space (0xFF): all three show as an empty
//   cell. A run of blank cells on the page matches one blank of the query; blanks around
//   the query are ignored, and blanks inside it count as one.
// - Only the character bytes count: a colour change inside a word does not break it.
// - A match lies within one row of the page; it never runs on into the next row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The folded form of a code page 437 byte; every blank folds to a space.
uint8_t foldChar(uint8_t c);

// A query ready to match: folded, blanks trimmed at both ends and runs of blanks made
// one. An empty query (nothing but blanks) matches nothing.
struct PageQuery {
    std::string folded;
    bool empty() const { return folded.empty(); }
};
PageQuery makePageQuery(std::string_view cp437Text);

// Where a query matched: the row of the page (0 for screen row 4 ... 19 for row 23) and
// the cells it covers, from column `first` up to but not including `end` (0 ... 80).
struct PageMatch {
    bool found = false;
    int row = 0;
    int first = 0;
    int end = 0;
};

// The first match of the query in a page record of 3200 bytes (20 rows of 80 cells of a
// character and a colour byte): the topmost row, and in it the leftmost start.
PageMatch matchPage(const PageQuery& query, const uint8_t* record);
// The first match within one row's cells (80 cells of two bytes).
PageMatch matchRow(const PageQuery& query, const uint8_t* rowCells, int row = 0);
