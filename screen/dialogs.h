// Modal boxes over any screen (they save and restore the rectangle they cover) and the
// one-line input field edited in place.
#pragma once

#include <string_view>

void showMessage(std::string_view title, std::string_view line2, std::string_view line3);
int askConfirm(std::string_view title, std::string_view line2,
               std::string_view line3);  // 1 SI, 0 NO, -1
// buffer holds length + 1 bytes; nullptr on Esc or when column + length >= 80.
char* editLine(int column, int row, char* buffer, int length);
