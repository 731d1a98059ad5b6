// The command-line tools' options: "name=value" with name and value in any case, and the
// switches every tool shares: its own "/?", the Linux-style -h, --help, --version, and "--".
#pragma once

#include <optional>
#include <string_view>

// Whether two ASCII texts are equal without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);

// The value of "name=value" when arg is that option (name compared in any case, given
// with its "="), or nothing.
std::optional<std::string_view> optionValue(std::string_view arg, std::string_view name);

enum class Shared {
    none,          // not a shared switch: a name or an option of the tool
    skip,          // the first "--": from here on an argument beginning with "-" is a name
    usage,         // "/?" (and "?" where the tool takes it), anywhere on the line
    help,          // -h, --help
    version,       // --version
    unknownOption  // any other argument beginning with "-" (a lone "-" is a name)
};

// What the shared switches have seen so far on one command line.
struct SharedSwitches {
    bool questionMark = false;  // a lone "?" asks for the usage too
    bool namesOnly = false;     // after "--"
};

// One argument, in command-line order.
Shared sharedSwitch(std::string_view arg, SharedSwitches& seen);

// "<tool>: opzione sconosciuta: <arg>" and the hint to --help, on the standard error.
void reportUnknownOption(std::string_view tool, std::string_view arg);
