/*
 * Obtains zero-filled buffers and counts down the refusals set by refuseBuffers.
 */
#include "platform/buffer.h"

#include <new>

namespace {
int gSkip = 0;
int gRefuse = 0;
}  // namespace

Buffer obtainBuffer(std::size_t size) {
    if (gRefuse > 0) {
        // With n = 1 and skip = 2, two requests pass and the third is refused.
        if (gSkip > 0) {
            --gSkip;
        } else {
            --gRefuse;
            return nullptr;
        }
    }
    try {
        return std::make_unique<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void refuseBuffers(int n, int skip) {
    gRefuse = n;
    gSkip = skip;
}
