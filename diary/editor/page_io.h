// Taking the page out of the screen and bringing it back: the store, the printer, text
// files, and leaving the editor.
#pragma once

#include <string_view>

#include "screen/input.h"

// At entry (and only there): loads the visit's page (editor.visit.pageKey), sets the page
// colours from it and editor.visit.storedPageUnread. Returns 1 when a page with text is on
// the screen, 0 when the caller shows "nessuna nota..." (no page, blank page, unreadable).
int openVisitPage();

// F3: save, with its status message. Returns 0 when stored, -1 when not.
int saveCommand();
// F2: save; returns 1 when the editor is to be left (page saved), 0 when it stays open.
int saveAndLeaveCommand();
// F4: reread, asking first when the page was modified.
void rereadCommand();
// F10: print on "lpt1".
void printCommand();
// Esc (also the close box and the menu item): returns 1 when the editor is to be left.
// A modified page asks "Vuoi salvarlo ora?"; SI whose save fails keeps the editor open.
int leaveCommand();

// The text form of the page (title, empty line, 20 rows cut after their last non-space,
// CR LF; a form feed after them for the printer "lpt1"). target is a CP437 name.
// exclusive: create a new file only (open fails with 35 when it exists).
int tryWritePageAsText(std::string_view target, std::string_view title, bool exclusive = false);
int writePageAsText(std::string_view target, std::string_view title);  // retries via askRetry
// Alt+S: the name field on the status row, the overwrite question, the text file. While
// the name is edited the clock cells (74-78 of row 2) are blanked and used by the field;
// afterwards they are blanked again and editor.run.clockMinute = -2, so the event loop
// redraws a clock that is on at its next pass.
void exportPage(std::string_view title);

// Runs the command of F2, F3, F4, F10, Alt+S or Esc. Returns -1 when k is none of them,
// 1 when the editor is to be left (F2 saved, Esc), 0 otherwise.
int runPageIoCommand(KeyCode k);
