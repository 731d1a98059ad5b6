// velmora: the perpetual calendar, with the diary, the month view and the address book.
#include "addressbook/address_book.h"
#include "calendar/main_loop.h"
#include "diary/editor/editor.h"
#include "diary/monthview/month_view.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/terminal/terminal.h"

int main() {
    installTerminalBackend();
    setCriticalErrorHook(onCriticalError);
    setBreakHandler(onBreak);

    ModeEntries modes;
    modes.diary = runDiaryEditor;
    modes.monthView = showMonthView;
    modes.addressBook = runAddressBook;
    return runCalendar(modes);
}
