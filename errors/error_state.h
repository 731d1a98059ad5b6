// The one failure state of velmora, the critical-error hook and the write probe of the
// data directory. The retry dialog that shows a failure lives with the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ErrorState {
    uint16_t hardError = 0;
    int16_t hardErrorDrive = 0;
    uint16_t hardErrorCode = 0;
    int16_t errorNumber = 0;
    std::string failedFile;  // any length; dialogs cut their lines to 32 characters
    // Another program held ARKIV for the whole wait: nothing was written; a retry may work.
    bool storeBusy = false;
};

extern ErrorState errorState;

void clearErrorState();
// Installed as the file layer's critical-error hook; only stores the numbers.
void onCriticalError(uint16_t ax, uint16_t di);
int probeDataDir();  // 0, or non-zero when a critical error was raised
// A failed file call: the file's name and the DOS error number. A critical error raised
// meanwhile stays set and comes first in the retry dialog (the drive and the fault). -1.
int recordFileFailure(std::string_view name, int dosError);
