#include "errors/error_state.h"
#include "platform/dosfs.h"

namespace {
constexpr const char* kProbeName = "ARKIV\\120ASD12.TMP";
}

// Creating and deleting a scratch file shows a write-protected, missing or failing
// medium before anything real is written; ordinary failures are not reported.
int probeDataDir() {
    errorState.hardError = 0;
    {
        DosFile probe;
        if (probe.open(kProbeName, FileMode::writeText) == 0) probe.close();
    }
    deleteFile(kProbeName);
    errorState.errorNumber = 0;
    return errorState.hardError;
}
