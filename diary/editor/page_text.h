// Inside the page I/O commands: writing the text form with retries.
#pragma once

#include <string_view>

// What writePageAsTextTo returns when an exclusive create found the name taken.
inline constexpr int kTargetExists = -2;

// writePageAsText, optionally creating a new file only: 0, -1, or kTargetExists (no
// dialog) when exclusive and a file of that name exists.
int writePageAsTextTo(std::string_view target, std::string_view title, bool exclusive);
