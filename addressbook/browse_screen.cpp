/*
 * Runs a visit to the address book from opening to leaving. runBrowseScreen obtains the sentinels,
 * saves the screen, draws the form and loads the book, then loops: a button click or a key becomes
 * a command for carryOut, while the wheel moves through the entries directly, until Esc ends the
 * loop. Buttons and keys share the same key codes, so both take one path. The commands share
 * addressBookState: position is the entry shown, focus the marked button, and book.modified
 * decides whether leave saves.
 */
#include "addressbook/browse_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "addressbook/address_book.h"
#include "addressbook/book.h"
#include "addressbook/book_button.h"
#include "addressbook/browse_form.h"
#include "addressbook/deleted_entries.h"
#include "addressbook/entry_form.h"
#include "addressbook/search.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/input_poll.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

const char* const kPartialBookLines[3] = {"Attenzione!",
                                          "rubrica letta solo in parte:", "modifiche non salvate."};

namespace {

// The focus is an index into this array, and each labelled button carries the key code that does
// the same from the keyboard. The blank button's command 0 falls to carryOut's default case.
constexpr std::array<RingButton, 10> kButtons = {{
    bookButton("  Succes  ", 7, 21, key::right, 9),
    bookButton("  Preced  ", 21, 21, key::left, 23),
    bookButton(" Aggiungi ", 35, 21, key::f2, 36),
    bookButton(" Cancella ", 49, 21, key::del, 50),
    bookButton(" Modifica ", 63, 21, key::f4, 65),
    bookButton("  Primo   ", 7, 23, key::up, 9),
    bookButton("  Ultimo  ", 21, 23, key::down, 23),
    bookButton("  Cerca   ", 35, 23, key::f3, 37),
    bookButton("          ", 49, 23, 0, 51, false),  // takes the focus, gives nothing
    bookButton("   Esci   ", 63, 23, key::esc, 66),
}};
constexpr ButtonRing kRing{kButtons, kBookPress};

void attention(const char* line) {
    showMessage("Attenzione!", line, "");
}

void commandAdd() {
    if (addressBookState.book.count >= kMaxRecords) {
        showMessage("Attenzione!", "non é possibile gestire"_cp, "più di 255 record."_cp);
        return;
    }
    // Position 0 asks the form for a new entry; a result above 0 is where it now stands in the
    // book, anything else leaves the flag, the position and the display alone.
    int added = editRecord(0);
    if (added > 0) {
        addressBookState.book.modified = true;
        addressBookState.position = added;
        showRecord(addressBookState.position);
    }
}

void commandModify() {
    if (addressBookState.book.count == 0) return;
    if (editRecord(addressBookState.position) > 0) addressBookState.book.modified = true;
    showRecord(addressBookState.position);
}

void commandDelete() {
    if (addressBookState.book.count == 0) return;
    // Only a shown and answered SI deletes: a question that could not open keeps the entry.
    if (askConfirm("Conferma", "Vuoi veramente cancellare il", "record?") != Answer::yes) return;
    addressBookState.book.modified = true;
    removeRecord(addressBookState.position);
    // Shows the entry before the deleted one: after 5 comes 4, after 1 the new first. When the
    // only entry goes, position is 1 with count 0 and showRecord draws the empty form.
    addressBookState.position = std::max(1, addressBookState.position - 1);
    showRecord(addressBookState.position);
}

void commandSearch() {
    if (addressBookState.book.count == 0) return;
    int found = searchBook();
    if (found > 0) {
        addressBookState.position = found;
        showRecord(addressBookState.position);
    }
}

// Carries out one command; false when it is the one that leaves.
bool carryOut(KeyCode command) {
    switch (command) {
        case key::right:
            // Stepped first, then pulled back if it went too far: at 12 of 12 it becomes 13, the
            // message appears and 12 is shown again.
            if (++addressBookState.position > addressBookState.book.count) {
                attention("questo è l'ultimo record..."_cp);
                addressBookState.position = addressBookState.book.count;
            }
            showRecord(addressBookState.position);
            break;
        case key::left:
            if (--addressBookState.position < 1) {
                addressBookState.position = 1;
                attention("questo è il primo record..."_cp);
            }
            showRecord(addressBookState.position);
            break;
        case key::up:
            if (addressBookState.position == 1) {
                attention("questo è già il primo record..."_cp);
            } else {
                addressBookState.position = 1;
                showRecord(1);
            }
            break;
        case key::down:
            if (addressBookState.position == addressBookState.book.count) {
                attention("questo è già l'ultimo record..."_cp);
            } else {
                addressBookState.position = addressBookState.book.count;
                showRecord(addressBookState.position);
            }
            break;
        case key::f2:
            commandAdd();
            break;
        case key::f4:
            commandModify();
            break;
        case key::del:
            commandDelete();
            break;
        case key::f3:
            commandSearch();
            break;
        case key::f7:
            if (int back = showDeletedEntries(); back > 0) {
                addressBookState.position = back;
                showRecord(back);
            }
            break;
        case key::tab:
            addressBookState.focus = stepFocus(kRing, addressBookState.focus, 1);
            drawFocusRing();
            break;
        case key::shiftTab:
            addressBookState.focus = stepFocus(kRing, addressBookState.focus, -1);
            drawFocusRing();
            break;
        case key::esc:
            return false;
        default:
            break;
    }
    return true;
}

// The wheel goes through the entries a step at a time, as Left and Right do, and stops at
// either end without a word (a turn past the end is no mistake worth a dialog).
void wheelThroughEntries(int steps) {
    const int count = addressBookState.book.count;
    // The upper bound is at least 1 because std::clamp needs its bounds in order, which an empty
    // book's count of 0 would break. From position 3, five steps back stop at 1.
    const int to = std::clamp(addressBookState.position + steps, 1, std::max(1, count));
    if (to == addressBookState.position || count == 0) return;
    addressBookState.position = to;
    showRecord(to);
}

// Saving comes before freeBook, as saveBook reads the records out of the book. A book loaded only
// in part gets a message in place of the save, and the visit's changes are dropped.
void leave(ScreenSave& saved) {
    addressBookState.visiting = false;  // from here on leaving saves, not a way out
    if (addressBookState.book.modified) {
        if (addressBookState.book.partial)
            showMessage(kPartialBookLines[0], kPartialBookLines[1], kPartialBookLines[2]);
        else
            saveBook();
    }
    freeBook();
    saved.restore();
    flushKeys();
}

}  // namespace

// Gives this screen's ring and current focus to the general drawFocusRing, with the pointer hidden
// while it draws.
void drawFocusRing() {
    PointerHidden hidden;
    drawFocusRing(kRing, addressBookState.focus);
}

int runBrowseScreen() {
    if (initBook() != 0) {
        showMessage("Errore", "memoria insufficiente...", "");
        return -1;
    }
    ScreenSave saved;
    if (!saved) {
        // leave is not reached from here, so the sentinels are released by hand.
        freeBook();
        showMessage("Errore", "memoria insufficiente...", "");
        return -1;
    }
    clearToBookColours();
    printBrowseForm();
    putStringAt(1, 25, "F1= Help", bookColour::text, bookColour::surface);
    mouseShow();
    drawFaces(kRing);
    loadBook();
    // Set only once the load is over, so an end signal during it finds no visit and saves nothing.
    addressBookState.visiting = true;
    addressBookState.position = 1;
    showRecord(1);
    drawFocusRing();
    // Keys struck while the book was loading are dropped, so none of them acts as a command.
    flushKeys();

    InputPoll input;
    for (;;) {
        KeyCode command = 0;
        if (input.pollMouse()) {
            if (int b = buttonAt(kRing, input.column, input.row); b >= 0) {
                // A press that pressWithMouse does not confirm leaves command at 0, which carryOut
                // ignores.
                if (pressWithMouse(kRing, b)) command = kRing[b].command;
                input.mouse.previous = 0;
                drawFocusRing();
            }
        } else if (input.wheel != 0) {
            wheelThroughEntries(input.wheel);
            continue;
        } else {
            command = input.pollKey();
            if (command == 0 || input.pasted) continue;  // pasted text is no command, nor text
            if (command == key::enter) {
                pressWithKey(kRing, addressBookState.focus);
                // Enter stands for the focused button, so that button's command replaces the key
                // before carryOut sees it.
                command = kRing[addressBookState.focus].command;
                drawFocusRing();
            }
        }
        if (!carryOut(command)) break;
    }
    leave(saved);
    return 0;
}

void runAddressBook() {
    runBrowseScreen();
}
