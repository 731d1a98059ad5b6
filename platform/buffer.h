// Buffers that an operation obtains for its own duration. Tests can have them refused,
// so that every "out of memory" path can be reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

using Buffer = std::unique_ptr<uint8_t[]>;

Buffer obtainBuffer(std::size_t size);  // nullptr when refused or when memory runs out
// The next n requests (after skip granted ones) are refused.
void refuseBuffers(int n, int skip = 0);
