/*
 * Sorts the command line into options and names in one pass from left to right. The first argument
 * that settles the outcome ends the pass, so a bad date before --help reports the date. What was
 * stored up to then stays in the options.
 */
#include "tools/paginex/paginex_options.h"

#include <strings.h>

#include <string_view>

#include "tools/paginex/page_order.h"

namespace {

// A match guarantees that the text is at least as long as the prefix, so the callers' substr past
// the prefix stays in range, at worst giving an empty value.
bool startsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// A date option; false when the date is badly written.
bool takeDate(std::string_view text, std::optional<int32_t>& date) {
    date = optionDateValue(text);
    return date.has_value();
}

}  // namespace

ArgumentsResult examineArguments(int argc, const char* const* argv, PaginexOptions& options) {
    constexpr std::string_view dopo = "dopo=", prima = "prima=", formato = "formato=",
                               cerca = "cerca=";
    bool namesOnly = false;  // after "--"
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" is no option and goes on to be taken as a name.
        if (!namesOnly && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                namesOnly = true;
                continue;
            }
            if (arg == "-h" || arg == "--help") return ArgumentsResult::help;
            if (arg == "--version") return ArgumentsResult::version;
            options.unknownOption = std::string(arg);
            return ArgumentsResult::unknownOption;
        }
        // A second dopo=, prima=, formato= or cerca= is an ordinary argument.
        if (!options.after && startsNoCase(arg, dopo)) {
            if (!takeDate(arg.substr(dopo.size()), options.after)) return ArgumentsResult::badDate;
        } else if (!options.before && startsNoCase(arg, prima)) {
            if (!takeDate(arg.substr(prima.size()), options.before))
                return ArgumentsResult::badDate;
        } else if (!options.format && startsNoCase(arg, formato)) {
            // A bare "formato=" is refused too, as the empty name is not in the table.
            options.format = formatNamed(arg.substr(formato.size()));
            if (!options.format) {
                options.unknownOption = std::string(arg.substr(formato.size()));
                return ArgumentsResult::unknownFormat;
            }
        } else if (!options.search && startsNoCase(arg, cerca)) {
            options.search = std::string(arg.substr(cerca.size()));
            if (options.search->find_first_not_of(' ') == std::string::npos)
                return ArgumentsResult::emptySearch;
        } else if (arg == "/?") {
            // Tested before the names are filled, so "/?" is never taken as a path.
            return ArgumentsResult::usage;
        } else if (!options.path) {
            // The first ordinary argument is the diary's directory, the second the destination,
            // and a third is an error. An empty argument still takes its place: with "" first, the
            // next one is the destination and askName asks for the directory.
            options.path = std::string(arg);
        } else if (!options.destination) {
            options.destination = std::string(arg);
        } else {
            return ArgumentsResult::badCommandLine;
        }
    }
    return ArgumentsResult::run;
}
