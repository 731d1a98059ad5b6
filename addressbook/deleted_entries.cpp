/*
 * Lets the user pick an entry from the book's saved history and puts it back into the open book.
 * The history entries are listed once; their records are read as rows are first drawn and kept for
 * later redraws. The polling loop moves the selection and redraws after a move, and Enter takes a
 * copy of the selected record. The copy is added after the block holding the window's screen save
 * has ended, so messages from that step come after the window.
 */
#include "addressbook/deleted_entries.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "addressbook/book.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/input_poll.h"
#include "screen/list_scroll.h"
#include "screen/list_window.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"
#include "store/book/book_history.h"

namespace {

// The box: a single frame at columns 5-76, rows 2-19; the list on rows 3-18.
constexpr int kLeft = 5, kTop = 2, kInside = 70, kListRows = 16;
constexpr int kRight = kLeft + kInside + 1, kBottom = kTop + kListRows + 1;
constexpr int kFirstRow = kTop + 1;
constexpr ListBox kBox{kLeft, kTop, kInside, kListRows};
constexpr PcColour kInk = PcColour::black, kPaper = PcColour::lightGrey;

// An all-blank field gives npos from the search; npos + 1 wraps to 0, so the whole string is
// erased and the result is empty.
std::string trimmed(const AddressRecord& r, int f) {
    std::string s(fieldText(r, f));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct DeletedWindow {
    std::vector<BookHistoryEntry> entries;
    std::map<int64_t, AddressRecord> records;  // read when first shown
    ListPosition view;
    int count = 0;

    // Reads a record at its first use and keeps it under its history offset. The returned pointer
    // stays good while later rows are read, because map nodes do not move. A failed read is not
    // remembered: it gives null, and the next call tries again.
    const AddressRecord* recordOf(const BookHistoryEntry& e) {
        auto it = records.find(e.offset);
        if (it != records.end()) return &it->second;
        AddressRecord r;
        if (readBookHistoryEntry(e, r) != 0) return nullptr;
        return &records.emplace(e.offset, r).first->second;
    }

    // Builds exactly kInside characters, so a redrawn row covers the one before it. The date head
    // takes 22 columns, surname and first name 18 and 14 with a blank after each, 56 in all; the
    // company is cut to the remaining 14.
    std::string rowText(int index) {
        const BookHistoryEntry& e = entries[static_cast<std::size_t>(index)];
        char head[40];
        std::snprintf(head, sizeof head, " %02d.%02d.%04d %02d:%02d:%02d  ", e.when.day,
                      e.when.month, e.when.year, e.when.hour, e.when.minute, e.when.second);
        std::string text = head;
        if (const AddressRecord* r = recordOf(e)) {
            std::string name = trimmed(*r, field::surname);
            name.resize(18, ' ');
            std::string first = trimmed(*r, field::firstName);
            first.resize(14, ' ');
            text += name + " " + first + " " + trimmed(*r, field::company);
        } else {
            text += "(illeggibile)";
        }
        text.resize(kInside, ' ');
        return text;
    }

    void draw() {
        PointerHidden hidden;
        drawFrame(kLeft, kTop, kInside, kListRows, kSingleFrame, kInk, kPaper);
        // Centred over the frame's full width of 72: the title has 30 characters, so it starts at
        // column 5 + 42 / 2 = 26.
        const std::string title = " Voci cancellate o modificate ";
        putStringAt(kLeft + (kInside + 2 - static_cast<int>(title.size())) / 2, kTop, title, kInk,
                    kPaper);
        const std::string footer = " Invio: rimette nella rubrica  Esc: ritorna ";
        putStringAt(kLeft + (kInside + 2 - static_cast<int>(footer.size())) / 2, kBottom, footer,
                    kInk, kPaper);
        // A list shorter than the box ends the loop early and leaves the rows below as the frame
        // drew them.
        for (int r = 0; r < kListRows && view.top + r < count; ++r) {
            const bool chosen = view.top + r == view.selected;
            putStringAt(kLeft + 1, kFirstRow + r, rowText(view.top + r), chosen ? kPaper : kInk,
                        chosen ? kInk : kPaper);
        }
        // The arrows sit on the right border, column 76, at rows 3 and 18. The frame is drawn
        // again on each call, which removes an arrow that no longer applies.
        if (view.top > 0)
            putStringAt(kRight, kFirstRow, std::string(1, glyph::arrowUp), kInk, kPaper);
        if (view.top + kListRows < count)
            putStringAt(kRight, kFirstRow + kListRows - 1, std::string(1, glyph::arrowDown), kInk,
                        kPaper);
    }
};

// Compares the text alone, so an entry counts as present even when its link differs.
bool bookHolds(const AddressRecord& r) {
    for (int p = 1; p <= addressBookState.book.count; ++p)
        if (recordAt(p).text == r.text) return true;
    return false;
}

// The chosen entry back into the book: its position, 0 when it was not put back (said).
int putBack(const AddressRecord& kept) {
    // The limit and the duplicate are checked before allocating, so a refusal leaves the book and
    // its modified flag untouched.
    if (addressBookState.book.count >= kMaxRecords) {
        showMessage("Attenzione!", "non é possibile gestire"_cp, "più di 255 record."_cp);
        return 0;
    }
    if (bookHolds(kept)) {
        showMessage("Attenzione!", "La voce è già nella rubrica."_cp, "");
        return 0;
    }
    RecordBlock block = allocateRecord();
    if (!block.record) {
        showMessage("Errore", "memoria insufficiente...", "");
        return 0;
    }
    *block.record = kept;
    clearLink(*block.record);  // an addition: it takes an identity of its own at the save
    addressBookState.book.modified = true;
    return addRecord(std::move(block));
}

}  // namespace

int showDeletedEntries() {
    DeletedWindow w;
    // A history that cannot be listed is treated as an empty one. Past the check below there is at
    // least one entry, which the selection index relies on.
    if (listBookHistory(w.entries) != 0) w.entries.clear();
    w.count = static_cast<int>(w.entries.size());
    if (w.count == 0) {
        showMessage("Attenzione!", "Nessuna voce cancellata.", "");
        return 0;
    }
    AddressRecord chosen{};
    bool taken = false;
    {
        ScreenSave save;
        if (!save) return 0;
        setCursorShape(CursorShape::hidden);
        w.draw();
        mouseShow();
        InputPoll input;
        input.mouse.previous = 1;
        for (bool open = true; open;) {
            bool moved = false;
            const KeyCode k = pollListWindow(input, kBox, w.view, w.count, moved);
            if (moved) w.draw();
            if (k == key::esc) {
                open = false;
            } else if (k == key::enter) {
                const AddressRecord* r =
                    w.recordOf(w.entries[static_cast<std::size_t>(w.view.selected)]);
                if (!r) {
                    showMessage("Attenzione!", "La voce non è leggibile."_cp, "");
                    // The window stays open, so another entry can be chosen.
                    continue;
                }
                chosen = *r;
                taken = true;
                open = false;
            }
        }
    }
    return taken ? putBack(chosen) : 0;
}
