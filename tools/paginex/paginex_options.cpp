/*
 * Turns the argument list into options and one result that says whether the run goes on. Each
 * argument is first offered to the switches shared by the tools, then to the name=value options
 * not yet filled, and what is left becomes the path and then the destination. The options are
 * filled as the loop advances, so an early return leaves those already taken in place.
 */
#include "tools/paginex/paginex_options.h"

#include <string_view>

#include "tools/common/tool_options.h"
#include "tools/paginex/page_order.h"

namespace {

// A date option; false when the date is badly written.
bool takeDate(std::string_view text, std::optional<int32_t>& date) {
    // A badly written date leaves the option empty; the caller must then end the run, or a later
    // date of the same name would be accepted.
    date = optionDateValue(text);
    return date.has_value();
}

}  // namespace

ArgumentsResult examineArguments(int argc, const char* const* argv, PaginexOptions& options) {
    // Kept across the whole loop because the meaning of an argument can depend on an earlier one,
    // such as "--".
    SharedSwitches seen;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        switch (sharedSwitch(arg, seen)) {
            case Shared::skip:
                continue;
            case Shared::usage:
                return ArgumentsResult::usage;
            case Shared::help:
                return ArgumentsResult::help;
            case Shared::version:
                return ArgumentsResult::version;
            case Shared::unknownOption:
                options.unknownOption = std::string(arg);
                return ArgumentsResult::unknownOption;
            case Shared::none:
                break;
        }
        // A second dopo=, prima=, formato=, cerca= or versioni= is an ordinary argument.
        std::optional<std::string_view> value;
        // The test for an empty option comes first, so with dopo= already set a second one falls
        // through the chain and can end up as the path.
        if (!options.after && (value = optionValue(arg, "dopo="))) {
            if (!takeDate(*value, options.after)) return ArgumentsResult::badDate;
        } else if (!options.before && (value = optionValue(arg, "prima="))) {
            if (!takeDate(*value, options.before)) return ArgumentsResult::badDate;
        } else if (!options.format && (value = optionValue(arg, "formato="))) {
            options.format = formatNamed(*value);
            if (!options.format) {
                // Only the part after "formato=" is kept, for the message that names it.
                options.unknownOption = std::string(*value);
                return ArgumentsResult::unknownFormat;
            }
        } else if (!options.search && (value = optionValue(arg, "cerca="))) {
            options.search = std::string(*value);
            // True for an empty text as well as for one of spaces only.
            if (options.search->find_first_not_of(' ') == std::string::npos)
                return ArgumentsResult::emptySearch;
        } else if (!options.versions && (value = optionValue(arg, "versioni="))) {
            if (!equalsNoCase(*value, "si") && !equalsNoCase(*value, "no"))
                return ArgumentsResult::badVersions;
            // "no" stores false rather than nothing, so it also counts as given.
            options.versions = equalsNoCase(*value, "si");
        } else if (!options.path) {
            options.path = std::string(arg);
        } else if (!options.destination) {
            options.destination = std::string(arg);
        } else {
            return ArgumentsResult::badCommandLine;
        }
    }
    // A missing path or destination is no error here: the options stay empty and the caller asks
    // for them.
    return ArgumentsResult::run;
}
