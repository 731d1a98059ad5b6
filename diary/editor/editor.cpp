/*
 * Sets up one visit to a day's page, runs the event loop until the user leaves, and returns. The
 * visit's title and key are filled before the page is opened, and the frame is drawn before
 * messages and bars go over it.
 */
#include "diary/editor/editor.h"

#include "diary/editor/editor_loop.h"
#include "diary/editor/editor_screen.h"
#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "diary/editor/page_io.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/pc_colour.h"
#include "screen/screen_save.h"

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
    if (openVisitPage() != 1) {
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
    // -2 is no real minute, so if the clock is on, the loop's first pass draws it at once.
    editor.run.clockMinute = -2;
    setCursorShape(CursorShape::normal);

    runEditorLoop();

    setCursorShape(CursorShape::normal);
    return 0;
}
