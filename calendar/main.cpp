// velmora: the perpetual calendar, with the diary, the month view and the address book.
#include "calendar/main_loop.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/terminal/terminal.h"
#ifdef VELMORA_HAS_DIARY_EDITOR
#include "diary/editor/editor.h"
#endif
#ifdef VELMORA_HAS_MONTH_VIEW
#include "diary/monthview/month_view.h"
#endif
#ifdef VELMORA_HAS_ADDRESSBOOK_SCREEN
#include "addressbook/address_book.h"
#endif

int main() {
    // The backend and both handlers are in place before runCalendar starts to draw and read keys.
    installTerminalBackend();
    setCriticalErrorHook(onCriticalError);
    setBreakHandler(onBreak);

    // A mode left out of the build keeps its default entry here; the calendar's commands test an
    // entry before calling it, so that key then opens nothing.
    ModeEntries modes;
#ifdef VELMORA_HAS_DIARY_EDITOR
    modes.diary = runDiaryEditor;
#endif
#ifdef VELMORA_HAS_MONTH_VIEW
    modes.monthView = showMonthView;
#endif
#ifdef VELMORA_HAS_ADDRESSBOOK_SCREEN
    modes.addressBook = runAddressBook;
#endif
    return runCalendar(modes);
}
