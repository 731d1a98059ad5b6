/*
 * Recognises switches and "name=value" options by plain ASCII comparison, and reports a switch the
 * tools do not know.
 */
#include "tools/common/tool_options.h"

#include <cstdio>
#include <string>

namespace {

char lower(char c) {
    // Bytes outside A to Z pass unchanged whatever the locale, so accented letters must match
    // exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::optional<std::string_view> optionValue(std::string_view arg, std::string_view name) {
    if (arg.size() < name.size() || !equalsNoCase(arg.substr(0, name.size()), name))
        return std::nullopt;
    // The value is a view into arg; "formato=" gives an empty value, which is not the same as
    // nothing.
    return arg.substr(name.size());
}

Switch switchOf(std::string_view arg) {
    if (arg == "-h" || arg == "--help") return Switch::help;
    if (arg == "--version") return Switch::version;
    if (arg.size() > 1 && arg[0] == '-') return Switch::unknown;
    return Switch::none;
}

void reportUnknownOption(std::string_view tool, std::string_view arg) {
    std::string text = std::string(tool) + ": opzione sconosciuta: " + std::string(arg) +
                       "\nper l'aiuto: " + std::string(tool) + " --help\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}
