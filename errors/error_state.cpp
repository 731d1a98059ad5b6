/*
 * Holds the single failure record that file calls fill in and their callers read afterwards;
 * hardError stays set until something resets it, so an attempt clears the record first.
 */
#include "errors/error_state.h"

ErrorState errorState;

void clearErrorState() {
    errorState.hardError = 0;
    errorState.hardErrorDrive = 0;
    errorState.hardErrorCode = 0;
    errorState.errorNumber = 0;
    errorState.failedFile.clear();
    errorState.storeBusy = false;
}

// Runs inside the failing file call: stores the numbers and nothing else.
void onCriticalError(uint16_t ax, uint16_t di) {
    errorState.hardError = 1;
    // With bit 15 set no drive applies; otherwise ax 0x0002 records drive 2.
    if (ax & 0x8000) {
        errorState.hardErrorDrive = -1;
        errorState.hardErrorCode = 16;
    } else {
        errorState.hardErrorDrive = static_cast<int16_t>(ax & 0xFF);
        errorState.hardErrorCode = static_cast<uint16_t>(di & 0xFF);
    }
}

int recordFileFailure(std::string_view name, int dosError) {
    errorState.errorNumber = static_cast<int16_t>(dosError);
    errorState.failedFile = std::string(name);
    return -1;
}
