// What elentex prints when asked about itself, on the standard output.
#pragma once

#include <string_view>

inline constexpr std::string_view kElentexVersion = "1.1";

// Banner and usage: the text of "/?".
void printUsage();
// -h and --help: the usage and the options.
void printHelp();
// --version: the name and the version.
void printVersion();
