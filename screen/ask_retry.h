// The retry dialog of a failed file operation: the failure recorded in errorState shown
// in the system's words, and for a hardware failure the question whether to try again.
#pragma once

#include <utility>

#include "screen/pointer_guard.h"

int askRetry();  // 1: repeat the operation

// Repeats attempt (an int: -1 failed) while the user answers SI to the retry dialog, with
// the pointer hidden during each attempt. Only a plain SI repeats: a dialog that could not
// open must not loop.
template <typename Attempt>
int withRetry(Attempt&& attempt) {
    for (;;) {
        int result;
        {
            PointerHidden hidden;  // shown again only if it was shown
            result = std::forward<Attempt>(attempt)();
        }
        if (result != -1) return result;
        if (askRetry() != 1) return -1;
    }
}
