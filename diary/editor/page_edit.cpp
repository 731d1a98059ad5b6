// The editing and cursor commands of the page. Each one reads the cells it needs from the
// screen and writes them back; the cursor is the editing position.
#include "diary/editor/page_edit.h"

#include <algorithm>
#include <array>

#include "diary/editor/editor_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"

namespace {

// One page row as character / attribute pairs; index 0 is column 1.
struct Row {
    // Each cell takes two bytes, character first, as saveRegion and restoreRegion use them. A
    // column must be 1 to 80; column 80 has bytes 158 and 159.
    std::array<uint8_t, kPageColumns * 2> bytes{};
    uint8_t& ch(int column) { return bytes[(column - 1) * 2]; }
    uint8_t& attr(int column) { return bytes[(column - 1) * 2 + 1]; }
    // The page colours, not the typing colour, make the cell count as blank for isBlankCell and
    // rowBlankFrom.
    void blank(int column) {
        ch(column) = ' ';
        attr(column) = pageAttribute();
    }
    void copyCell(int to, Row& from, int column) {
        ch(to) = from.ch(column);
        attr(to) = from.attr(column);
    }
};

Row readRow(int row) {
    Row r;
    saveRegion(1, row, kPageColumns, row, r.bytes.data());
    return r;
}

void writeRow(int row, const Row& r) {
    restoreRegion(1, row, kPageColumns, row, r.bytes.data());
}

void writeCell(int column, int row, uint8_t ch, uint8_t attr) {
    const uint8_t cell[2] = {ch, attr};
    restoreRegion(column, row, column, row, cell);
}

void blankCell(int column, int row) {
    writeCell(column, row, ' ', pageAttribute());
}

// Cells from..to of a row move by shift columns (negative: left); the caller blanks the
// cells that were left behind.
void shiftCells(Row& r, int from, int to, int shift) {
    // Source and target overlap, so a right shift starts at the last column: going upwards with
    // shift 1, column 10 would be copied into 11 and then on into 12. The shifted columns must
    // stay within 1 to 80; with from past to, nothing moves.
    if (shift > 0)
        for (int c = to; c >= from; --c) r.copyCell(c + shift, r, c);
    else
        for (int c = from; c <= to; ++c) r.copyCell(c + shift, r, c);
}

void typeCharacter(uint8_t ch) {
    int col = cursorColumn(), row = cursorRow();
    // The last cell of the page takes no character, because the cursor could not go on from it.
    if (col == kPageColumns && row == kPageLastRow) return;
    editor.visit.modified = true;
    // In insert mode text in column 80 means a full row, also under the cursor.
    if (editor.visit.insertMode && !isBlankCell(kPageColumns, row)) return;
    if (editor.visit.insertMode && col < kPageColumns) {
        Row r = readRow(row);
        shiftCells(r, col, kPageColumns - 1, 1);
        r.ch(col) = ch;
        r.attr(col) = editor.visit.textColor;
        writeRow(row, r);
        gotoXY(col + 1, row);
        return;
    }
    // Overwrite, or insert at column 80: the cell is written and the cursor goes on.
    writeCell(col, row, ch, editor.visit.textColor);
    if (col < kPageColumns)
        gotoXY(col + 1, row);
    else
        gotoXY(1, row + 1);
}

// With text at or after the cursor the blank row is opened at the cursor's own row, pushing the
// old row down to be split; otherwise it is opened beneath.
void enterKey() {
    int col = cursorColumn(), row = cursorRow();
    bool openBelow = rowBlankFrom(col, row);
    int target = openBelow ? row + 1 : row;
    if (openRow(target) != 0) {
        // Row 23 cannot be opened, but when it is blank, Enter on row 22 can simply move down to
        // it.
        if (target == kPageLastRow && rowBlankFrom(1, kPageLastRow)) gotoXY(1, kPageLastRow);
        return;
    }
    editor.visit.modified = true;
    if (!openBelow) {
        // The row moved down; its cells left of the cursor come back to the blank row and
        // the rest of it starts at column 1 of the row below.
        Row moved = readRow(row + 1);
        Row left = readRow(row);
        for (int c = 1; c < col; ++c) left.copyCell(c, moved, c);
        writeRow(row, left);
        // From column 31, cells 31 to 80 go to 1 to 50 and 51 to 80 are blanked; at column 1 the
        // shift is 0 and nothing is blanked.
        shiftCells(moved, col, kPageColumns, 1 - col);
        for (int c = kPageColumns - col + 2; c <= kPageColumns; ++c) moved.blank(c);
        writeRow(row + 1, moved);
    }
    gotoXY(1, row + 1);
}

void backspaceKey() {
    int col = cursorColumn(), row = cursorRow();
    editor.visit.modified = true;
    if (col > 1) {
        // Insert mode closes the gap by pulling the rest of the row left; overwrite mode only
        // blanks the cell.
        if (editor.visit.insertMode) {
            Row r = readRow(row);
            shiftCells(r, col, kPageColumns, -1);
            r.blank(kPageColumns);
            writeRow(row, r);
        } else {
            blankCell(col - 1, row);
        }
        gotoXY(col - 1, row);
        return;
    }
    if (row == kPageFirstRow) return;
    int above = row - 1;
    // The column where the two rows meet. A blank row is tested apart because lastTextColumn gives
    // 1 for it as well as for text in column 1 alone.
    int n = rowBlankFrom(1, above) ? 1 : std::min(lastTextColumn(above) + 1, kPageColumns);
    // Removal is refused for a row with text, which is then joined to the row above; when n is 80
    // only the cursor moves.
    if (removeBlankRow(row) == 0) {
        blankCell(n, above);
    } else if (n < kPageColumns) {
        Row up = readRow(above);
        Row r = readRow(row);
        // With n = 71 ten cells fit: columns 1 to 10 go to 71 to 80 above, 11 to 80 move to 1 to
        // 70, and 71 to 80 are blanked.
        int fits = kPageColumns + 1 - n;
        for (int i = 0; i < fits; ++i) up.copyCell(n + i, r, 1 + i);
        writeRow(above, up);
        shiftCells(r, fits + 1, kPageColumns, -fits);
        for (int c = n; c <= kPageColumns; ++c) r.blank(c);
        writeRow(row, r);
        removeBlankRow(row);
    }
    gotoXY(n, above);
}

void delKey() {
    int col = cursorColumn(), row = cursorRow();
    editor.visit.modified = true;
    if (rowBlankFrom(1, row)) {
        removeBlankRow(row);
        return;
    }
    if (!editor.visit.insertMode) {
        blankCell(col, row);
        return;
    }
    if (!rowBlankFrom(col, row)) {
        Row r = readRow(row);
        shiftCells(r, col + 1, kPageColumns, -1);
        r.blank(kPageColumns);
        writeRow(row, r);
        return;
    }
    if (row == kPageLastRow) return;
    int below = row + 1;
    if (!rowBlankFrom(1, below)) {
        // Only blanks follow the cursor, so the row below is pulled up to it. At column 61, k is
        // 20: its columns 1 to 20 go to 61 to 80, 21 to 80 move to 1 to 60, and 61 to 80 are
        // blanked.
        int k = kPageColumns + 1 - col;
        Row r = readRow(row);
        Row b = readRow(below);
        for (int i = 0; i < k; ++i) r.copyCell(col + i, b, 1 + i);
        writeRow(row, r);
        shiftCells(b, k + 1, kPageColumns, -k);
        for (int c = kPageColumns - k + 1; c <= kPageColumns; ++c) b.blank(c);
        writeRow(below, b);
    }
    removeBlankRow(below);
}

void tabKey() {
    int col = cursorColumn(), row = cursorRow();
    if (col == kPageColumns) return;
    // Tab stops are the multiples of 8: column 1 gives 7 and goes to 8, column 8 gives 8 and goes
    // to 16. Column 80 is the last stop.
    int k = 8 - col % 8;
    if (!editor.visit.insertMode) {
        gotoXY(col + k, row);
        return;
    }
    // Text is pushed right only when the last k columns are blank, so none falls off the row. At
    // column 10, k is 6: columns 10 to 74 go to 16 to 80 and 10 to 15 are blanked.
    if (!rowBlankFrom(kPageColumns + 1 - k, row)) return;
    Row r = readRow(row);
    shiftCells(r, col, kPageColumns - k, k);
    for (int c = col; c < col + k; ++c) r.blank(c);
    writeRow(row, r);
    gotoXY(col + k, row);
    editor.visit.modified = true;
}

void clearToEndOfRow() {
    int col = cursorColumn(), row = cursorRow();
    Row r = readRow(row);
    for (int c = col; c <= kPageColumns; ++c) r.blank(c);
    writeRow(row, r);
    editor.visit.modified = true;
}

void clearPageKey() {
    if (editor.visit.modified) {
        int col = cursorColumn(), row = cursorRow();
        Answer answer = askConfirm("Attenzione!", "Procedendo come richiesto, ogni",
                                   "modifica verrà persa. Continuo?"_cp);
        gotoXY(col, row);
        // Without an answer unsaved work is kept.
        if (answer != Answer::yes) return;
    }
    clearPage();
    gotoXY(1, kPageFirstRow);
    // Set even after the user gave up the changes, so that leaveCommand asks about saving the
    // emptied page.
    editor.visit.modified = true;
}

void centreRow() {
    int row = cursorRow();
    editor.visit.modified = true;
    int f = firstTextColumn(row), l = lastTextColumn(row);
    if (f == kPageColumns || (f == 1 && l == kPageColumns)) return;
    Row r = readRow(row);
    Row out;
    for (int c = 1; c <= kPageColumns; ++c) out.blank(c);
    // Text in columns 5 to 14 gives (80 - 9) / 2 + 1 = 36 in whole numbers and lands in 36 to 45.
    // A separate output row lets source and target columns overlap.
    int s = (kPageColumns - (l - f)) / 2 + 1;
    for (int c = f; c <= l; ++c) out.copyCell(s + c - f, r, c);
    writeRow(row, out);
}

void copyRowToBuffer() {
    saveRegion(1, cursorRow(), kPageColumns, cursorRow(), editor.run.lineBuffer.data());
    editor.run.lineBufferFull = true;
}

void pasteRow() {
    if (!editor.run.lineBufferFull) return;
    int row = cursorRow();
    // Insert mode opens a row at the cursor first and pastes nothing if that fails; overwrite mode
    // replaces the cursor row. The buffer stays full for further pastes.
    if (editor.visit.insertMode && openRow(row) != 0) return;
    restoreRegion(1, row, kPageColumns, row, editor.run.lineBuffer.data());
    editor.visit.modified = true;
}

void toggleInsert() {
    editor.visit.insertMode = !editor.visit.insertMode;
    showStatusMessage(editor.visit.insertMode ? "inserimento" : "soprascrittura");
    drawInsertIndicator();
}

// The colours new text is typed in: the page's and the console's.
void setTypingColours(int foreground, int background) {
    editor.visit.textColor = colorPair(foreground, background);
    setTextColor(foreground);
    setTextBackground(background);
}

// Alt+1, Alt+2, Alt+3 choose the text's colour, Alt+8, Alt+9, Alt+0 its background; the
// other colour stays.
struct ColourKey {
    KeyCode key;
    PcColour colour;
    bool background;
};
// This table alone decides what a colour key is, for runPageCommand and isColourKey alike, both
// through colourKeyOf. A further entry needs a larger array size.
constexpr std::array<ColourKey, 6> kColourKeys = {{
    {key::alt1, PcColour::white, false},
    {key::alt2, PcColour::red, false},
    {key::alt3, PcColour::black, false},
    {key::alt8, PcColour::blue, true},
    {key::alt9, PcColour::red, true},
    {key::alt0, PcColour::black, true},
}};

const ColourKey* colourKeyOf(KeyCode k) {
    for (const ColourKey& c : kColourKeys)
        if (c.key == k) return &c;
    return nullptr;
}

void applyColourKey(const ColourKey& c) {
    // The half that the key leaves alone is taken from the current attribute: from white on blue,
    // Alt+2 gives red on blue.
    const int now = editor.visit.textColor;
    if (c.background)
        setTypingColours(attrForeground(now), colourNumber(c.colour));
    else
        setTypingColours(colourNumber(c.colour), attrBackground(now));
}

// A cursor key returns true even at a page edge where the cursor stays put, so runPageCommand
// looks no further. For other keys the cursor is not touched.
bool moveCursor(KeyCode k) {
    int col = cursorColumn(), row = cursorRow();
    switch (k) {
        case key::right:
            if (col < kPageColumns)
                ++col;
            else if (row < kPageLastRow)
                col = 1, ++row;
            break;
        case key::left:
            if (col > 1)
                --col;
            else if (row > kPageFirstRow)
                col = kPageColumns, --row;
            break;
        case key::down:
            if (row < kPageLastRow) ++row;
            break;
        case key::up:
            if (row > kPageFirstRow) --row;
            break;
        case key::home:
            col = 1;
            break;
        case key::end:
            // A row without text puts the cursor at its start.
            col = rowBlankFrom(1, row) ? 1 : std::min(lastTextColumn(row) + 1, kPageColumns);
            break;
        case key::pgUp:
            row = kPageFirstRow;
            break;
        case key::pgDn:
            row = kPageLastRow;
            break;
        default:
            return false;
    }
    gotoXY(col, row);
    return true;
}

bool runPageCommand(KeyCode k) {
    // The order matters: cursor keys go first, then codes 32 to 255 are typed, so a key handled in
    // the switch must have a code outside that range.
    if (moveCursor(k)) return true;
    if (k >= 32 && k <= 255) {
        typeCharacter(static_cast<uint8_t>(k));
        return true;
    }
    switch (k) {
        case key::enter:
            enterKey();
            break;
        case key::backspace:
            backspaceKey();
            break;
        case key::del:
            delKey();
            break;
        case key::tab:
            tabKey();
            break;
        case key::ctrlF:
            clearToEndOfRow();
            break;
        case key::ctrlY:
            removeRow(cursorRow());
            editor.visit.modified = true;
            break;
        case key::ctrlD:
            clearPageKey();
            break;
        case key::altC:
            centreRow();
            break;
        case key::ctrlX:
            // The copy has to come first, because removeRow takes the row off the screen.
            copyRowToBuffer();
            removeRow(cursorRow());
            editor.visit.modified = true;
            break;
        case key::ctrlK:
            copyRowToBuffer();
            break;
        case key::ctrlV:
            pasteRow();
            break;
        case key::ins:
            toggleInsert();
            break;
        default:
            if (const ColourKey* c = colourKeyOf(k)) {
                applyColourKey(*c);
                break;
            }
            return false;
    }
    return true;
}

}  // namespace

bool isColourKey(KeyCode k) {
    return colourKeyOf(k) != nullptr;
}

bool runEditCommand(KeyCode k) {
    // The guard lasts until the command returns, covering its reads and writes of cells.
    // toggleInsert calls showStatusMessage, which makes a second guard inside this one, so guards
    // must nest.
    PointerHidden hidden;
    return runPageCommand(k);
}

void showStatusMessage(const char* text) {
    PointerHidden hidden;
    int col = cursorColumn(), row = cursorRow();
    gotoXY(1, kStatusRow);
    printCentered(text);
    gotoXY(col, row);
    editor.visit.messageShown = true;
}

void drawInsertIndicator() {
    putStringAt(76, 1, editor.visit.insertMode ? "INS" : "SOP", PcColour::black, PcColour::red);
}
