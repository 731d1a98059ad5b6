// Text helpers of the main screen's drawing.
#pragma once

#include <cstdio>
#include <string>

inline std::string repeat(int n, char c) {
    return std::string(static_cast<size_t>(n), c);
}

inline std::string format(const char* fmt, auto... values) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, values...);
    return text;
}
