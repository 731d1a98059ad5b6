/*
 * Shows a two-page list of editor keys in a box over the screen and puts the covered cells back on
 * leaving. The rows come from constant tables that are checked for width at compile time, and one
 * call paints a whole table. A polling loop turns footer clicks and wheel steps into the same
 * KeyCodes the keyboard gives, then redraws or leaves. A footer click is identified by reading the
 * drawn label back from the screen, so the footer texts, their columns and the click test must
 * change together.
 */
#include "diary/editor/editor_help.h"

#include <array>
#include <string_view>

#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/input.h"
#include "screen/input_poll.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"

namespace {

// Both edges are part of the box: 56 - 22 + 1 = 35 columns and 22 - 5 + 1 = 18 rows, which leaves
// 33 columns of text between the side borders.
constexpr int kLeft = 22, kTop = 5, kRight = 56, kBottom = 22;
constexpr int kWidth = kRight - kLeft + 1, kHeight = kBottom - kTop + 1;
constexpr int kTextWidth = kWidth - 2;
constexpr int kHeadingColumn = 25;
// The last text row, just above the bottom border. It also sizes HelpPage: 21 - 5 = 16 rows.
constexpr int kFooterRow = 21;
constexpr int kMagenta = colourNumber(PcColour::magenta);
constexpr int kLightGrey = colourNumber(PcColour::lightGrey);

// Rows 6-21 of a page: the text between the side borders, and what goes over it in brown.
struct HelpRow {
    std::string_view text;     // 33 characters, or empty for a blank row
    std::string_view heading;  // written at column 25, or empty
};
using HelpPage = std::array<HelpRow, kFooterRow - kTop>;

constexpr HelpPage kPage1 = {{
    {"             -HELP-              ", {}},
    {{}, "Movimenti:"},
    {"  Home       ...inizio linea     ", {}},
    {"  End        ...fine linea       ", {}},
    {"  PgUp       ...inizio pagina    ", {}},
    {"  PgDn       ...fine pagina      ", {}},
    {"  Cursor Sx  ...car. precedente  ", {}},
    {"  Cursor Dx  ...car. successivo  ", {}},
    {"  Cursor Giù ...linea successiva "_cp, {}},
    {"  Cursor Su  ...linea precedente ", {}},
    {{}, {}},
    {{}, "Modifiche:"},
    {"  Ctrl + F   ...canc. fine linea ", {}},
    {"  Ctrl + Y   ...cancella linea   ", {}},
    {"  Ctrl + D   ...pulizia video    ", {}},
    {{}, "ESC                       PGDN"},
}};

// ESC stands on the right here but on the left on the first page, so a click's column alone does
// not tell which key is meant.
constexpr HelpPage kPage2 = {{
    {"             -HELP-              ", {}},
    {{}, {}},
    {"  Alt + C    ...centra linea     ", {}},
    {{}, {}},
    {{}, "colore testo     colore fondo"},
    {"  Alt + 1 bianco   Alt + 8 blu   ", {}},
    {"  Alt + 2 rosso    Alt + 9 rosso ", {}},
    {"  Alt + 3 nero     Alt + 0 nero  ", {}},
    {{}, {}},
    {{}, "varie"},
    {"  Ins      ...cambia modalità    "_cp, {}},
    {"  Alt + S  ...esporta come testo ", {}},
    {"  F5       ...visualizza l'orario", {}},
    {{}, {}},
    {{}, {}},
    {{}, "PGUP                      ESC"},
}};

// Empty rows pass because drawPage puts 33 blanks in their place. size() counts bytes, which
// equals screen cells since the accented rows are converted to one byte per character. Headings
// are not measured.
constexpr bool rowsFit(const HelpPage& page) {
    for (const auto& row : page)
        if (!row.text.empty() && row.text.size() != kTextWidth) return false;
    return true;
}
static_assert(rowsFit(kPage1) && rowsFit(kPage2), "help rows are 33 characters wide");

// Leaves the console in magenta on light grey and moves the cursor; showEditorHelp restores both.
// The pointer has to be hidden by the caller.
void drawPage(const HelpPage& page) {
    const std::string_view blank("                                 ");  // 33 blanks
    setTextColor(kMagenta);
    setTextBackground(kLightGrey);
    gotoXY(kLeft, kTop);
    consolePrint("%s", frameTop(kDoubleFrame, kTextWidth).c_str());
    for (int i = 0; i < static_cast<int>(page.size()); ++i) {
        gotoXY(kLeft, kTop + 1 + i);
        std::string_view text = page[i].text.empty() ? blank : page[i].text;
        // The precision passed to %.*s bounds the print, as a string_view need not end in a null.
        // Each row rewrites all 33 cells, so nothing of the other page stays behind.
        consolePrint("%c%.*s%c", glyph::doubleVertical, static_cast<int>(text.size()), text.data(),
                     glyph::doubleVertical);
    }
    gotoXY(kLeft, kBottom);
    consolePrint("%s", frameBottom(kDoubleFrame, kTextWidth).c_str());
    // Headings come in a second pass because they are written over the blank rows drawn above.
    for (int i = 0; i < static_cast<int>(page.size()); ++i)
        if (!page[i].heading.empty())
            putStringAt(kHeadingColumn, kTop + 1 + i, page[i].heading, PcColour::brown,
                        PcColour::lightGrey);
}

// A click on a footer reads the label under it back from the screen.
KeyCode footerKey(int column) {
    // Both labels start at a fixed column, 25 or 51. Three characters are enough, as PGUP and PGDN
    // differ in the third; any other text, ESC included, counts as Esc.
    int start = column <= 28 ? 25 : 51;
    char label[3];
    for (int i = 0; i < 3; ++i) label[i] = static_cast<char>(charAt(start + i, kFooterRow));
    std::string_view l(label, 3);
    if (l == "PGU") return key::pgUp;
    if (l == "PGD") return key::pgDn;
    return key::esc;
}

}  // namespace

void showEditorHelp() {
    // Taken before anything is drawn, since drawPage changes the colours and the cursor position.
    int foreground = currentTextColor(), background = currentBackColor();
    int column = cursorColumn(), row = cursorRow();
    mouseHide();
    // Two bytes a cell, character and attribute: 35 * 18 * 2 = 1260.
    Buffer saved = obtainBuffer(static_cast<size_t>(kWidth * kHeight * 2));
    // Nothing has been drawn yet, so when the copy fails it is enough to show the pointer again.
    if (!saved || !saveRegion(kLeft, kTop, kRight, kBottom, saved.get())) {
        mouseShow();
        return;
    }
    setCursorShape(CursorShape::hidden);
    drawPage(kPage1);
    mouseShow();

    InputPoll input{.mouse = {.previous = 1}};  // the click that asked for help is not taken again
    for (;;) {
        KeyCode k = input.pollKey();
        bool clicked = input.pollMouse();
        const int mc = input.column, mr = input.row;
        // A key read in the same pass wins over the click. Clicks elsewhere, inside or outside the
        // box, are ignored.
        if (k == 0 && clicked && mr == kFooterRow &&
            ((mc >= 25 && mc <= 28) || (mc >= 51 && mc <= 54)))
            k = footerKey(mc);
        // The wheel turns the two pages as PgUp and PgDn do.
        if (k == 0 && input.wheel != 0) k = input.wheel < 0 ? key::pgUp : key::pgDn;
        if (k == key::esc) break;
        if (k == key::pgUp || k == key::pgDn) {
            PointerHidden hidden;
            drawPage(k == key::pgUp ? kPage1 : kPage2);
        }
    }

    // The pointer stays hidden until the old cells, colours and cursor are all back.
    mouseHide();
    restoreRegion(kLeft, kTop, kRight, kBottom, saved.get());
    saved.reset();
    setTextColor(foreground);
    setTextBackground(background);
    gotoXY(column, row);
    setCursorShape(CursorShape::normal);
    mouseShow();
}
