/*
 * Finds entries by example: the empty entry form is filled in and read as a pattern, and the book
 * is scanned for entries that agree with it. The positions found are kept in a list that a
 * separate loop steps through with buttons, keys or the wheel. Leaving that loop returns the book
 * position of the match then shown. The search returns 0 when nothing matched, and -1 when it was
 * cancelled or could not run.
 */
#include "addressbook/search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "addressbook/book.h"
#include "addressbook/book_button.h"
#include "addressbook/browse_form.h"
#include "addressbook/entry_form.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/input_poll.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

namespace {

// The match list: a block for its head and tail nodes, then one node per match, each a
// 16-bit position and a link in a block of its own.
constexpr std::size_t kMatchNodeSize = 6;
struct MatchList {
    Buffer ends;
    std::vector<Buffer> nodes;  // in book order
};

int matchCount(const MatchList& list) {
    return static_cast<int>(list.nodes.size());
}

// Matches are numbered from 1, so m = 1 reads nodes[0]. There is no range check: m must lie
// between 1 and matchCount. The bytes are copied out because the node is a raw buffer.
int matchPosition(const MatchList& list, int m) {
    int16_t position = 0;
    std::memcpy(&position, list.nodes[static_cast<std::size_t>(m - 1)].get(), sizeof position);
    return position;
}

// A match whose node cannot be had is left out of the list and of the count.
void collectMatches(const AddressRecord& pattern, MatchList& list) {
    for (int p : findMatches(pattern)) {
        Buffer node = obtainBuffer(kMatchNodeSize);
        if (!node) continue;
        const auto position = static_cast<int16_t>(p);
        std::memcpy(node.get(), &position, sizeof position);
        list.nodes.push_back(std::move(node));
    }
}

// Focus values 1, 2 and 3 stand for these buttons in order, with focus - 1 as the index. Their
// commands are the same key codes the loop handles, so a button and its key take the same path.
constexpr std::array<RingButton, 3> kSearchButtons = {{
    bookButton(" Precedente ", 19, 21, key::left, 20),
    bookButton("    Fine    ", 35, 21, key::esc, 39),
    bookButton(" Successivo ", 51, 21, key::right, 52),
}};
constexpr ButtonRing kSearchRing{kSearchButtons, kBookPress};

// showRecord must come first, as the match number is written over its position counter. For m = 7
// the text is six characters at columns 70-75, and three blanks fill 76-78.
void showMatch(const MatchList& matches, int m) {
    showRecord(matchPosition(matches, m));
    char counter[16];
    int n = std::snprintf(counter, sizeof counter, "  %-3d ", m);
    PointerHidden hidden;
    putStringAt(70, 4, std::string_view(counter, static_cast<std::size_t>(n)), bookColour::value,
                bookColour::surface);
    // Up to the frame, so no digit of a longer position counter ("110/120") stays.
    if (n < 9)
        putStringAt(70 + n, 4, std::string(static_cast<std::size_t>(9 - n), ' '), bookColour::text,
                    bookColour::surface);
}

void drawRing(int focus) {
    PointerHidden hidden;
    drawFocusRing(kSearchRing, focus - 1);
}

// Needs at least one match: the first is shown at once, and the wheel's clamp to 1..total has no
// valid range when total is 0.
int runSearchMode(const MatchList& matches) {
    const int total = matchCount(matches);
    {
        PointerHidden hidden;
        clearToBookColours();
        printBrowseForm();
    }
    int m = 1;
    showMatch(matches, m);
    {
        PointerHidden hidden;
        putStringAt(2, 19, "Modalità ricerca"_cp, bookColour::text, bookColour::surface);
        gotoXY(2, 25);
        plainPrint("corrispondenze trovate: %d", total);
    }
    drawFaces(kSearchRing);
    int focus = 1;
    drawRing(focus);

    InputPoll input;
    for (;;) {
        KeyCode command = 0;
        if (input.pollMouse()) {
            if (int b = buttonAt(kSearchRing, input.column, input.row); b >= 0) {
                // A press that does not count leaves the command at 0, which the switch ignores.
                // The ring is redrawn either way.
                if (pressWithMouse(kSearchRing, b)) command = kSearchRing[b].command;
                input.mouse.previous = 0;
                drawRing(focus);
            }
        } else if (input.wheel != 0) {
            // The wheel goes through the matches as Left and Right do, silent at the ends.
            const int to = std::clamp(m + input.wheel, 1, total);
            if (to != m) showMatch(matches, m = to);
            continue;
        } else {
            command = input.pollKey();
            if (command == 0 || input.pasted) continue;  // pasted text is no command, nor text
            // Enter is replaced by the focused button's command and then handled as if that key
            // had been pressed.
            if (command == key::enter) {
                pressWithKey(kSearchRing, focus - 1);
                command = kSearchRing[focus - 1].command;
                drawRing(focus);
            }
        }
        switch (command) {
            case key::left:
                // Stepping back from match 1 gives 0, so the message appears and m returns to 1.
                // The right key does the same at the other end with total.
                if (--m < 1) {
                    showMessage("Attenzione", "non ci sono altre corrispondenze.", "");
                    m = 1;
                }
                showMatch(matches, m);
                break;
            case key::right:
                if (++m > total) {
                    showMessage("Attenzione", "non ci sono altre corrispondenze.", "");
                    m = total;
                }
                showMatch(matches, m);
                break;
            case key::tab:
                // Goes 1, 2, 3 and back to 1.
                focus = focus % 3 + 1;
                drawRing(focus);
                break;
            case key::shiftTab:
                // The reverse order: from 1, (1 + 1) % 3 + 1 gives 3; from 3, 4 % 3 + 1 gives 2.
                focus = (focus + 1) % 3 + 1;
                drawRing(focus);
                break;
            case key::esc:
                return matchPosition(matches, m);
            default:
                break;
        }
    }
}

}  // namespace

// An empty text also counts as blank, since nothing other than a space is found in it.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Blank pattern fields are skipped and the filled ones must all agree, so a pattern with just a
// surname compares one field of the thirteen. A wholly blank pattern matches every entry. The
// positions come out in ascending order.
std::vector<int> findMatches(const AddressRecord& pattern) {
    std::vector<int> matches;
    for (int p = 1; p <= addressBookState.book.count; ++p) {
        const AddressRecord& entry = recordAt(p);
        bool agrees = true;
        for (int f = 0; f < kFieldCount && agrees; ++f)
            if (!isBlank(fieldText(pattern, f))) agrees = fieldsEqual(entry, pattern, f);
        if (agrees) matches.push_back(p);
    }
    return matches;
}

int searchBook() {
    MatchList matches;
    // Reserved before the screen is touched, so a failure here returns with nothing drawn.
    matches.ends = obtainBuffer(2 * kMatchNodeSize);
    if (!matches.ends) return -1;
    ScreenSave saved;
    if (!saved) {
        showMessage("Errore", "memoria insufficiente...", "");
        return -1;
    }
    clearToBookColours();
    printEntryForm();
    mouseShow();
    drawFormButtons();
    int result = -1;
    if (runFormItems() == FieldEnd::confirm) {
        // The pattern is a record of its own that is never added to the book. If it cannot be had,
        // the result stays -1, as after a cancel.
        RecordBlock pattern = allocateRecord();
        if (pattern.record) {
            // The fields must be read before runSearchMode, which clears the screen they are typed
            // on.
            readForm(*pattern.record);
            collectMatches(*pattern.record, matches);
            if (matchCount(matches) == 0) {
                showMessage("Ricerca", "impossibile trovare una", "corrispondenza!");
                result = 0;
            } else {
                result = runSearchMode(matches);
            }
        }
    }
    flushKeys();
    saved.restore();
    flushKeys();
    return result;
}
