// What paginex prints when asked about itself, on the standard output.
#pragma once

#include <string_view>

inline constexpr std::string_view kPaginexVersion = "1.1";

// The text of "/?", as it always was.
void printUsage();
// -h and --help: the same text with the Linux-style options and the newer ones listed.
void printHelp();
// --version: the name and the version.
void printVersion();
