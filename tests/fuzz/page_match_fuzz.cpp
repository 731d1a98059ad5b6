// The page matcher against a plain model of its rules, cell by cell with no skipping.
// Input: a length byte, that many bytes of query, then the page record (blank cells after
// the input ends). Each input is tried as it is and again with every character byte
// narrowed to a few blanks and letters, so that blank runs of every kind, words that fold
// together and near misses are common.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/diary/page_match.h"
#include "store/diary/store_format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A row as one folded text with each run of blanks made one blank, and the cell each
// character of it starts at.
struct FoldedRow {
    std::string text;
    std::vector<int> cell;
};

FoldedRow foldRow(const uint8_t* cells) {
    FoldedRow row;
    for (int c = 0; c < kPageColumns; ++c) {
        char f = static_cast<char>(foldChar(cells[2 * c]));
        if (f == ' ' && !row.text.empty() && row.text.back() == ' ') continue;
        row.text += f;
        row.cell.push_back(c);
    }
    return row;
}

// Three kinds of blank, letters that fold to one form and one that does not.
constexpr std::array<uint8_t, 8> kNarrow = {' ', ' ', 0x00, 0xFF, 'a', 'A', 0x85, 'b'};

void checkAgainstModel(const std::string& text, const std::vector<uint8_t>& record) {
    const PageQuery query = makePageQuery(text);
    const std::string& q = query.folded;
    FUZZ_CHECK(q.empty() || (q.front() != ' ' && q.back() != ' '));
    FUZZ_CHECK(q.find("  ") == std::string::npos);
    FUZZ_CHECK(makePageQuery(q).folded == q);  // folding twice changes nothing

    PageMatch model;
    for (int row = 0; row < kPageRows; ++row) {
        const uint8_t* cells = record.data() + 2 * kPageColumns * row;
        PageMatch inRow;
        if (!q.empty()) {
            FoldedRow folded = foldRow(cells);
            size_t at = folded.text.find(q);
            if (at != std::string::npos)
                inRow = PageMatch{true, row, folded.cell[at], folded.cell[at + q.size() - 1] + 1};
        }
        const PageMatch r = matchRow(query, cells, row);
        FUZZ_CHECK(r.found == inRow.found);
        FUZZ_CHECK(!r.found || (r.row == row && r.first == inRow.first && r.end == inRow.end));
        if (!model.found) model = inRow;
    }
    const PageMatch m = matchPage(query, record.data());
    FUZZ_CHECK(m.found == model.found);
    if (m.found) {
        FUZZ_CHECK(m.row == model.row);
        FUZZ_CHECK(m.first == model.first);
        FUZZ_CHECK(m.end == model.end);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Up to past a row's length: the longest queries leave the fewest cells to start at.
    const size_t length = std::min<size_t>(data[0] % 96, size - 1);
    std::string text(reinterpret_cast<const char*>(data + 1), length);
    std::vector<uint8_t> record(kPageRecordBytes);
    diary::blankRecord(record.data());
    for (size_t i = 1 + length, j = 0; i < size && j < record.size(); ++i, ++j) record[j] = data[i];
    checkAgainstModel(text, record);

    for (char& ch : text) ch = static_cast<char>(kNarrow[static_cast<uint8_t>(ch) % 8]);
    for (size_t i = 0; i < record.size(); i += 2) record[i] = kNarrow[record[i] % 8];
    checkAgainstModel(text, record);
    return 0;
}
