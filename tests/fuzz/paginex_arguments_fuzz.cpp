// paginex's command line and answers. Input: arguments, one per line, examined as paginex
// examines its command line; the same bytes are also read as typed answers, as a search
// text and as page keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tools/common/tool_options.h"
#include "tools/paginex/ask_overwrite.h"
#include "tools/paginex/page_format.h"
#include "tools/paginex/page_order.h"
#include "tools/paginex/page_render.h"
#include "tools/paginex/paginex_options.h"
#include "tools/paginex/typed_text.h"

namespace {

bool startsNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i]) return false;
    return true;
}

ArgumentsResult examine(const std::vector<std::string>& args, PaginexOptions& options) {
    std::vector<const char*> argv{"paginex"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return examineArguments(static_cast<int>(argv.size()), argv.data(), options);
}

bool isArgument(const std::vector<std::string>& args, const std::string& text) {
    for (const std::string& arg : args)
        if (arg == text) return true;
    return false;
}

// The option text of the first argument with this prefix, after it.
bool someOption(const std::vector<std::string>& args, std::string_view prefix, const auto& holds) {
    for (const std::string& arg : args)
        if (startsNoCase(arg, prefix) && holds(std::string_view(arg).substr(prefix.size())))
            return true;
    return false;
}

void checkArguments(const std::vector<std::string>& args) {
    PaginexOptions options, again;
    ArgumentsResult result = examine(args, options);
    FUZZ_CHECK(examine(args, again) == result);  // nothing depends on earlier calls
    switch (result) {
        case ArgumentsResult::usage:
            FUZZ_CHECK(isArgument(args, "/?"));
            break;
        case ArgumentsResult::help:
            FUZZ_CHECK(isArgument(args, "-h") || isArgument(args, "--help"));
            break;
        case ArgumentsResult::version:
            FUZZ_CHECK(isArgument(args, "--version"));
            break;
        case ArgumentsResult::unknownOption:
            FUZZ_CHECK(isArgument(args, options.unknownOption));
            FUZZ_CHECK(options.unknownOption.size() > 1 && options.unknownOption[0] == '-');
            FUZZ_CHECK(options.unknownOption != "--" && options.unknownOption != "-h" &&
                       options.unknownOption != "--help" && options.unknownOption != "--version");
            break;
        case ArgumentsResult::unknownFormat:
            FUZZ_CHECK(!formatNamed(options.unknownOption));
            break;
        case ArgumentsResult::badVersions:
            FUZZ_CHECK(someOption(args, "versioni=", [](std::string_view v) {
                return !equalsNoCase(v, "si") && !equalsNoCase(v, "no");
            }));
            break;
        case ArgumentsResult::run: {
            // Names come from the arguments, the destination only after the path.
            if (options.path) FUZZ_CHECK(isArgument(args, *options.path));
            if (options.destination)
                FUZZ_CHECK(options.path && isArgument(args, *options.destination));
            // Every option taken was written so, and means what its text says.
            if (options.after)
                FUZZ_CHECK(someOption(args, "dopo=", [&](std::string_view date) {
                    return optionDateValue(date) == options.after;
                }));
            if (options.before)
                FUZZ_CHECK(someOption(args, "prima=", [&](std::string_view date) {
                    return optionDateValue(date) == options.before;
                }));
            if (options.format)
                FUZZ_CHECK(someOption(args, "formato=", [&](std::string_view name) {
                    return formatNamed(name) == options.format;
                }));
            if (options.search)
                FUZZ_CHECK(options.search->find_first_not_of(' ') != std::string::npos);
            // "/?" anywhere after a command line that runs asks for the usage text.
            std::vector<std::string> asking = args;
            asking.push_back("/?");
            PaginexOptions more;
            FUZZ_CHECK(examine(asking, more) == ArgumentsResult::usage);
            break;
        }
        case ArgumentsResult::badDate:
        case ArgumentsResult::badCommandLine:
        case ArgumentsResult::emptySearch:
            break;
    }
}

// The bytes as answers typed at a prompt: never more than kept, never a line end or a NUL,
// always the beginning of the line they came from.
void checkAnswers(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const size_t keep = data[0] % 40;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::FILE* input = fmemopen(bytes.data(), bytes.size(), "r");
    if (!input) return;
    size_t lineStart = 0;
    std::string line;
    for (int answers = 0; answers < 64; ++answers) {
        int result = readAnswerLine(input, keep, line);
        FUZZ_CHECK(result == 0 || result == 1);  // a memory stream does not fail
        if (result == 0) break;
        FUZZ_CHECK(line.size() <= keep);
        FUZZ_CHECK(line.find('\n') == std::string::npos && line.find('\0') == std::string::npos);
        FUZZ_CHECK(bytes.compare(lineStart, line.size(), line) == 0);
        size_t end = bytes.find('\n', lineStart);
        if (end == std::string::npos) break;
        lineStart = end + 1;
    }
    std::fclose(input);
}

void checkTexts(const std::string& text) {
    // A typed search text: plain ASCII stays as it is.
    std::string cp437 = typedToCp437(text);
    bool ascii = true;
    for (char c : text) ascii = ascii && c > 0 && c < 0x7F;
    if (ascii) FUZZ_CHECK(cp437 == text);
    // A page key: a real day is also all digits, in range.
    std::optional<PageDate> date = keyDate(text), digits = keyDigits(text);
    if (date) {
        FUZZ_CHECK(digits && digits->year == date->year && digits->month == date->month &&
                   digits->day == date->day);
        FUZZ_CHECK(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
        FUZZ_CHECK(keyDateValue(text) == date->year * 10000 + date->month * 100 + date->day);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size && args.size() < 16; ++i) {
        if (data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else if (data[i] != '\0') {  // a command-line argument holds no NUL
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    checkArguments(args);
    for (const std::string& arg : args) checkTexts(arg);
    checkAnswers(data, size);
    return 0;
}
