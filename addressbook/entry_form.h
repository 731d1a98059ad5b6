// The entry form: a box per field, OK and CANCEL, edited straight in the screen cells.
// Adding and modifying use it; the search takes its values with it.
#pragma once

#include "store/book/address_record.h"

inline constexpr int kFormItems = 15;
inline constexpr int kOkItem = 13;
inline constexpr int kCancelItem = 14;

struct FormItem {
    int x;  // first edit cell (a button: its cursor cell)
    int y;
    int length;  // edit cells; 0 for a button
};
const FormItem& formItem(int item);

// position 0 adds: the new entry's position, 0 when nothing was added, -1 when the form
// did not open. A position >= 1 modifies it in place: 1 confirmed, 0 cancelled, -1.
int editRecord(int position);
// What ended the work on one item of the form.
enum class FieldEnd : int {
    cancel = -1,     // Esc in a field, CANCEL
    next = 0,        // Enter, Tab
    clicked = 2,     // a click on a field: which one is in clickedItem
    confirm = 3,     // F1, OK
    previous = 1015  // Shift-Tab
};
FieldEnd editField(int x, int y, int length, int* clickedItem = nullptr);
int formItemAt(int column, int row);  // the item under the cell, or -1

// Pieces shared with the search.
void printEntryForm();  // labels and boxes, from column 1, row 1, in the current colours
void drawFormButtons();
FieldEnd runFormItems();               // from item 0 until the form is confirmed or cancelled
void readForm(AddressRecord& record);  // the 13 fields from their edit cells, full length
