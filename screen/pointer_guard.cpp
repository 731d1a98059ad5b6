/*
 * Saves mouseActive before hiding the pointer, because mouseHide clears it.
 */
#include "screen/pointer_guard.h"

#include "screen/input.h"

PointerHidden::PointerHidden() : wasShown_(mouseActive) {
    mouseHide();
}

PointerHidden::~PointerHidden() {
    if (wasShown_) mouseShow();
}
