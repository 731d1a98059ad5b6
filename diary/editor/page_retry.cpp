#include "diary/editor/page_retry.h"

#include "errors/error_state.h"
#include "screen/ask_retry.h"

namespace diary {

int loadRecord(std::string_view key, PageRecord& record, PageFound& found) {
    bool reported = false;
    int result = withRetry([&] {
        int r = tryLoadRecord(key, record, found);
        reported = r != 0 && (errorState.hardError != 0 || errorState.errorNumber != 0);
        return r;
    });
    // The day names a record, or the store failed in a way that was shown: whatever was
    // stored could not be read.
    found.unreadable = result != 0 && (reported || found.stored);
    return result;
}

SaveOutcome saveRecord(std::string_view key, const PageRecord& record, const PageVersion* expected,
                       KeepReplaced keep) {
    SaveOutcome outcome = SaveOutcome::failed;
    withRetry([&] {
        outcome = trySaveRecord(key, record, expected, keep);
        return outcome == SaveOutcome::failed ? -1 : 0;
    });
    return outcome;
}

}  // namespace diary
