/*
 * Draws the browse form and one entry in it, both laid out from kPlaces, whose rows and columns
 * count from 1. printBrowseForm composes rows 1 to 17 as strings and prints them whole; showRecord
 * writes just the values and the counter over them, so the form has to be on screen first. With an
 * empty book showRecord prints the form again itself.
 */
#include "addressbook/browse_form.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "addressbook/book.h"
#include "addressbook/book_button.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"

namespace {

// Each field on the browse form, in field order: its label (the browse form's own, shorter
// than the entry form's; the province has none) and the cell where its value starts.
struct FieldPlace {
    const char* label;  // nullptr: none
    int labelColumn;
    int valueColumn;
    int row;
};

// Indexed by field number, so the order has to stay that of kFields: showRecord pairs place f with
// field f.
constexpr std::array<FieldPlace, kFieldCount> kPlaces = {{
    {"società"_cp, 3, 11, 5},
    {"cognome", 3, 11, 7},
    {"nome", 41, 46, 7},
    {"via", 3, 7, 9},
    {"n.", 41, 44, 9},
    {"c.a.p.", 50, 57, 9},
    {"comune di residenza", 3, 23, 10},
    {nullptr, 0, 74, 10},
    {"telefono casa", 3, 17, 12},
    {"telefono ufficio", 41, 58, 12},
    {"cellulare", 3, 13, 13},
    {"fax", 41, 45, 13},
    {"sito internet", 3, 17, 15},
}};

// The rule under the title meets the frame's sides.
constexpr char kTeeRight = "╠"_cp[0];
constexpr char kTeeLeft = "╣"_cp[0];

// Counter cells up to the frame; blanks after the text so a shorter one leaves nothing.
constexpr int kCounterColumn = 70;
// Columns 70 to 78, the frame's right side being at 79. The largest book a load takes in, shown as
// 4096/4096, fills the nine cells exactly.
constexpr int kCounterWidth = 9;

}  // namespace

void printBrowseForm() {
    std::array<std::string, 17> rows;
    for (auto& r : rows) r = " " + frameSide(kDoubleFrame, 76);
    rows[0] = " " + frameTop(kDoubleFrame, 76);
    rows[2] = " " + std::string(1, kTeeRight) + std::string(76, glyph::doubleHorizontal) + kTeeLeft;
    rows[16] = " " + frameBottom(kDoubleFrame, 76);
    rows[1].replace(23, 35, "R U B R I C A   T E L E F O N I C A");
    for (const auto& p : kPlaces) {
        if (!p.label) continue;
        std::string_view t(p.label);
        // Overwrites as many blanks as the label has bytes, which keeps the row's length and so
        // its right side in place: "cognome" at column 3, row 7 goes into rows[6] from index 2.
        rows[static_cast<std::size_t>(p.row - 1)].replace(
            static_cast<std::size_t>(p.labelColumn - 1), t.size(), t);
    }
    for (int r = 0; r < 17; ++r) {
        gotoXY(1, r + 1);
        consolePrint("%s", rows[static_cast<std::size_t>(r)].c_str());
    }
}

void showRecord(int position) {
    PointerHidden hidden;
    if (addressBookState.book.count > 0) {
        const AddressRecord& record = recordAt(position);
        for (int f = 0; f < kFieldCount; ++f) {
            std::string value(fieldText(record, f).substr(0, fieldWidth(f)));
            // Padded to the full width so that a shorter value wipes out the longer one shown
            // before.
            value.resize(fieldWidth(f), ' ');
            putStringAt(kPlaces[f].valueColumn, kPlaces[f].row, value, bookColour::value,
                        bookColour::surface);
        }
        char counter[16];
        int n =
            std::snprintf(counter, sizeof counter, "%d/%d", position, addressBookState.book.count);
        putStringAt(kCounterColumn, 4, std::string_view(counter, static_cast<std::size_t>(n)),
                    bookColour::value, bookColour::surface);
        if (n < kCounterWidth)
            putStringAt(kCounterColumn + n, 4,
                        std::string(static_cast<std::size_t>(kCounterWidth - n), ' '),
                        bookColour::text, bookColour::surface);
    } else {
        int column = cursorColumn(), row = cursorRow();
        printBrowseForm();
        gotoXY(column, row);
        for (const auto& p : kPlaces)
            putStringAt(p.valueColumn, p.row, " ???", bookColour::value, bookColour::surface);
    }
}
