/*
 * Runs one pull-down menu at a time and translates the choice into the KeyCode of the matching
 * editor key; the command itself is left to the caller. resolveMenuKey opens a menu through
 * runEditorMenu, which saves the screen and hands over to menuLoop until an item is chosen, the
 * menu closes or the user moves to a neighbour. A move returns first and is then opened by the
 * next turn of resolveMenuKey, so two menus are never open together. Constant MenuShape tables
 * feed both the drawing and the click tests. Editor state is read for the look of two items and
 * not changed here.
 */
#include "diary/editor/editor_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "diary/editor/editor_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/input_poll.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

namespace {

constexpr PcColour kBlack = PcColour::black, kLightGrey = PcColour::lightGrey;
// The same row as the symbol and colour bars; they come back with the saved screen when the menu
// closes.
constexpr int kHintRow = 25;
constexpr int kPasteItem = 7;  // Editore: "Incolla", grey until a row was cut or copied

// row is an absolute screen row, so rows may skip a line where a separator stands. code is what
// resolveMenuKey returns for the item.
struct MenuItem {
    const char* label;
    KeyCode code;
    const char* hint;
    int row;
};

// The box edges are inclusive screen cells. textWidth must be the box width less two borders and
// one leading blank: File has 20 - 4 + 1 = 17 columns, so 14 for text.
struct MenuShape {
    const char* title;  // drawn over the menu bar while open
    int titleColumn;
    int left, top, right, bottom;
    int textWidth;
    // Slots of items past this count are empty with a null label, so every loop over items has to
    // stop here.
    int itemCount;
    std::array<MenuItem, 7> items;
    std::array<int, 2> separators;  // 0: none
};

// Items and separators together fill each row between the borders: items on 3, 4, 5, 7, 8 and 10,
// separators on 6 and 9.
constexpr MenuShape kFile = {
    .title = " File ",
    .titleColumn = 4,
    .left = 4,
    .top = 2,
    .right = 20,
    .bottom = 11,
    .textWidth = 14,
    .itemCount = 6,
    .items = {{{"Rilegge    F4", key::f4, "Rilegge il contenuto della pagina dal disco", 3},
               {"Salva      F3", key::f3, "Salva la pagina sul disco", 4},
               {"Salva&Esce F2", key::f2, "Salva e ritorna alla schermata principale", 5},
               {"Stampa     F10", key::f10, "Stampa la pagina", 7},
               {"Help       F1", key::f1, "Visualizza la lista dei tasti di scelta rapida", 8},
               {"Esce       Esc", key::esc, "Ritorna alla schermata principale", 10}}},
    .separators = {6, 9}};

constexpr MenuShape kEditore = {
    .title = " Editore ",
    .titleColumn = 10,
    .left = 10,
    .top = 2,
    .right = 32,
    .bottom = 11,
    .textWidth = 20,
    .itemCount = 7,
    .items = {{{"Pulizia video", key::ctrlD, "Cancella tutto il contenuto della pagina", 3},
               {"Cancella linea", key::ctrlY, "Cancella la linea sotto il cursore", 4},
               {"Cancella fine linea", key::ctrlF, "Cancella il resto della linea dal cursore", 5},
               {"Centra linea", key::altC, "Porta la linea sotto il cursore al centro della pagina",
                6},
               {"Taglia       CTRL+X", key::ctrlX,
                "Rimuove la linea sotto il cursore e la copia nel buffer", 8},
               {"Copia        CTRL+K", key::ctrlK, "Copia la linea sotto il cursore nel buffer", 9},
               {"Incolla      CTRL+V", key::ctrlV,
                "Inserisce il contenuto del buffer nella posizione corrente", 10}}},
    .separators = {7, 0}};

// The label of the third item is replaced in runEditorMenu according to the clock's state, so its
// position in the list matters there.
constexpr MenuShape kVarie = {
    .title = " Varie ",
    .titleColumn = 19,
    .left = 19,
    .top = 2,
    .right = 41,
    .bottom = 7,
    .textWidth = 20,
    .itemCount = 3,
    .items = {{{"Esporta come ascii", key::altS, "Salva la pagina in un file ascii", 3},
               {"Cambia modalità"_cp, key::ins,
                "Passa dalla modalità inserimento a quella sovrascrittura e viceversa"_cp, 4},
               {"Attiva orario", key::f5, "Attiva/Disattiva la visualizzazione dell'orario", 6}}},
    .separators = {5, 0}};

const MenuShape& shapeOf(EditorMenu menu) {
    switch (menu) {
        case EditorMenu::file:
            return kFile;
        case EditorMenu::editore:
            return kEditore;
        default:
            return kVarie;
    }
}

// The titles of the menu bar that open a menu with a click.
struct TitleSpot {
    int first, last;
    KeyCode code;
};
// Each range covers the letters of a title without its surrounding blanks: " File " is drawn from
// column 4, so its letters take 5 to 8.
constexpr std::array<TitleSpot, 3> kTitles = {
    {{5, 8, key::altF}, {11, 17, key::altE}, {20, 24, key::altV}}};

}  // namespace

// Serves clicks both while no menu is open and while one is; the caller has already checked that
// the row is 1.
KeyCode menuTitleKeyAt(int column) {
    for (const auto& t : kTitles)
        if (column >= t.first && column <= t.last) return t.code;
    return 0;
}

namespace {

// Fills the label with blanks so that the highlight bar spans the whole box; a label longer than
// width would be cut.
std::string padded(std::string_view label, int width) {
    std::string s(label);
    s.resize(static_cast<size_t>(width), ' ');
    return s;
}

struct OpenMenu {
    EditorMenu which;
    const MenuShape& shape;
    // Kept apart from the constant table because one label depends on the editor's state.
    std::array<const char*, 7> labels;
};

// n counts from 1, as item numbers do throughout the menu code, while the arrays count from 0.
void drawItem(const OpenMenu& m, int n, bool highlighted) {
    const MenuShape& s = m.shape;
    const MenuItem& item = s.items[static_cast<size_t>(n - 1)];
    std::string text = padded(m.labels[static_cast<size_t>(n - 1)], s.textWidth);
    // With no row in the line buffer the paste item is grey, but just while it is not highlighted.
    // The grey is a look and no lock: the item can still be chosen and gives its code.
    if (m.which == EditorMenu::editore && n == kPasteItem && !editor.run.lineBufferFull &&
        !highlighted) {
        // Redraws the side borders along with the text: border and blank at columns 10 and 11,
        // text from 12 to 31, border at 32.
        putStringAt(s.left, item.row, std::string{glyph::singleVertical, ' '}, kBlack, kLightGrey);
        putStringAt(s.left + 2, item.row, text, PcColour::darkGrey, kLightGrey);
        putStringAt(s.right, item.row, std::string(1, glyph::singleVertical), kBlack, kLightGrey);
        return;
    }
    // The leading blank plus the padded text fill the row exactly between the borders, which are
    // not touched.
    putStringAt(s.left + 1, item.row, " " + text, highlighted ? kLightGrey : kBlack,
                highlighted ? kBlack : kLightGrey);
}

void drawHint(const OpenMenu& m, int n) {
    gotoXY(2, kHintRow);
    // Padding to 78 characters wipes what a longer previous hint left behind.
    plainPrint("%-78s", m.shape.items[static_cast<size_t>(n - 1)].hint);
}

void highlight(const OpenMenu& m, int n) {
    drawItem(m, n, true);
    drawHint(m, n);
}

// Paints from back to front: shadow, title, box, items, highlight. Callers hide the pointer first.
void drawMenu(const OpenMenu& m, int highlighted) {
    const MenuShape& s = m.shape;
    int width = s.right - s.left + 1;
    // The shadow is a black block the size of the box, less its top row, shifted one cell right
    // and reaching one row below. The box then covers most of it; for File, column 21 and row 12
    // stay visible.
    std::string shadow(static_cast<size_t>(width), ' ');
    for (int row = s.top + 1; row <= s.bottom + 1; ++row)
        putStringAt(s.left + 1, row, shadow, kBlack, kBlack);
    putStringAt(s.titleColumn, 1, s.title, kLightGrey, kBlack);

    const int inside = width - 2;
    const std::string separatorLine =
        "├"_cp + std::string(static_cast<size_t>(inside), glyph::singleHorizontal) + "┤"_cp;
    putStringAt(s.left, s.top, frameTop(kSingleFrame, inside), kBlack, kLightGrey);
    for (int row = s.top + 1; row < s.bottom; ++row) {
        // An unused separator is 0 and cannot match, since rows here start at top + 1.
        bool separator = row == s.separators[0] || row == s.separators[1];
        putStringAt(s.left, row, separator ? separatorLine : frameSide(kSingleFrame, inside),
                    kBlack, kLightGrey);
    }
    putStringAt(s.left, s.bottom, frameBottom(kSingleFrame, inside), kBlack, kLightGrey);
    for (int n = 1; n <= s.itemCount; ++n) drawItem(m, n, false);
    highlight(m, highlighted);
}

// Looks at the row alone, so a click on the side border beside an item counts as that item.
// Returns 0 for the top and bottom borders and for separators.
int itemAtRow(const MenuShape& s, int row) {
    for (int n = 1; n <= s.itemCount; ++n)
        if (s.items[static_cast<size_t>(n - 1)].row == row) return n;
    return 0;
}

// Lets menuLoop tell a click on the title of the open menu, which closes it, from one on another
// title. It must agree with the key tests in resolveMenuKey.
KeyCode ownKey(EditorMenu menu) {
    switch (menu) {
        case EditorMenu::file:
            return key::altF;
        case EditorMenu::editore:
            return key::altE;
        default:
            return key::altV;
    }
}

// Left and Right go round the menu bar: File, Editore, Varie.
KeyCode neighbour(EditorMenu menu, bool right) {
    switch (menu) {
        case EditorMenu::file:
            return right ? key::altE : key::altV;
        case EditorMenu::editore:
            return right ? key::altV : key::altF;
        default:
            return right ? key::altF : key::altE;
    }
}

// Runs the open menu; the screen under it has been saved by the caller.
MenuResult chosen(int item) {
    return MenuResult{MenuOutcome::chosen, item, 0};
}
MenuResult movedTo(KeyCode menuKey) {
    return MenuResult{MenuOutcome::moved, 0, menuKey};
}
// The default MenuResult already has the outcome closed.
constexpr MenuResult kClosed{};

MenuResult menuLoop(const OpenMenu& m) {
    const MenuShape& s = m.shape;
    int n = 1;
    {
        // The block ends the pointer's hiding before polling begins.
        PointerHidden hidden;
        drawMenu(m, n);
    }
    InputPoll input{.mouse = {.previous = 1}};  // the click that opened the menu is not taken again
    for (;;) {
        KeyCode k = input.pollKey();
        bool clicked = input.pollMouse();
        const int column = input.column, row = input.row;

        // A click counts when no key was read in the same pass; otherwise the key is taken and the
        // click dropped.
        if (k == 0 && clicked) {
            bool inBox = column >= s.left && column <= s.right && row >= s.top && row <= s.bottom;
            if (inBox) {
                int item = itemAtRow(s, row);
                if (item == 0) continue;  // a border or a separator
                // The first click on an item highlights it and a second one chooses it. Item 1
                // starts highlighted, so one click is enough for it.
                if (item == n) return chosen(n);
                n = item;
                PointerHidden hidden;
                // The whole menu is redrawn because n no longer tells which item was highlighted
                // before.
                drawMenu(m, n);
                continue;
            }
            // Row 1 lies above the box. The open menu's own title closes it, another title moves
            // there, and a click on anything else outside the box closes the menu.
            if (row == 1)
                if (KeyCode title = menuTitleKeyAt(column))
                    return title == ownKey(m.which) ? kClosed : movedTo(title);
            return kClosed;
        }

        switch (k) {
            case key::down:
            case key::up: {
                int count = s.itemCount;
                // Both ways wrap round. With six items, Down from 6 gives 6 % 6 + 1 = 1, and Up
                // from 1 gives (1 + 6 - 2) % 6 + 1 = 6.
                n = k == key::down ? n % count + 1 : (n + count - 2) % count + 1;
                PointerHidden hidden;
                // The item just left is one of the two neighbours of the new one, so drawing both
                // plain clears the old highlight whichever way the move went.
                drawItem(m, n % count + 1, false);
                drawItem(m, (n + count - 2) % count + 1, false);
                highlight(m, n);
                break;
            }
            case key::enter:
                return chosen(n);
            case key::esc:
                return kClosed;
            case key::left:
            case key::right:
                return movedTo(neighbour(m.which, k == key::right));
            default:
                break;
        }
    }
}

}  // namespace

MenuResult runEditorMenu(EditorMenu menu) {
    // The editor's screen, colours and cursor come back when the menu closes.
    ScreenSave saved;
    // Without a saved screen nothing could be put back, so the menu is reported closed before
    // anything is drawn.
    if (!saved) return kClosed;
    putStringAt(1, kHintRow, std::string(kScreenColumns, ' '), PcColour::white, PcColour::blue);
    mouseShow();

    // The shape is held by reference, which is sound because shapeOf returns one of the constant
    // tables.
    OpenMenu m{menu, shapeOf(menu), {}};
    for (int i = 0; i < m.shape.itemCount; ++i)
        m.labels[static_cast<size_t>(i)] = m.shape.items[static_cast<size_t>(i)].label;
    if (menu == EditorMenu::varie)
        m.labels[2] = editor.run.clockShown ? "Disattiva orario" : "Attiva orario";

    return menuLoop(m);
}

// Each turn handles one menu. A KeyCode that opens no menu leaves at once, which is how ordinary
// keys pass through.
KeyCode resolveMenuKey(KeyCode k) {
    for (;;) {
        EditorMenu menu;
        // F9 opens the menu bar where Alt does not arrive (a terminal sending it as an
        // 8-bit character); Left and Right then reach the other menus.
        if (k == key::altF || k == key::f9)
            menu = EditorMenu::file;
        else if (k == key::altE)
            menu = EditorMenu::editore;
        else if (k == key::altV)
            menu = EditorMenu::varie;
        else
            return k;
        MenuResult result = runEditorMenu(menu);
        switch (result.outcome) {
            case MenuOutcome::closed:
                return kNoCommand;
            case MenuOutcome::moved:
                // The menu key goes round the loop and opens the neighbour, after runEditorMenu
                // has returned and its saved screen is back.
                k = result.menuKey;
                continue;
            case MenuOutcome::chosen:
                // Item numbers start at 1: item 2 of File is items[1], which gives F3.
                return shapeOf(menu).items[static_cast<size_t>(result.item - 1)].code;
        }
        return kNoCommand;
    }
}
