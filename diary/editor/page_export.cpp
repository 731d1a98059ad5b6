// Alt+S: the page as a text file under a name typed on the status row.
#include <sys/stat.h>

#include <array>
#include <string>

#include "diary/editor/editor_screen.h"
#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "diary/editor/page_io.h"
#include "diary/editor/page_text.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/ask_retry.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"

namespace {

constexpr int kFieldColumn = 25;
constexpr int kFieldLength = 54;  // columns 25-78, over the clock's cells 74-78

void blankStatus(int from, int to) {
    putStringAt(from, kStatusRow, std::string(static_cast<size_t>(to - from + 1), ' '),
                PcColour::white, PcColour::blue);
}

void statusText(const char* text) {
    blankStatus(1, 73);
    gotoXY(1, kStatusRow);
    printCentered(text);
}

// The name typed in the field, or empty after Esc. The clock's cells are part of the field
// while it is edited; afterwards they are blanked and the clock is drawn anew.
std::string readName() {
    gotoXY(1, kStatusRow);
    plainPrint("salva come (ESC abort):");
    blankStatus(kFieldColumn, kFieldColumn + kFieldLength - 1);
    std::array<char, kFieldLength + 1> buffer{};
    setCursorShape(CursorShape::normal);
    const char* typed = editLine(kFieldColumn, kStatusRow, buffer.data(), kFieldLength);
    setCursorShape(CursorShape::hidden);
    std::string name = typed ? std::string(typed) : std::string();
    blankStatus(1, 73);
    gotoXY(kClockColumn, kStatusRow);
    plainPrint("     ");
    editor.run.clockMinute = -2;
    gotoXY(1, kStatusRow);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The data files of the program under any name (case, links): replacing one with a text
// page would destroy the diary or the address book.
bool isDataFile(const std::string& hostName) {
    constexpr std::string_view kDataFiles[] = {"ARKIV\\120ASD12.IND", "ARKIV\\120ASD12.DAT",
                                               "arkiv\\120asd12.rub"};
    struct stat target {};
    if (stat(hostPath(hostName).c_str(), &target) != 0) return false;
    for (std::string_view file : kDataFiles) {
        struct stat data {};
        if (stat(hostPath(file).c_str(), &data) == 0 && data.st_dev == target.st_dev &&
            data.st_ino == target.st_ino)
            return true;
    }
    return false;
}

}  // namespace

void exportPage(std::string_view title) {
    editor.visit.messageShown = true;
    int col = cursorColumn(), row = cursorRow();
    std::string name;
    {
        PointerHidden hidden;
        name = readName();
    }
    // An empty name names no file: nothing to write.
    const char* outcome = "salvataggio abortito...";
    while (!name.empty()) {
        bool printer = isPrinterName(name);
        bool replace = false;
        if (!printer && isDataFile(cp437::toUtf8(name))) {
            clearErrorState();
            errorState.errorNumber = kDosAccessDenied;
            errorState.failedFile = name;
            askRetry();  // "Errore software": the name and "accesso negato", no retry
            outcome = "operazione fallita.";
            break;
        }
        if (!printer && fileExists(cp437::toUtf8(name))) {
            // An existing file is replaced only on an explicit SI.
            if (askConfirm("Conferma", "File già esistente."_cp, "Vuoi sovrascriverlo?") !=
                Answer::yes)
                break;
            replace = true;
        }
        statusText("salvataggio in corso...");
        sleepSeconds(1);
        int result = writePageAsTextTo(name, title, !replace && !printer);
        if (result == kTargetExists) continue;  // it appeared after the check: ask again
        outcome = result == 0 ? "salvataggio effettuato." : "operazione fallita.";
        break;
    }
    PointerHidden hidden;
    statusText(outcome);
    gotoXY(col, row);
}
