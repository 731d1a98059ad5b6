// What importex prints when asked about itself, on the standard output.
#pragma once

#include <string_view>

inline constexpr std::string_view kImportexVersion = "1.0";

// Banner and usage: the text of "/?".
void printUsage();
// -h and --help: the usage and the options.
void printHelp();
// --version: the name and the version.
void printVersion();
