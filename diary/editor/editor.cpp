#include "diary/editor/editor.h"

#include <utility>

#include "diary/editor/editor_loop.h"
#include "diary/editor/editor_screen.h"
#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "diary/editor/page_io.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

constexpr int kWhite = 15, kBlue = 1;

void setAttribute(uint8_t attribute) {
    setTextColor(attribute & 0x8F);
    setTextBackground((attribute >> 4) & 7);
}

}  // namespace

int runDiaryEditor(const CalendarDate& date) {
    bool pointerShown = mouseActive;
    mouseHide();
    Buffer saved = obtainBuffer(4096);
    if (!saved) {
        if (pointerShown) mouseShow();
        return -1;
    }

    editorVisit = EditorVisit{};
    VideoMemory& video = videoMemory();
    CursorShape callerShape = video.cursorShape;
    setCursorShape(CursorShape::hidden);
    editorVisit.savedTextAttribute = textAttribute();
    editorVisit.savedCursorColumn = cursorColumn();
    editorVisit.savedCursorRow = cursorRow();
    saveRegion(1, 1, kScreenColumns, kScreenRows, saved.get());
    editorVisit.savedScreen = std::move(saved);
    editorVisit.title = editorTitle(date);
    editorVisit.pageKey = editorPageKey(date);

    setTextColor(kWhite);
    setTextBackground(kBlue);
    clearScreen();
    drawEditorFrame(editorVisit.title);
    if (openVisitPage() != 1) {
        gotoXY(1, kStatusRow);
        showStatusMessage("nessuna nota...");
    }
    drawInsertIndicator();
    gotoXY(1, kPageFirstRow);
    setTextColor(kWhite);
    setTextBackground(kBlue);
    drawColourBar();
    drawSymbolBar();
    flushKeys();
    mouseShow();
    editorRun.clockMinute = -2;
    setCursorShape(CursorShape::normal);

    runEditorLoop();

    setCursorShape(CursorShape::normal);
    mouseHide();
    setAttribute(editorVisit.savedTextAttribute);
    clearScreen();
    restoreRegion(1, 1, kScreenColumns, kScreenRows, editorVisit.savedScreen.get());
    gotoXY(editorVisit.savedCursorColumn, editorVisit.savedCursorRow);
    editorVisit.savedScreen.reset();
    setCursorShape(callerShape);
    mouseShow();
    return 0;
}
