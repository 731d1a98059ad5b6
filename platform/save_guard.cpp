/*
 * Counts open saves, nested ones included, and runs the hook, if set, when the count returns to
 * zero.
 */
#include "platform/save_guard.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t gOpen = 0;
SavesDoneHook gDone = nullptr;

}  // namespace

SaveGuard::SaveGuard() {
    gOpen = gOpen + 1;
}

SaveGuard::~SaveGuard() {
    gOpen = gOpen - 1;
    if (gOpen == 0 && gDone) gDone();
}

bool savesInProgress() {
    return gOpen > 0;
}

void setSavesDoneHook(SavesDoneHook hook) {
    gDone = hook;
}
