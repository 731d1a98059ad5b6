/*
 * Shows an address entry as a form and edits it directly in the screen cells, which are the only
 * place the typed text lives until it is read back. Callers print the boxes, draw the buttons, run
 * the items until confirm or cancel, and then read the fields while the form is still displayed.
 * One item is worked on at a time, and the FieldEnd it returns decides where the focus goes. Text
 * fields and buttons share one click detector kept in the address-book state.
 */
#include "addressbook/entry_form.h"

#include <array>
#include <string>
#include <utility>

#include "addressbook/book.h"
#include "addressbook/book_button.h"
#include "errors/disk_space.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

namespace {

// Each field on the entry form, in field order: its label (the record's own) above its
// box, and its edit cells on the row inside the box, one per character of the field.
struct FieldBox {
    int labelColumn;
    int labelRow;
    int left;  // box columns; the box's top line is the row above the edit cells
    int right;
    int editColumn;
    int editRow;
};

// The index here is the field number, so the rows must keep field order. The first one reads:
// label at column 6, row 1; box from column 6 to 70 with its top line on row 2; edit cells from
// column 7 on row 3, which puts the bottom line on row 4.
constexpr std::array<FieldBox, kFieldCount> kBoxes = {{
    {6, 1, 6, 70, 7, 3},
    {6, 5, 6, 37, 7, 7},
    {39, 5, 39, 70, 40, 7},
    {6, 9, 6, 40, 7, 11},
    {45, 9, 45, 51, 46, 11},
    {56, 9, 56, 70, 57, 11},
    {6, 13, 6, 59, 7, 15},
    {64, 13, 64, 70, 65, 15},
    {6, 17, 6, 25, 7, 19},
    {28, 17, 28, 47, 29, 19},
    {51, 17, 51, 70, 52, 19},
    {6, 21, 6, 25, 7, 23},
    {28, 21, 28, 70, 29, 23},
}};

// OK must stay first and CANCEL second: item - kOkItem is the index into this array.
constexpr std::array<RingButton, 2> kFormButtons = {{
    bookButton("   OK   ", 72, 20, 0, 75),
    bookButton(" CANCEL ", 72, 23, 0, 73),
}};
constexpr ButtonRing kFormRing{kFormButtons, kBookPress};

// The items in the order they are visited: the thirteen fields, then OK and CANCEL
// (their cursor cells).
constexpr std::array<FormItem, kFormItems> formItems() {
    std::array<FormItem, kFormItems> items{};
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldBox& b = kBoxes[static_cast<std::size_t>(f)];
        items[static_cast<std::size_t>(f)] = {b.editColumn, b.editRow,
                                              static_cast<int>(fieldWidth(f))};
    }
    // Length 0 is what tells editField that an item is a button and not a text field.
    for (int i = kOkItem; i <= kCancelItem; ++i) {
        const RingButton& b = kFormButtons[static_cast<std::size_t>(i - kOkItem)];
        items[static_cast<std::size_t>(i)] = {b.cursorColumn, b.face.row, 0};
    }
    return items;
}
constexpr std::array<FormItem, kFormItems> kItems = formItems();

ClickDetector& formMouse() {
    return addressBookState.formMouse;
}

// Writes bytes over cells, each cell keeping its colours (any byte shows as its glyph).
void writeKeepingColours(int column, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        int x = column + static_cast<int>(i);
        // Character and attribute form a one-cell region. Reading the attribute from the cell
        // first is what preserves its colours.
        uint8_t cell[2] = {static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attrAt(x, row))};
        restoreRegion(x, row, x, row, cell);
    }
}

// Both ends are included, and from > to gives an empty string. The shifts in editText rely on that
// when the cursor is at or past the last cell.
std::string cellsText(int from, int to, int row) {
    std::string s;
    for (int x = from; x <= to; ++x) s += static_cast<char>(charAt(x, row));
    return s;
}

void redrawFormButtons() {
    drawFaces(kFormRing);
}

void drawButtonMarks(int item) {
    PointerHidden hidden;
    drawFocusRing(kFormRing, item - kOkItem);
}

// A paste is text: its characters are typed, and its tabs and line ends move to the next
// item as a tab does (a pasted line end never presses a button); anything else is no
// command.
bool takesPastedKey(KeyCode& k) {
    // A typed key passes unchanged. Call this straight after readKey, since the answer concerns
    // the key last read, and use k afterwards, as it may have been turned from Enter into Tab.
    if (!lastKeyPasted()) return true;
    if (k == key::enter) k = key::tab;
    return k == key::tab || (k >= 32 && k <= 255);
}

FieldEnd buttonResult(int item) {
    return item == kOkItem ? FieldEnd::confirm : FieldEnd::cancel;
}

// The press of OK or CANCEL by the mouse: false when it did not count.
bool pressFormButton(int item) {
    bool counted = pressWithMouse(kFormRing, item - kOkItem);
    formMouse().previous = 0;
    return counted;
}

// Edits in insert mode. The cursor runs from x to x + length, one cell past the text, where
// nothing can be typed but Backspace still works. Confirm and cancel only report how the work
// ended; the cells keep whatever was typed.
FieldEnd editText(int x, int y, int length, int* clickedItem) {
    int cursor = x;
    const int last = x + length - 1;
    gotoXY(cursor, y);
    for (;;) {
        int column = 0, row = 0;
        if (formMouse().poll(column, row)) {
            int item = formItemAt(column, row);
            if (item == kOkItem || item == kCancelItem) {
                // A press that did not count leaves the field active, with its cursor put back
                // where it was.
                if (pressFormButton(item)) return buttonResult(item);
                gotoXY(cursor, y);
            } else if (item >= 0) {
                if (clickedItem) *clickedItem = item;
                return FieldEnd::clicked;
            }
            continue;
        }
        if (!keyPressed()) continue;
        KeyCode k = readKey();
        if (!takesPastedKey(k)) continue;
        // The cells are read and rewritten from here on, so the pointer stays off them until this
        // pass of the loop ends.
        PointerHidden hidden;
        if (k >= 32 && k <= 255) {
            // Typing is refused while the last cell is filled, so no character is pushed off the
            // end. In a five-cell field at column 7 holding "ab", typing c at column 8 saves "b"
            // and two blanks from columns 8-10, then writes c and those three cells over 8-11,
            // giving "acb".
            if (cursor <= last && charAt(last, y) == ' ') {
                std::string moved = cellsText(cursor, last - 1, y);
                writeKeepingColours(cursor, y, std::string(1, static_cast<char>(k)) + moved);
                ++cursor;
            }
        } else if (k == key::backspace) {
            if (cursor > x) {
                // The text from the cursor on moves one cell left and a blank fills the last cell.
                // With the cursor past the end there is nothing to move, so the last character is
                // simply blanked.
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
            flushKeys();
            return FieldEnd::next;
        } else if (k == key::shiftTab) {
            return FieldEnd::previous;
        } else if (k == key::f1) {
            return FieldEnd::confirm;
        } else if (k == key::esc) {
            return FieldEnd::cancel;
        }
        gotoXY(cursor, y);
    }
}

// Holds the focus on a button. Leaving for another item first redraws the buttons to take the
// focus marks off. F1 and Esc have no effect here: they end the form from a text field.
FieldEnd editButton(int item, int* clickedItem) {
    drawButtonMarks(item);
    for (;;) {
        int column = 0, row = 0;
        if (formMouse().poll(column, row)) {
            int hit = formItemAt(column, row);
            if (hit == kOkItem || hit == kCancelItem) {
                // The clicked button decides the result, even when the focus is on the other one.
                if (pressFormButton(hit)) return buttonResult(hit);
                drawButtonMarks(item);
            } else if (hit >= 0) {
                redrawFormButtons();
                if (clickedItem) *clickedItem = hit;
                return FieldEnd::clicked;
            }
            continue;
        }
        if (!keyPressed()) continue;
        KeyCode k = readKey();
        if (!takesPastedKey(k)) continue;
        if (k == key::enter) {
            pressWithKey(kFormRing, item - kOkItem);
            return buttonResult(item);
        }
        if (k == key::tab) {
            redrawFormButtons();
            flushKeys();
            return FieldEnd::next;
        }
        if (k == key::shiftTab) {
            redrawFormButtons();
            return FieldEnd::previous;
        }
    }
}

// Each field as stored, blank-padded and cut to its width, in 7 on 1.
void writeIntoForm(const AddressRecord& record) {
    PointerHidden hidden;
    for (int f = 0; f < kFieldCount; ++f) {
        std::string value(fieldText(record, f).substr(0, fieldWidth(f)));
        value.resize(fieldWidth(f), ' ');
        // The colours set here last through the editing, because later writes keep the attribute
        // of each cell.
        putStringAt(kItems[f].x, kItems[f].y, value, bookColour::text, bookColour::surface);
    }
}

}  // namespace

// The item must be 0 to 14; there is no range check.
const FormItem& formItem(int item) {
    return kItems[static_cast<std::size_t>(item)];
}

int formItemAt(int column, int row) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FormItem& it = kItems[i];
        // The range includes the cell after the last edit cell, where the cursor can also stand.
        // For a field at column 7 of length 5, columns 7 to 12 count.
        if (row == it.y && column >= it.x && column <= it.x + it.length) return i;
    }
    if (int b = buttonAt(kFormRing, column, row); b >= 0) return kOkItem + b;
    return -1;
}

// Composes the form in memory, 24 rows of 80, and then prints it. The blanks inside the boxes are
// printed too, so field values must be written after this call.
void printEntryForm() {
    std::array<std::string, 24> rows;
    for (auto& r : rows) r.assign(80, ' ');
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldBox& b = kBoxes[f];
        const std::size_t l = static_cast<std::size_t>(b.left - 1);
        const std::size_t r = static_cast<std::size_t>(b.right - 1);
        const int inside = b.right - b.left - 1;
        // Screen rows count from 1 and the array from 0: for edit row 3 the top line goes to
        // rows[1], the side bars to rows[2] and the bottom line to rows[3].
        const int y = kItems[f].y;
        rows[static_cast<std::size_t>(y - 2)].replace(l, r - l + 1, frameTop(kSingleFrame, inside));
        rows[static_cast<std::size_t>(y)].replace(l, r - l + 1, frameBottom(kSingleFrame, inside));
        std::string& mid = rows[static_cast<std::size_t>(y - 1)];
        mid[l] = glyph::singleVertical;
        mid[r] = glyph::singleVertical;
        std::string_view label(kFields[static_cast<std::size_t>(f)].label);
        rows[static_cast<std::size_t>(b.labelRow - 1)].replace(
            static_cast<std::size_t>(b.labelColumn - 1), label.size(), label);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string& row = rows[r];
        // Without its trailing blanks a row stops at its last label or box, and the screen to the
        // right of it is left alone.
        row.erase(row.find_last_not_of(' ') + 1);
        if (row.empty()) continue;
        gotoXY(1, static_cast<int>(r) + 1);
        consolePrint("%s", row.c_str());
    }
}

void drawFormButtons() {
    redrawFormButtons();
}

FieldEnd editField(int x, int y, int length, int* clickedItem) {
    if (length > 0) return editText(x, y, length, clickedItem);
    // A button is recognised by its cursor cell. Any other position with length 0 is taken as
    // CANCEL.
    int item = (x == kItems[kOkItem].x && y == kItems[kOkItem].y) ? kOkItem : kCancelItem;
    return editButton(item, clickedItem);
}

// Starts at the first field and returns nothing but confirm or cancel; the other results just
// choose the next item.
FieldEnd runFormItems() {
    formMouse().previous = 0;
    int item = 0;
    for (;;) {
        int clicked = -1;
        const FormItem& it = kItems[static_cast<std::size_t>(item)];
        switch (editField(it.x, it.y, it.length, &clicked)) {
            case FieldEnd::confirm:
                return FieldEnd::confirm;
            case FieldEnd::cancel:
                return FieldEnd::cancel;
            case FieldEnd::next:
                // The order is a circle: after CANCEL, (14 + 1) % 15 gives 0, the first field.
                item = (item + 1) % kFormItems;
                break;
            case FieldEnd::previous:
                // The count is added before the remainder so the value cannot go negative: from
                // item 0, (0 + 14) % 15 gives CANCEL.
                item = (item + kFormItems - 1) % kFormItems;
                break;
            case FieldEnd::clicked:
                if (clicked >= 0) item = clicked;
                break;
        }
    }
}

// Takes the text from the screen itself, so the form must still be displayed, with nothing drawn
// over its edit cells.
void readForm(AddressRecord& record) {
    for (int f = 0; f < kFieldCount; ++f) {
        const FormItem& it = kItems[f];
        setField(record, f, cellsText(it.x, it.x + it.length - 1, it.y));
    }
}

int editRecord(int position) {
    addressBookState.book.freeBytes -= static_cast<int32_t>(kRecordSize);
    if (addressBookState.book.freeBytes < kMinimumFreeBytes) {
        showMessage("Errore", "Non c'è sufficiente spazio nel"_cp, "disco...");
        return -1;
    }
    ScreenSave saved;
    if (!saved) {
        showMessage("Errore", "memoria insufficiente...", "");
        return -1;
    }
    clearToBookColours();
    printEntryForm();
    RecordBlock fresh;
    if (position > 0)
        writeIntoForm(recordAt(position));
    else
        fresh = allocateRecord();
    mouseShow();
    drawFormButtons();
    int result = 0;
    // A modification is written straight into the book's own record, and only on confirm, so
    // cancelling leaves that record as it was. For an addition the filled record is handed over to
    // addRecord, whose return value becomes the result.
    if (runFormItems() == FieldEnd::confirm) {
        if (position > 0) {
            readForm(recordAt(position));
            result = 1;
        } else if (fresh.record) {
            readForm(*fresh.record);
            result = addRecord(std::move(fresh));
        }
    }
    // This must follow readForm: restoring the screen wipes the cells that hold the typed text.
    saved.restore();
    flushKeys();
    return result;
}
