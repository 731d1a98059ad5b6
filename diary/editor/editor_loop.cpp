#include "diary/editor/editor_loop.h"

#include "diary/editor/editor_help.h"
#include "diary/editor/editor_menu.h"
#include "diary/editor/editor_screen.h"
#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "diary/editor/page_io.h"
#include "diary/editor/versions_window.h"
#include "platform/console.h"
#include "screen/input_poll.h"
#include "screen/pointer_guard.h"

namespace {

constexpr int kCloseBoxPauseMs = 200;

bool isPageCell(int column, int row) {
    if (row < kPageFirstRow || row > kPageLastRow || column < 1 || column > kPageColumns)
        return false;
    return !(row == kPageLastRow && column == kPageColumns);
}

KeyCode closeBoxClicked() {
    PointerHidden hidden;
    drawCloseBox(true);
    delayMs(kCloseBoxPauseMs);
    drawCloseBox(false);
    return key::esc;
}

// A paste in progress: once a line end found no row to go to, or a character the page
// end, the rest of that paste is dropped and nothing else changes.
struct PasteRun {
    bool stopped = false;
};

constexpr const char* kPasteCutText = "fine pagina: il resto non \x8A stato incollato";

void stopPaste(PasteRun& paste) {
    paste.stopped = true;
    showStatusMessage(kPasteCutText);
}

// A pasted key is text, never a command: a character is typed, a line end placed as
// Enter places it, a tab taken as Tab.
void takePastedKey(KeyCode k, PasteRun& paste) {
    if (lastKeyBeginsPaste()) paste.stopped = false;
    if (paste.stopped) return;
    const bool atPageEnd = cursorRow() == kPageLastRow && cursorColumn() == kPageColumns;
    if (k == key::enter) {
        int row = cursorRow();
        runEditCommand(k);
        // Enter moves to column 1 of a lower row, or does nothing at all.
        if (cursorRow() == row) stopPaste(paste);
    } else if (k == key::tab) {
        runEditCommand(k);
    } else if (k >= 32 && k <= 255) {
        if (atPageEnd) {
            stopPaste(paste);
            return;
        }
        runEditCommand(k);
    }
}

}  // namespace

KeyCode editorClickKey(int column, int row) {
    if (isPageCell(column, row)) {
        gotoXY(column, row);
        return 0;
    }
    if (row == 1) {
        if (column >= 1 && column <= 3) return closeBoxClicked();
        return menuTitleKeyAt(column);
    }
    if (row != kSymbolRow) return 0;
    if (column == kSymbolSwitchColumn) {
        editor.run.symbolSet = editor.run.symbolSet == 1 ? 2 : 1;
        PointerHidden hidden;
        drawSymbolBar();
        return 0;
    }
    if (int symbol = symbolAtColumn(editor.run.symbolSet, column))
        return static_cast<KeyCode>(symbol);
    return static_cast<KeyCode>(colourKeyAtColumn(column));
}

int runEditorCommand(KeyCode k) {
    if (k == key::f1) {
        showEditorHelp();
        return 0;
    }
    if (k == key::f5) {
        toggleEditorClock();
        return 0;
    }
    if (k == key::f7) {
        showPageVersions();
        return 0;
    }
    int io = runPageIoCommand(k);
    if (io >= 0) return io == 1 ? 1 : 0;
    if (runEditCommand(k) && isColourKey(k)) {
        PointerHidden hidden;
        drawColourBar();
    }
    return 0;
}

void runEditorLoop() {
    bool acted = false;                         // the previous pass had a KeyCode or a command
    bool cursorHidden = false;                  // hidden while an extended key's command ran
    InputPoll input{.mouse = {.previous = 1}};  // a button still down from the caller is no click
    PasteRun paste;
    for (;;) {
        if (acted) {
            if (cursorHidden) setCursorShape(CursorShape::normal);
            cursorHidden = false;
            input.mouse.previous = 1;  // nor one still down after a command
            acted = false;
        }
        // The page as it stands between commands, before anything can open over it.
        saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, editor.visit.lastSeen.data());
        KeyCode k = input.pollKey();
        const bool pasted = input.pasted;
        if (editor.run.clockShown) drawEditorClock(kClockColumn, kStatusRow);

        bool clicked = input.pollMouse();
        const int column = input.column, row = input.row;
        // A click that would give a KeyCode yields to a key read in the same pass; one on
        // the page still moves the cursor, so the key lands where the user clicked.
        if (clicked && k == 0) {
            k = editorClickKey(column, row);
        } else if (clicked && isPageCell(column, row)) {
            editorClickKey(column, row);
        } else {
            clicked = false;
        }
        if (k == 0 && !clicked) continue;
        // The rest of a paste cut at the page's end goes, its message stays.
        if (pasted && paste.stopped && !lastKeyBeginsPaste() && !clicked) continue;
        acted = true;

        if (editor.visit.messageShown) {
            PointerHidden hidden;
            CursorShape shape = videoMemory().cursorShape;
            setCursorShape(CursorShape::hidden);
            clearStatusRow();
            editor.visit.messageShown = false;
            setCursorShape(shape);
        }
        if (k == 0) continue;
        if (pasted) {
            takePastedKey(k, paste);
            continue;
        }
        if (k > 255) {
            setCursorShape(CursorShape::hidden);
            cursorHidden = true;
        }
        k = resolveMenuKey(k);
        if (runEditorCommand(k) == 1) return;
    }
}
