/*
 * Builds 3200-byte page records that differ from a blank page in one byte or in length, and writes
 * them with their index lines, in the same order, as a store under the current directory.
 */
#include "tests/diary/monthview/store_fixture.h"

#include <filesystem>
#include <fstream>

Record blankPage() {
    Record r(3200);
    for (std::size_t i = 0; i < r.size(); i += 2) {
        r[i] = 0x20;
        r[i + 1] = 0x1F;
    }
    return r;
}

Record pageWithChar(int cell, uint8_t ch) {
    Record r = blankPage();
    // A cell is two bytes, character then colour: cell 81 has them at 162 and 163. Valid cells are
    // 0 to 1599.
    r[static_cast<std::size_t>(cell) * 2] = ch;
    return r;
}

Record pageWithAttr(int cell, uint8_t attr) {
    Record r = blankPage();
    r[static_cast<std::size_t>(cell) * 2 + 1] = attr;
    return r;
}

Record cutShort(Record record, std::size_t length) {
    record.resize(length);
    return record;
}

void writeStore(const std::vector<StoredPage>& pages, bool withoutArchive) {
    std::filesystem::create_directory("ARKIV");
    std::ofstream index("ARKIV/120ASD12.IND", std::ios::binary);
    for (const StoredPage& p : pages) index << p.line << "\r\n";
    // An archive left by an earlier call stays in place here.
    if (withoutArchive) return;
    std::ofstream archive("ARKIV/120ASD12.DAT", std::ios::binary);
    for (const StoredPage& p : pages)
        archive.write(reinterpret_cast<const char*>(p.record.data()),
                      static_cast<std::streamsize>(p.record.size()));
}
