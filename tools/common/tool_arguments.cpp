/*
 * Goes once through argv and fills names, format and the si-or-no flag, returning at the first
 * argument that settles the outcome, so nothing after it is examined. sharedSwitch sees each
 * argument first; what it leaves is tried as the si-or-no option, then as formato=, and last as a
 * name. When one argument is to blame for a failure, out.offending carries its text to the caller.
 */
#include "tools/common/tool_arguments.h"

#include "tools/common/tool_options.h"

Examined examineToolArguments(int argc, const char* const* argv, const ToolCommandLine& line,
                              ToolArguments& out) {
    out = ToolArguments{};
    SharedSwitches seen{.questionMark = true};
    bool haveFormat = false, haveYesNo = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        switch (sharedSwitch(arg, seen)) {
            case Shared::skip:
                continue;
            case Shared::usage:
                return Examined::usage;
            case Shared::help:
                return Examined::help;
            case Shared::version:
                return Examined::version;
            case Shared::unknownOption:
                out.offending = arg;
                return Examined::unknownOption;
            case Shared::none:
                break;
        }
        // A second formato= is a name, like a second date option of paginex.
        auto value = line.formats.empty() ? std::nullopt : optionValue(arg, "formato=");
        // Once given, the option is no longer looked for, so a repeat of it is counted as a name.
        auto yesNo = line.yesNo.empty() || haveYesNo ? std::nullopt : optionValue(arg, line.yesNo);
        if (yesNo) {
            haveYesNo = true;
            if (!equalsNoCase(*yesNo, "si") && !equalsNoCase(*yesNo, "no")) {
                out.offending = *yesNo;
                return Examined::badYesNo;
            }
            out.yes = equalsNoCase(*yesNo, "si");
        } else if (value && !haveFormat) {
            haveFormat = true;
            // -1 stands for no match while the list is searched: formato=CSV against testo, vcf,
            // csv gives 2.
            out.format = -1;
            for (std::size_t f = 0; f < line.formats.size(); ++f)
                if (equalsNoCase(*value, line.formats[f])) out.format = static_cast<int>(f);
            if (out.format < 0) {
                out.offending = *value;
                return Examined::badFormat;
            }
        } else if (arg.empty()) {
            return Examined::missingName;
        } else if (static_cast<int>(out.names.size()) < line.maxNames) {
            out.names.emplace_back(arg);
        } else {
            out.offending = arg;
            return Examined::tooManyNames;
        }
    }
    // Too few names can only be known once the whole line has been read.
    return static_cast<int>(out.names.size()) < line.minNames ? Examined::missingName
                                                              : Examined::run;
}
