// Row queries and row operations on the page in screen rows 4-23.
#include <array>

#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "screen/draw.h"

namespace {

constexpr int kRowBytes = kPageColumns * 2;

uint8_t cellChar(int column, int row) {
    return static_cast<uint8_t>(charAt(column, row));
}
uint8_t cellAttr(int column, int row) {
    return static_cast<uint8_t>(attrAt(column, row));
}

bool onPage(int row) {
    return row >= kPageFirstRow && row <= kPageLastRow;
}

}  // namespace

uint8_t pageAttribute() {
    // White on blue is 1 * 16 + 15 = 31, or 0x1F.
    return static_cast<uint8_t>(editor.run.pageBackground * 16 + editor.run.pageForeground);
}

void takePageColoursFromPage() {
    uint8_t ch = cellChar(kPageColumns, kPageLastRow);
    uint8_t attr = cellAttr(kPageColumns, kPageLastRow);
    // A cell holding text may have any typing colour, so its attribute says nothing about the
    // page.
    if (ch != ' ') attr = kWhiteOnBlue;
    editor.run.pageForeground = attr & 15;
    editor.run.pageBackground = (attr >> 4) & 7;
}

// The run state outlives a visit, so without this the colours of the day edited before would
// remain.
void resetPageColours() {
    editor.run.pageForeground = 15;
    editor.run.pageBackground = 1;
}

bool isBlankCell(int column, int row) {
    // Both halves must match: a space in another colour counts as text. The page colours must
    // therefore be right before any row is queried.
    return cellChar(column, row) == ' ' && cellAttr(column, row) == pageAttribute();
}

bool rowBlankFrom(int column, int row) {
    for (int c = column; c <= kPageColumns; ++c)
        if (!isBlankCell(c, row)) return false;
    return true;
}

// 80 can also mean text in column 80 alone; lastTextColumn has the same ambiguity at 1. Use
// rowBlankFrom where the difference matters.
int firstTextColumn(int row) {
    for (int c = 1; c < kPageColumns; ++c)
        if (!isBlankCell(c, row)) return c;
    return kPageColumns;
}

int lastTextColumn(int row) {
    for (int c = kPageColumns; c > 1; --c)
        if (!isBlankCell(c, row)) return c;
    return 1;
}

bool pageIsBlank() {
    for (int r = kPageFirstRow; r <= kPageLastRow; ++r)
        if (!rowBlankFrom(1, r)) return false;
    return true;
}

void blankRow(int row) {
    std::array<uint8_t, kRowBytes> cells{};
    for (int i = 0; i < kPageColumns; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = pageAttribute();
    }
    restoreRegion(1, row, kPageColumns, row, cells.data());
}

int openRow(int row) {
    // Checked before the buffer is sized: row 23 cannot be opened, and a full last row
    // would be pushed off the page.
    if (!onPage(row) || row >= kPageLastRow || !rowBlankFrom(1, kPageLastRow)) return -1;
    // Opening row 10 moves 13 rows: 10-22 go to 11-23. The limits above keep this at 1 or more.
    int moving = kPageLastRow - row;
    Buffer buffer = obtainBuffer(static_cast<std::size_t>(moving) * kRowBytes);
    // Giving up before anything is written leaves the page whole.
    if (!buffer) return -1;
    saveRegion(1, row, kPageColumns, kPageLastRow - 1, buffer.get());
    restoreRegion(1, row + 1, kPageColumns, kPageLastRow, buffer.get());
    blankRow(row);
    return 0;
}

// Moves the rows below up by one and blanks row 23. Removing row 23 itself moves nothing and needs
// no buffer.
int removeRow(int row) {
    if (!onPage(row)) return -1;
    if (row < kPageLastRow) {
        int moving = kPageLastRow - row;
        Buffer buffer = obtainBuffer(static_cast<std::size_t>(moving) * kRowBytes);
        if (!buffer) return -1;
        saveRegion(1, row + 1, kPageColumns, kPageLastRow, buffer.get());
        restoreRegion(1, row, kPageColumns, kPageLastRow - 1, buffer.get());
    }
    blankRow(kPageLastRow);
    return 0;
}

// Backspace also uses the result as a test: -1 tells it that the row is still there.
int removeBlankRow(int row) {
    if (!onPage(row) || row >= kPageLastRow || !rowBlankFrom(1, row)) return -1;
    return removeRow(row);
}

void clearPage() {
    std::array<uint8_t, kRowBytes> cells{};
    for (int i = 0; i < kPageColumns; ++i) {
        cells[i * 2] = ' ';
        // Takes the typing colour instead of pageAttribute, which may still describe the old page.
        cells[i * 2 + 1] = editor.visit.textColor;
    }
    for (int r = kPageFirstRow; r <= kPageLastRow; ++r)
        restoreRegion(1, r, kPageColumns, r, cells.data());
    // The page colours must follow the cells just written, or the cleared page would count as full
    // of text. For 0x1F this gives foreground 15 and background 1.
    editor.run.pageForeground = editor.visit.textColor & 15;
    editor.run.pageBackground = (editor.visit.textColor >> 4) & 7;
}
