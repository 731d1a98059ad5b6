/*
 * Turns the failure held in errorState into one dialog and the answer into 1 or 0, which withRetry
 * uses to go round again or give up. A busy store is looked at first, then a hardware error, then
 * a plain error number, and only the first two ask a question.
 */
#include "screen/ask_retry.h"

#include <string>

#include "errors/error_state.h"
#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"

int askRetry() {
    int result = 0;
    if (errorState.storeBusy) {
        result = askConfirm("Attenzione!", "ARKIV è in uso da un altro"_cp,
                            "programma. Riprovo?") == Answer::yes
                     ? 1
                     : 0;
    } else if (errorState.hardError) {
        std::string first, second;
        const char* text = hardErrorText(errorState.hardErrorCode);
        if (errorState.failedFile == "lpt1") {
            first = "Stampante non in linea...";
            second = "Riprovo?";
        } else if (errorState.hardErrorDrive != -1) {
            // Drives count from 0, so 2 gives "Drive C:"; -1 means there is no drive to name.
            first = "Drive ";
            first += static_cast<char>('A' + errorState.hardErrorDrive);
            first += ':';
            second = std::string(text) + ". Riprovo?";
        } else {
            first = std::string(text) + ".";
            second = "Riprovo?";
        }
        // A dialog that cannot open counts as NO, so no retry loop runs for ever.
        result = askConfirm("Errore hardware", first, second) == Answer::yes ? 1 : 0;
    } else if (errorState.errorNumber != 0) {
        std::string line = formatError("errore", errorState.errorNumber);
        if (!errorState.failedFile.empty())
            showMessage("Errore software", errorState.failedFile, line);
        else
            showMessage("Errore software", line, "");
    }
    // Comes after the dialogs, which still read failedFile from the record.
    clearErrorState();
    return result;
}
