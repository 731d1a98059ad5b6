// The diary and a folder of iCalendar items kept in step, page by page, against the state
// of the last run. The caller holds the store's lock for the whole run.
#pragma once

#include "tools/sincrex/sync_report.h"

// 0 done (report says what could not be done), -1 the run stopped before it changed
// anything (the report's last line says why).
int syncDiary(const SyncRun& run, SyncReport& report);
