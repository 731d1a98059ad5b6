// What sincrex says about itself: the usage, the help and the version.
#pragma once

#include <string_view>

inline constexpr std::string_view kSincrexVersion = "1.0";

void printSincrexUsage();
void printSincrexHelp();
void printSincrexVersion();
