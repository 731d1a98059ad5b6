// Small diary stores written by the tests: index lines and page records as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Record = std::vector<uint8_t>;

Record blankPage();                           // every cell a space, 0x1F
Record pageWithChar(int cell, uint8_t ch);    // blank but one character
Record pageWithAttr(int cell, uint8_t attr);  // blank but one colour
Record cutShort(Record record, std::size_t length);

struct StoredPage {
    std::string line;  // the index line as it stands, without its CR LF
    Record record;
};
// Writes ARKIV\120ASD12.IND (CR LF lines) and, unless withoutArchive, the archive of the
// records one after the other.
void writeStore(const std::vector<StoredPage>& pages, bool withoutArchive = false);
