#include "diary/monthview/month_view.h"

#include "diary/monthview/month_draw.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "screen/ask_retry.h"
#include "screen/draw.h"
#include "screen/input_poll.h"
#include "screen/pc_colour.h"
#include "screen/screen_save.h"
#include "store/diary/month_scan.h"

namespace {

// Esc, Space or Enter, or one mouse button alone, leaves the view.
void waitForLeave() {
    InputPoll input;
    for (;;) {
        KeyCode k = input.pollKey();
        if (k == key::esc || k == key::space || k == key::enter) return;
        input.pollMouse();
        if (input.buttons == 1 || input.buttons == 2) return;
    }
}

}  // namespace

int runMonthView(const CalendarDate& date) {
    ScreenSave saved;  // screen, cursor, colours and pointer back when the view ends
    if (!saved) return -1;

    setTextColor(colourNumber(PcColour::lightGrey));
    setTextBackground(colourNumber(PcColour::black));
    clearScreen();
    consolePrint("attendere...\n");
    presentNow();  // before the reads, which may take long

    DayMarks marks;
    resetDayMarks(marks, date.monthLength);
    int result;
    do {
        result = findMonthPages(marks, date.month, date.year);
    } while (result == -1 && askRetry());
    if (result != -1) {
        do {
            result = dropBlankPages(marks);
        } while (result == -1 && askRetry());
    }

    drawMonthFrame(date.month + 1, date.year);
    drawMonthDays(date, marks);
    flushKeys();
    mouseShow();
    waitForLeave();
    return 0;
}

void showMonthView(const CalendarDate& date) {
    runMonthView(date);
}
