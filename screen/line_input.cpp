#include <cstdint>

#include "platform/console.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

// The field being edited: its cells on one row and the cursor, which may stand on any
// field cell or on the cell just after the field.
struct Field {
    int row, first, last;
    int cursor;
};

uint8_t cellChar(int column, int row) {
    return static_cast<uint8_t>(charAt(column, row));
}

// Echo keeps each cell's colours; the bytes that the console reads as line controls
// (or as the end of the text) go straight into the cell instead.
void echoCell(int column, int row, uint8_t ch) {
    if (ch == '\0' || ch == '\n' || ch == '\r') {
        videoMemory().cells[row - 1][column - 1].ch = ch;
        return;
    }
    gotoXY(column, row);
    const char text[2] = {static_cast<char>(ch), '\0'};
    plainPrint("%s", text);
}

// The cells from `from` to the last one move one cell left; a blank enters the last.
void closeUp(const Field& f, int from) {
    for (int c = from; c < f.last; ++c) echoCell(c, f.row, cellChar(c + 1, f.row));
    echoCell(f.last, f.row, ' ');
}

// Only while the last cell is blank, which then drops out.
void insertChar(Field& f, uint8_t ch) {
    if (f.cursor > f.last || cellChar(f.last, f.row) != ' ') return;
    for (int c = f.last; c > f.cursor; --c) echoCell(c, f.row, cellChar(c - 1, f.row));
    echoCell(f.cursor, f.row, ch);
    ++f.cursor;
}

// Runs one key on the field; true when it ends the line.
bool editKey(Field& f, KeyCode k) {
    if (k >= 32 && k <= 255) {
        insertChar(f, static_cast<uint8_t>(k));
    } else if (k == key::backspace && f.cursor > f.first) {
        closeUp(f, f.cursor - 1);
        --f.cursor;
    } else if (k == key::del && f.cursor <= f.last) {
        closeUp(f, f.cursor);
    } else if (k == key::left && f.cursor > f.first) {
        --f.cursor;
    } else if (k == key::right && f.cursor <= f.last) {
        ++f.cursor;
    }
    return k == key::esc || k == key::enter;
}

// A one-line field takes a paste's first line only: from its first line end to the end
// of that paste, pasted keys are passed over, and a line end never ends the field.
struct PasteFilter {
    bool restOfPaste = false;
    bool passOver(KeyCode k) {
        if (!lastKeyPasted()) return restOfPaste = false;
        if (lastKeyBeginsPaste()) restOfPaste = false;
        if (k == key::enter) restOfPaste = true;
        return restOfPaste;
    }
};

}  // namespace

char* editLine(int column, int row, char* buffer, int length) {
    if (column + length >= kScreenColumns || column < 1 || row < 1 || row > kScreenRows ||
        length < 0)
        return nullptr;
    Field f{row, column, column + length - 1, column};
    PasteFilter paste;
    KeyCode k;
    do {
        gotoXY(f.cursor, row);
        k = readKey();
    } while (paste.passOver(k) || !editKey(f, k));
    gotoXY(f.cursor, row);
    if (k == key::esc) return nullptr;
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(charAt(f.first + i, row));
    buffer[length] = '\0';
    return buffer;
}
