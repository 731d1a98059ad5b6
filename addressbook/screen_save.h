// The whole screen with its cursor and colours, taken by each full-screen form of the
// address book and put back exactly when it closes.
#pragma once

#include "platform/buffer.h"

struct SavedScreen {
    Buffer cells;  // 4096 bytes; the screen takes 4000
    int column = 1;
    int row = 1;
    int foreground = 7;
    int background = 0;
};

inline constexpr int kScreenSaveSize = 4096;

// Reserves the save area: 0, or -1 when the memory cannot be had (nothing is drawn).
int reserveScreenSave(SavedScreen& saved);
// Hides the pointer, saves screen, cursor and colours, then clears to 7 on 1.
void takeScreen(SavedScreen& saved);
// Puts everything back, releases the area, shows the pointer and drops pending keys.
void giveScreenBack(SavedScreen& saved);
