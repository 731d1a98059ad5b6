#include "addressbook/entry_form.h"

#include <array>
#include <string>
#include <utility>

#include "addressbook/book.h"
#include "addressbook/face_button.h"
#include "addressbook/screen_save.h"
#include "errors/disk_space.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

struct FieldBox {
    const char* label;
    int labelColumn;
    int labelRow;
    int left;  // box columns
    int right;
};

const std::array<FieldBox, kFieldCount> kBoxes = {{
    {"società"_cp, 6, 1, 6, 70},
    {"cognome", 6, 5, 6, 37},
    {"nome", 39, 5, 39, 70},
    {"via o piazza", 6, 9, 6, 40},
    {"n.", 45, 9, 45, 51},
    {"C.A.P.", 56, 9, 56, 70},
    {"comune di residenza", 6, 13, 6, 59},
    {"prov.", 64, 13, 64, 70},
    {"telefono casa", 6, 17, 6, 25},
    {"telefono ufficio", 28, 17, 28, 47},
    {"cellulare", 51, 17, 51, 70},
    {"fax", 6, 21, 6, 25},
    {"sito internet", 28, 21, 28, 70},
}};

constexpr std::array<FormItem, kFormItems> kItems = {{
    {7, 3, 62},
    {7, 7, 29},
    {40, 7, 29},
    {7, 11, 32},
    {46, 11, 4},
    {57, 11, 12},
    {7, 15, 50},
    {65, 15, 4},
    {7, 19, 17},
    {29, 19, 17},
    {52, 19, 17},
    {7, 23, 17},
    {29, 23, 40},
    {75, 20, 0},
    {73, 23, 0},
}};

constexpr std::array<FaceButton, 2> kFormButtons = {{
    {"   OK   ", 72, 20, 0, 75},
    {" CANCEL ", 72, 23, 0, 73},
}};

// The previous mouse state across the items of one form, so a held button clicks once.
ClickDetector gMouse;

// Writes bytes over cells, each cell keeping its colours (any byte shows as its glyph).
void writeKeepingColours(int column, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        int x = column + static_cast<int>(i);
        uint8_t cell[2] = {static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attrAt(x, row))};
        restoreRegion(x, row, x, row, cell);
    }
}

std::string cellsText(int from, int to, int row) {
    std::string s;
    for (int x = from; x <= to; ++x) s += static_cast<char>(charAt(x, row));
    return s;
}

void redrawFormButtons() {
    for (const auto& b : kFormButtons) drawFace(b);
}

void drawButtonMarks(int item) {
    drawFocusMarks(kFormButtons.data(), 2, item - kOkItem);
}

// The press of OK or CANCEL by the mouse: 3 or -1 when it counted, 0 otherwise.
int pressFormButton(int item) {
    bool counted = pressWithMouse(kFormButtons[static_cast<std::size_t>(item - kOkItem)]);
    gMouse.previous = 0;
    if (!counted) return 0;
    return item == kOkItem ? 3 : -1;
}

int editText(int x, int y, int length, int* clickedItem) {
    int cursor = x;
    const int last = x + length - 1;
    gotoXY(cursor, y);
    for (;;) {
        int column = 0, row = 0;
        if (gMouse.poll(column, row)) {
            int item = formItemAt(column, row);
            if (item == kOkItem || item == kCancelItem) {
                if (int r = pressFormButton(item)) return r;
                gotoXY(cursor, y);
            } else if (item >= 0) {
                if (clickedItem) *clickedItem = item;
                return 2;
            }
            continue;
        }
        if (!keyPressed()) continue;
        KeyCode k = readKey();
        mouseHide();
        if (k >= 32 && k <= 255) {
            if (cursor <= last && charAt(last, y) == ' ') {
                std::string moved = cellsText(cursor, last - 1, y);
                writeKeepingColours(cursor, y, std::string(1, static_cast<char>(k)) + moved);
                ++cursor;
            }
        } else if (k == key::backspace) {
            if (cursor > x) {
                writeKeepingColours(cursor - 1, y, cellsText(cursor, last, y) + " ");
                --cursor;
            }
        } else if (k == key::del) {
            // On the end cell there is nothing under the cursor to delete.
            if (cursor <= last)
                writeKeepingColours(cursor, y, cellsText(cursor + 1, last, y) + " ");
        } else if (k == key::left) {
            if (cursor > x) --cursor;
        } else if (k == key::right) {
            if (cursor <= last) ++cursor;
        } else if (k == key::enter || k == key::tab) {
            mouseShow();
            flushKeys();
            return 0;
        } else if (k == key::shiftTab) {
            mouseShow();
            return key::shiftTab;
        } else if (k == key::f1) {
            mouseShow();
            return 3;
        } else if (k == key::esc) {
            mouseShow();
            return -1;
        }
        gotoXY(cursor, y);
        mouseShow();
    }
}

int editButton(int item, int* clickedItem) {
    const FaceButton& self = kFormButtons[static_cast<std::size_t>(item - kOkItem)];
    drawButtonMarks(item);
    for (;;) {
        int column = 0, row = 0;
        if (gMouse.poll(column, row)) {
            int hit = formItemAt(column, row);
            if (hit == kOkItem || hit == kCancelItem) {
                if (int r = pressFormButton(hit)) return r;
                drawButtonMarks(item);
            } else if (hit >= 0) {
                redrawFormButtons();
                if (clickedItem) *clickedItem = hit;
                return 2;
            }
            continue;
        }
        if (!keyPressed()) continue;
        KeyCode k = readKey();
        if (k == key::enter) {
            pressWithKey(self);
            return item == kOkItem ? 3 : -1;
        }
        if (k == key::tab) {
            redrawFormButtons();
            flushKeys();
            return 0;
        }
        if (k == key::shiftTab) {
            redrawFormButtons();
            return key::shiftTab;
        }
    }
}

// Each field as stored, blank-padded and cut to its width, in 7 on 1.
void writeIntoForm(const AddressRecord& record) {
    mouseHide();
    for (int f = 0; f < kFieldCount; ++f) {
        std::string value(fieldText(record, f).substr(0, fieldWidth(f)));
        value.resize(fieldWidth(f), ' ');
        putStringAt(kItems[f].x, kItems[f].y, value, 7, 1);
    }
    mouseShow();
}

}  // namespace

const FormItem& formItem(int item) {
    return kItems[static_cast<std::size_t>(item)];
}

int formItemAt(int column, int row) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FormItem& it = kItems[i];
        if (row == it.y && column >= it.x && column <= it.x + it.length) return i;
    }
    for (int i = 0; i < 2; ++i)
        if (onFace(kFormButtons[i], column, row)) return kOkItem + i;
    return -1;
}

void printEntryForm() {
    std::array<std::string, 24> rows;
    for (auto& r : rows) r.assign(80, ' ');
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldBox& b = kBoxes[f];
        const std::size_t l = static_cast<std::size_t>(b.left - 1);
        const std::size_t r = static_cast<std::size_t>(b.right - 1);
        const int y = kItems[f].y;
        std::string& top = rows[static_cast<std::size_t>(y - 2)];
        std::string& mid = rows[static_cast<std::size_t>(y - 1)];
        std::string& bottom = rows[static_cast<std::size_t>(y)];
        top.replace(l, r - l + 1, "\xDA" + std::string(r - l - 1, '\xC4') + "\xBF");
        bottom.replace(l, r - l + 1, "\xC0" + std::string(r - l - 1, '\xC4') + "\xD9");
        mid[l] = '\xB3';
        mid[r] = '\xB3';
        std::string_view label(b.label);
        rows[static_cast<std::size_t>(b.labelRow - 1)].replace(
            static_cast<std::size_t>(b.labelColumn - 1), label.size(), label);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string& row = rows[r];
        row.erase(row.find_last_not_of(' ') + 1);
        if (row.empty()) continue;
        gotoXY(1, static_cast<int>(r) + 1);
        consolePrint("%s", row.c_str());
    }
}

void drawFormButtons() {
    redrawFormButtons();
}

int editField(int x, int y, int length, int* clickedItem) {
    if (length > 0) return editText(x, y, length, clickedItem);
    int item = (x == kItems[kOkItem].x && y == kItems[kOkItem].y) ? kOkItem : kCancelItem;
    return editButton(item, clickedItem);
}

int runFormItems() {
    gMouse.previous = 0;
    int item = 0;
    for (;;) {
        int clicked = -1;
        const FormItem& it = kItems[static_cast<std::size_t>(item)];
        int r = editField(it.x, it.y, it.length, &clicked);
        if (r == 3 || r == -1) return r;
        if (r == 0)
            item = (item + 1) % kFormItems;
        else if (r == key::shiftTab)
            item = (item + kFormItems - 1) % kFormItems;
        else if (r == 2 && clicked >= 0)
            item = clicked;
    }
}

void readForm(AddressRecord& record) {
    for (int f = 0; f < kFieldCount; ++f) {
        const FormItem& it = kItems[f];
        setField(record, f, cellsText(it.x, it.x + it.length - 1, it.y));
    }
}

int editRecord(int position) {
    addressBook.freeBytes -= static_cast<int32_t>(kRecordSize);
    if (addressBook.freeBytes < kMinimumFreeBytes) {
        showMessage("Errore", "Non c'è sufficiente spazio nel"_cp, "disco...");
        return -1;
    }
    SavedScreen saved;
    if (reserveScreenSave(saved) != 0) {
        showMessage("Errore", "memoria insufficiente...", "");
        return -1;
    }
    takeScreen(saved);
    printEntryForm();
    RecordBlock fresh;
    if (position > 0)
        writeIntoForm(recordAt(position));
    else
        fresh = allocateRecord();
    mouseShow();
    drawFormButtons();
    int result = 0;
    if (runFormItems() == 3) {
        if (position > 0) {
            readForm(recordAt(position));
            result = 1;
        } else if (fresh.record) {
            readForm(*fresh.record);
            result = addRecord(std::move(fresh));
        }
    }
    giveScreenBack(saved);
    return result;
}
