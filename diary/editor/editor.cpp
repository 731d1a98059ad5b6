#include "diary/editor/editor.h"

#include "diary/editor/editor_loop.h"
#include "diary/editor/editor_screen.h"
#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "diary/editor/page_io.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/pc_colour.h"
#include "screen/screen_save.h"
#include "store/diary/page_recovery.h"

namespace {

// A page the last visit of this day could not save (the program was ended): offered in
// place of the stored one. 1 when it was taken onto the page.
int offerRecoveredPage() {
    diary::PageRecord copy;
    if (diary::findRecoveredPage(editor.visit.pageKey, copy) != 1) return 0;
    const Answer answer = askConfirm("Pagina non salvata ritrovata", "La metto sulla pagina al",
                                     "posto di quella salvata?");
    // No answer (no box could open): the copy stays for the next visit.
    if (answer == Answer::notShown) return 0;
    diary::dropRecoveredPages(editor.visit.pageKey);
    if (answer != Answer::yes) return 0;
    restoreRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, copy.data());
    takePageColoursFromPage();
    editor.visit.modified = true;
    return 1;
}

}  // namespace

void keepUnsavedPage() {
    if (editor.visit.open && editor.visit.modified)
        diary::keepRecoveredPage(editor.visit.pageKey, editor.visit.lastSeen);
}

int runDiaryEditor(const CalendarDate& date) {
    // The caller's screen, cursor, colours and pointer, given back when the visit ends.
    ScreenSave callerScreen;
    if (!callerScreen) return -1;

    editor.visit = EditorVisit{};
    setCursorShape(CursorShape::hidden);
    editor.visit.title = editorTitle(date);
    editor.visit.pageKey = editorPageKey(date);

    setTextColor(colourNumber(PcColour::white));
    setTextBackground(colourNumber(PcColour::blue));
    clearScreen();
    drawEditorFrame(editor.visit.title);
    int shown = openVisitPage();
    if (offerRecoveredPage() == 1) shown = 1;
    if (shown != 1) {
        gotoXY(1, kStatusRow);
        showStatusMessage("nessuna nota...");
    }
    drawInsertIndicator();
    gotoXY(1, kPageFirstRow);
    setTextColor(colourNumber(PcColour::white));
    setTextBackground(colourNumber(PcColour::blue));
    drawColourBar();
    drawSymbolBar();
    flushKeys();
    mouseShow();
    editor.run.clockMinute = -2;
    setCursorShape(CursorShape::normal);

    editor.visit.open = true;
    runEditorLoop();
    editor.visit.open = false;

    setCursorShape(CursorShape::normal);
    return 0;
}
