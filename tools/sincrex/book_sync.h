// The address book and a folder of vCards kept in step, entry by entry (by identity),
// against the state of the last run. The caller holds the store's lock for the whole run.
#pragma once

#include "store/book/book_store.h"
#include "tools/sincrex/sync_report.h"

// 0 done (report says what could not be done), -1 the run stopped before it changed
// anything (the report's last line says why).
int syncBook(const SyncRun& run, const BookFiles& files, SyncReport& report);
