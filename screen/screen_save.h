// The whole screen saved with its cursor (place and shape), its colours and the pointer,
// and put back exactly: what every full-screen mode does on entry and exit.
#pragma once

#include <cstdint>

#include "platform/buffer.h"
#include "platform/console.h"

inline constexpr int kScreenSaveBytes = 4096;  // the area obtained; the screen takes 4000

struct ScreenSnapshot {
    Buffer cells;  // empty when nothing is saved
    int column = 1, row = 1;
    CursorShape shape = CursorShape::normal;
    uint8_t attribute = 7;
    bool pointerShown = false;
};

// Hides the pointer, obtains the area and saves. When the area is refused nothing is
// saved, the pointer is left as it was, and the result is false.
bool takeSnapshot(ScreenSnapshot& snapshot);
// Puts screen, colours, cursor and pointer back and releases the area; does nothing when
// nothing is saved.
void putSnapshotBack(ScreenSnapshot& snapshot);

// The same for one scope: everything back when it ends.
class ScreenSave {
  public:
    ScreenSave() { takeSnapshot(snapshot_); }
    ~ScreenSave() { putSnapshotBack(snapshot_); }
    ScreenSave(const ScreenSave&) = delete;
    ScreenSave& operator=(const ScreenSave&) = delete;

    explicit operator bool() const { return snapshot_.cells != nullptr; }
    void restore() { putSnapshotBack(snapshot_); }  // now, once

  private:
    ScreenSnapshot snapshot_;
};
