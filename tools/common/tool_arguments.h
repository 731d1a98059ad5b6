// The command line of elentex and importex, examined from the first argument to the last:
// "/?" and "?" (the tools' own help), -h, --help, --version, "--" (after it a name may
// begin with "-"), formato=X and a si-or-no option (first one only, name and value in any
// case) and names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ToolCommandLine {
    int minNames = 1;                       // fewer is a missing argument
    int maxNames = 2;                       // more is a wrong command line
    std::vector<std::string_view> formats;  // values formato= takes; none: no such option
    std::string_view yesNo;                 // an option ("cancellati=") of si or no; "": none
};

enum class Examined {
    run,
    usage,          // "/?" or "?"
    help,           // -h, --help
    version,        // --version
    unknownOption,  // an argument beginning with "-" (offending holds it)
    badFormat,      // formato= with a value not in the list (offending holds the value)
    badYesNo,       // the si-or-no option with another value (offending holds the value)
    missingName,    // too few names, or an empty one (an empty name names nothing)
    tooManyNames    // a name past maxNames
};

struct ToolArguments {
    std::vector<std::string> names;
    int format = 0;         // index in formats; 0 when formato= was not given
    bool yes = false;       // the si-or-no option said si
    std::string offending;  // what ended the examination
};

// Stops at the first argument that ends the run.
Examined examineToolArguments(int argc, const char* const* argv, const ToolCommandLine& line,
                              ToolArguments& out);
