/*
 * Sorts arguments one at a time into shared switches and the rest, and matches name=value options
 * in any case; one SharedSwitches must serve a whole command line, because "--" changes how later
 * arguments are read.
 */
#include "tools/common/tool_options.h"

#include <cstdio>
#include <string>

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "formato=CSV" yields "CSV", a view into arg; "formato=" yields an empty value, not nullopt. An
// empty name would match every argument.
std::optional<std::string_view> optionValue(std::string_view arg, std::string_view name) {
    if (arg.size() < name.size() || !equalsNoCase(arg.substr(0, name.size()), name))
        return std::nullopt;
    return arg.substr(name.size());
}

Shared sharedSwitch(std::string_view arg, SharedSwitches& seen) {
    // The historic help switch works wherever it stands, "--" or not.
    if (arg == "/?" || (seen.questionMark && arg == "?")) return Shared::usage;
    // A lone "-" and an empty argument are too short to be switches. After the first "--" a second
    // one is a name.
    if (seen.namesOnly || arg.size() < 2 || arg[0] != '-') return Shared::none;
    if (arg == "--") {
        seen.namesOnly = true;
        return Shared::skip;
    }
    if (arg == "-h" || arg == "--help") return Shared::help;
    if (arg == "--version") return Shared::version;
    return Shared::unknownOption;
}

void reportUnknownOption(std::string_view tool, std::string_view arg) {
    std::string text = std::string(tool) + ": opzione sconosciuta: " + std::string(arg) +
                       "\nper l'aiuto: " + std::string(tool) + " --help\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}
