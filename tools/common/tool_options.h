// The command-line tools' options: "name=value" with name and value in any case, and the
// switches Linux users expect (-h, --help, --version) beside the tools' own "/?".
#pragma once

#include <optional>
#include <string_view>

// Whether two ASCII texts are equal without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);

// The value of "name=value" when arg is that option (name compared in any case, given
// with its "="), or nothing.
std::optional<std::string_view> optionValue(std::string_view arg, std::string_view name);

enum class Switch {
    none,     // not a switch: a name or an option of the tool
    help,     // -h, --help
    version,  // --version
    unknown   // any other argument beginning with "-" (a lone "-" is a name)
};
Switch switchOf(std::string_view arg);

// "<tool>: opzione sconosciuta: <arg>" and the hint to --help, on the standard error.
void reportUnknownOption(std::string_view tool, std::string_view arg);
