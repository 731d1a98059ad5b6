/*
 * Carries out commands on whole dates, with their prompts and messages in the input box. A typed
 * date goes from promptDate through parseDate to moveToDate, and the calendar is redrawn only if
 * the text is accepted. Setting the system date leaves the calendar where it is. Months count from
 * 0 in the date records and from 1 in typed text, messages and the system call.
 */
#include "calendar/date_commands.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "calendar/main_screen.h"
#include "calendar/moves.h"
#include "errors/error_texts.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/glyphs.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"

namespace {

// The years the system clock takes.
constexpr int kFirstSettableYear = 1980, kLastSettableYear = 2099;

void boxLine(int row, std::string_view text) {
    putStringAt(kInputTextColumn, row, text, PcColour::lightGrey, PcColour::black);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

char* promptDate(char* buffer) {
    // The cursor's place is saved before the box and the line editor move it, and restored once
    // the second drawInputBox has wiped the hint and the typed text.
    int column = cursorColumn(), row = cursorRow();
    mouseHide();
    drawInputBox();
    boxLine(kInputSecondRow, "(es. gg/mm/aaaa)");
    char* typed = editLine(kInputTextColumn, kInputFirstRow, buffer, 10);
    drawInputBox();
    gotoXY(column, row);
    // The pointer comes back also after Esc, when nothing else redraws.
    mouseShow();
    return typed;
}

int parseDate(std::string_view text, TargetDate& target) {
    if (text.size() < 10) return 0;
    // Day and month need two digits each: 1/2/2026, filled up with NULs to 10 characters, fails at
    // index 1, where a slash stands.
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isDigit(text[static_cast<size_t>(i)])) return 0;
    if (text[2] != '/' || text[5] != '/') return 0;
    // sscanf needs a terminated string, which a view does not promise.
    std::string copy(text);
    int day, month, year;
    if (std::sscanf(copy.c_str(), "%d/%d/%d", &day, &month, &year) != 3) return 0;
    if (month < 1 || month > 12) return 0;
    // 31/04/2026 asks for daysInMonth(3, 2026), which is 30, so it is refused and target stays
    // untouched.
    if (day < 1 || day > daysInMonth(month - 1, year)) return 0;
    target = TargetDate{static_cast<int16_t>(year), static_cast<int16_t>(month - 1),
                        static_cast<int16_t>(day)};
    return 1;
}

int goToTypedDate(CalendarDate& date) {
    char buffer[11] = {};
    if (!promptDate(buffer)) return 0;
    TargetDate target{};
    if (!parseDate(std::string_view(buffer, 10), target)) {
        calendarState.screen.inputBoxDirty = true;
        PointerHidden hidden;
        boxLine(kInputFirstRow, std::string_view(buffer, 10));
        boxLine(kInputSecondRow, "*** ERRORE ! ***");
        return 0;
    }
    moveToDate(target, date);
    drawCalendarFrame();
    drawMonth(date);
    return 1;
}

// The target is a copy of the three fields, so it holds even if the move overwrites the stored
// previous date.
void moveToPreviousDate(CalendarDate& date) {
    moveToDate(TargetDate{calendarState.previousDate.year, calendarState.previousDate.month,
                          calendarState.previousDate.day},
               date);
    drawCalendarFrame();
    drawMonth(date);
}

int saveDateToSystem(const CalendarDate& date) {
    // Setting the clock needs an answer: a question that cannot be shown sets nothing.
    if (askConfirm("Attenzione!", "Vuoi veramente cambiare la", "data del sistema?") != Answer::yes)
        return -1;
    calendarState.screen.inputBoxDirty = true;
    PointerHidden hidden;
    int result = 0;
    // The message below repeats these limits by hand: 1980 and 2099 pass, 1979 and 2100 do not.
    if (date.year < kFirstSettableYear || date.year > kLastSettableYear) {
        boxLine(kInputFirstRow, glyph::bullet + std::string("Errore! Data non accettata"));
        boxLine(kInputSecondRow, "    2100 > anno > 1979");
        result = -1;
    } else if (setSystemDate(date.year, date.month + 1, date.day) != 0) {
        // errno is read first, before formatting or drawing can change it.
        int number = dosErrorFromHost(errno, true);
        std::string reason = formatError("errore", number);
        boxLine(kInputFirstRow, glyph::bullet + std::string("Errore! Data non impostata"));
        boxLine(kInputSecondRow, std::string_view(reason).substr(0, kInputTextWidth));
        result = -1;
    } else {
        char line[48];
        std::snprintf(line, sizeof line, "data sistema: %02d/%02d/%04d", date.day, date.month + 1,
                      date.year);
        boxLine(kInputFirstRow, "O.K.");
        boxLine(kInputSecondRow, line);
    }
    return result;
}
