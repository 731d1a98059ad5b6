// A save in progress: while one is open, an end signal does not end the program; it ends
// once the last save closes. Signal handlers read savesInProgress() (async-signal-safe).
#pragma once

class SaveGuard {
  public:
    SaveGuard();
    SaveGuard(const SaveGuard&) = delete;
    SaveGuard& operator=(const SaveGuard&) = delete;
    ~SaveGuard();
};

bool savesInProgress();

// Called, outside any handler, when the last open save closes (the way out of an end
// signal that waited for it). nullptr: none.
using SavesDoneHook = void (*)();
void setSavesDoneHook(SavesDoneHook hook);
