// velmora: the perpetual calendar, with the diary, the month view and the address book.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "addressbook/address_book.h"
#include "app/start_options.h"
#include "calendar/main_loop.h"
#include "diary/editor/editor.h"
#include "diary/monthview/month_view.h"
#include "diary/search/diary_search.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/data_dir.h"
#include "platform/dosfs.h"
#include "platform/terminal/exit_paths.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
    // Options are answered before the terminal is touched.
    std::string unknown;
    switch (examineStartArguments(argc, argv, unknown)) {
        case StartOption::help:
            printStartHelp();
            return 0;
        case StartOption::version:
            printStartVersion();
            return 0;
        case StartOption::unknown:
            printUnknownStartOption(unknown);
            return 2;
        case StartOption::run:
            break;
    }
    // The full screen needs a terminal on both sides: a pipe or a file would only collect
    // escape codes.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("velmora: serve un terminale su standard input e standard output\n", stderr);
        return 2;
    }
    useDataDirFromEnvironment();

    installTerminalBackend();
    setCriticalErrorHook(onCriticalError);
    // What a way out keeps: a break (Ctrl+C) keeps the page being edited; a closed
    // terminal or an end signal also saves the address book's visit, as leaving would.
    setBreakHandler([] {
        keepUnsavedPage();
        onBreak();
    });
    terminal::setEndWork([] {
        keepUnsavedPage();
        saveBookOnEnd();
    });

    ModeEntries modes;
    modes.diary = runDiaryEditor;
    modes.monthView = showMonthView;
    modes.addressBook = runAddressBook;
    modes.search = [](const OpenDay& openDay, const std::function<void()>& eachPass) {
        runDiarySearch(openDay, eachPass);
    };
    return runCalendar(modes);
}
