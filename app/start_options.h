// velmora's command line: nothing to run the calendar, or -h / --help / --version.
#pragma once

#include <string>

enum class StartOption { run, help, version, unknown };

// The first argument beginning with '-' decides (up to a "--"); other arguments are
// ignored, as they always were. unknown names the option that was not understood.
StartOption examineStartArguments(int argc, const char* const* argv, std::string& unknown);

// Usage on the standard output, in the terminal's encoding.
void printStartHelp();
void printStartVersion();
// The unknown option and a hint to --help, on the standard error.
void printUnknownStartOption(const std::string& option);
