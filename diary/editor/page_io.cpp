// Saving, rereading, printing and leaving: the page between the screen and the store.
#include "diary/editor/page_io.h"

#include <string>

#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "diary/editor/page_retry.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "store/diary/page_store.h"

namespace {

constexpr const char* kLostChanges = "Procedendo come richiesto, ogni";

// Asks, keeping the cursor where it was.
Answer ask(std::string_view title, std::string_view line2, std::string_view line3) {
    int col = cursorColumn(), row = cursorRow();
    Answer answer = askConfirm(title, line2, line3);
    gotoXY(col, row);
    return answer;
}

// The page on screen rows 4-23 as a store record.
diary::PageRecord pageOnScreen() {
    diary::PageRecord record;
    saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.data());
    return record;
}

// 0 stored, -1 the store failed, 1 the user declined to replace an unread record or one
// that another program saved since this visit loaded the day. No answer (no dialog)
// replaces nothing.
int storePage() {
    const diary::PageVersion* expected = &editor.visit.loaded;
    if (editor.visit.storedPageUnread) {
        if (ask("Attenzione!", "La nota salvata non è leggibile."_cp,
                "Vuoi sostituirla con questa?") != Answer::yes)
            return 1;
        expected = nullptr;
    }
    const diary::PageRecord record = pageOnScreen();
    // What could not be read was not shown either: replacing it was the question just asked.
    diary::KeepReplaced keep =
        editor.visit.storedPageUnread ? diary::KeepReplaced::no : diary::KeepReplaced::yes;
    diary::SaveOutcome outcome;
    for (;;) {
        outcome = diary::saveRecord(editor.visit.pageKey, record, expected, keep);
        if (outcome == diary::SaveOutcome::changedElsewhere && expected) {
            if (ask("Attenzione!", "La pagina è stata cambiata da"_cp,
                    "un altro programma. Sostituisco?") != Answer::yes)
                return 1;
            expected = nullptr;
        } else if (outcome == diary::SaveOutcome::historyUnwritable &&
                   keep == diary::KeepReplaced::yes) {
            // The version it replaces cannot be kept: gone for good only if the user says so.
            if (ask("Attenzione!", "La versione precedente non può"_cp,
                    "essere conservata. Sostituisco?") != Answer::yes)
                return 1;
            keep = diary::KeepReplaced::no;
        } else {
            break;
        }
    }
    if (outcome != diary::SaveOutcome::saved) return -1;
    editor.visit.modified = false;
    editor.visit.storedPageUnread = false;
    // What the store holds now is this visit's own: the next save asks nothing.
    editor.visit.loaded = {true, record};
    return 0;
}

const char* failedSaveText(int result) {
    return result > 0 ? "salvataggio abortito..." : "errore durante il salvataggio...";
}

// Loads the visit's day onto rows 4-23 and notes what the store holds for it.
int loadVisitPage() {
    diary::PageRecord record;
    diary::PageFound found;
    int result = diary::loadRecord(editor.visit.pageKey, record, found);
    editor.visit.loaded = diary::PageVersion{};
    if (result == 0) {
        restoreRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.data());
        editor.visit.loaded = {true, record};
    }
    editor.visit.storedPageUnread = found.unreadable;
    return result;
}

}  // namespace

int openVisitPage() {
    int result = loadVisitPage();
    if (result == 0)
        takePageColoursFromPage();
    else
        resetPageColours();
    return result == 0 && !pageIsBlank() ? 1 : 0;
}

int saveCommand() {
    int result = storePage();
    showStatusMessage(result == 0 ? "salvataggio effettuato." : failedSaveText(result));
    return result == 0 ? 0 : -1;
}

int saveAndLeaveCommand() {
    int result = storePage();
    if (result == 0) return 1;
    showStatusMessage(failedSaveText(result));
    return 0;
}

void rereadCommand() {
    // Without an answer (no dialog) the unsaved page is kept.
    if (editor.visit.modified &&
        ask("Attenzione!", kLostChanges, "modifica verrà persa. Continuo?"_cp) != Answer::yes)
        return;
    clearPage();
    int result = loadVisitPage();
    if (result == 0) takePageColoursFromPage();
    showStatusMessage(result != 0 || pageIsBlank() ? "nessuna nota..." : "nota riletta");
    editor.visit.modified = false;
    gotoXY(1, kPageFirstRow);
    flushKeys();
}

void printCommand() {
    int col = cursorColumn(), row = cursorRow();
    gotoXY(1, kStatusRow);
    printCentered("stampa in corso...");
    gotoXY(col, row);
    sleepSeconds(1);
    int result = writePageAsText("lpt1", editor.visit.title);
    showStatusMessage(result == 0 ? "stampa effettuata." : "operazione fallita.");
}

int leaveCommand() {
    if (!editor.visit.modified) return 1;
    setCursorShape(CursorShape::hidden);
    Answer answer =
        ask("Attenzione!", "Il documento non è stato salvato."_cp, "Vuoi salvarlo ora?");
    setCursorShape(CursorShape::normal);
    if (answer == Answer::no) return 1;
    // SI, or no dialog: the page is saved; a failed save keeps the editor open.
    return saveAndLeaveCommand();
}

int runPageIoCommand(KeyCode k) {
    switch (k) {
        case key::f2:
            return saveAndLeaveCommand();
        case key::f3:
            saveCommand();
            return 0;
        case key::f4:
            rereadCommand();
            return 0;
        case key::f10:
            printCommand();
            return 0;
        case key::altS:
            exportPage(editor.visit.title);
            return 0;
        case key::esc:
            return leaveCommand();
        default:
            return -1;
    }
}
