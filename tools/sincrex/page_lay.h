// Text written elsewhere laid on a diary page: each of its lines wrapped at the last blank
// that fits into rows of 80 columns, at most 20 rows, the characters in code page 437
// (the nearest form of what it lacks), every cell in one colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/diary/page_store.h"

struct LaidPage {
    diary::PageRecord record{};
    std::string overflow;  // UTF-8: the rows that did not fit, one per line
};

LaidPage layText(std::string_view utf8, uint8_t attr);

// The colour of a page's blank cells (its last cell's), the editor's own for a page of none.
uint8_t pageColour(const diary::PageRecord* record);

// Line ends made LF, each line's trailing blanks and the empty lines at the end cut: two
// texts that read alike compare equal.
std::string normalText(std::string_view utf8);
// The same text, as far as line ends and the blanks that end lines, or open it, go.
bool sameText(std::string_view a, std::string_view b);
