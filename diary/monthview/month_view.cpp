#include "diary/monthview/month_view.h"

#include "diary/monthview/month_draw.h"
#include "diary/monthview/month_scan.h"
#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

constexpr std::size_t kScreenBufferBytes = 4096;

// Esc, Space or Enter, or one mouse button alone, leaves the view.
void waitForLeave() {
    for (;;) {
        if (keyPressed()) {
            KeyCode k = readKey();
            if (k == key::esc || k == key::space || k == key::enter) return;
        }
        int column, row, buttons;
        mousePoll(column, row, buttons);
        if (buttons == 1 || buttons == 2) return;
    }
}

}  // namespace

int runMonthView(const CalendarDate& date) {
    Buffer saved = obtainBuffer(kScreenBufferBytes);
    if (!saved || !saveRegion(1, 1, kScreenColumns, kScreenRows, saved.get())) return -1;
    int column = cursorColumn();
    int row = cursorRow();
    int foreground = currentTextColor();
    int background = currentBackColor();

    setTextColor(7);
    setTextBackground(0);
    clearScreen();
    consolePrint("attendere...\n");

    resetDayMarks(date.monthLength);
    int result;
    do {
        result = findMonthPages(date.month, date.year);
    } while (result == -1 && askRetry());
    if (result != -1) {
        do {
            result = dropBlankPages();
        } while (result == -1 && askRetry());
    }

    drawMonthFrame(date.month + 1, date.year);
    drawMonthDays(date);
    flushKeys();
    mouseShow();
    waitForLeave();

    mouseHide();
    setTextColor(foreground);
    setTextBackground(background);
    clearScreen();
    restoreRegion(1, 1, kScreenColumns, kScreenRows, saved.get());
    gotoXY(column, row);
    return 0;
}

void showMonthView(const CalendarDate& date) {
    runMonthView(date);
}
