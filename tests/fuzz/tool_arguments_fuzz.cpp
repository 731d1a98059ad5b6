// The command line of elentex and importex: arguments separated by zero bytes. Whatever
// they are, a run has its names, none empty, none taken for a switch, in their order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tools/common/tool_arguments.h"

namespace {

void check(const std::vector<std::string>& args, const ToolCommandLine& line) {
    std::vector<const char*> argv = {"tool"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ToolArguments out;
    Examined result = examineToolArguments(static_cast<int>(argv.size()), argv.data(), line, out);
    ToolArguments again;
    FUZZ_CHECK(examineToolArguments(static_cast<int>(argv.size()), argv.data(), line, again) ==
               result);
    FUZZ_CHECK(out.names == again.names);
    FUZZ_CHECK(out.names.size() <= static_cast<std::size_t>(line.maxNames));
    if (result != Examined::run) return;
    FUZZ_CHECK(out.names.size() >= static_cast<std::size_t>(line.minNames));
    FUZZ_CHECK(out.format >= 0 &&
               (line.formats.empty() ? out.format == 0
                                     : out.format < static_cast<int>(line.formats.size())));
    // The names are arguments in their order; one that begins with "-" came after "--".
    std::size_t next = 0;
    bool afterDashes = false;
    for (const std::string& name : out.names) {
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(name != "/?" && name != "?");
        while (next < args.size() && args[next] != name) {
            afterDashes = afterDashes || args[next] == "--";
            ++next;
        }
        FUZZ_CHECK(next < args.size());
        if (name.size() > 1 && name[0] == '-') FUZZ_CHECK(afterDashes || name == "--");
        ++next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    while (!input.empty() && args.size() < 64) {
        std::size_t end = input.find('\0');
        args.emplace_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    check(args, ToolCommandLine{2, 2, {"testo", "vcf", "csv"}, "cancellati="});  // elentex
    check(args, ToolCommandLine{1, 2, {}, {}});                                  // importex
    return 0;
}
