// Modal boxes over any screen (they save and restore the rectangle they cover) and the
// one-line input field edited in place.
#pragma once

#include <string_view>

// The answer of a yes/no question; notShown when the box could not open (no memory for
// the rectangle it covers), and then the caller decides.
enum class Answer { notShown = -1, no = 0, yes = 1 };

void showMessage(std::string_view title, std::string_view line2, std::string_view line3);
Answer askConfirm(std::string_view title, std::string_view line2, std::string_view line3);
// buffer holds length + 1 bytes; nullptr on Esc or when column + length >= 80. Pasted
// text is typed up to its first line end; the rest of that paste is left out.
char* editLine(int column, int row, char* buffer, int length);
