// The cells of the PC text screen as the program draws them and a backend shows them.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;  // 4000

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

enum class CursorShape { hidden, normal };

struct VideoMemory {
    std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};  // [row-1][column-1]
    int cursorColumn = 1;
    int cursorRow = 1;
    CursorShape cursorShape = CursorShape::normal;
    uint8_t textAttribute = 7;
    // Off until the program takes the screen over; plainPrint then writes to stdout.
    bool takenOver = false;
};
