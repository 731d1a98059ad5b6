/*
 * Turns the headless screen and its cursor into one text and compares that with a stored file. The
 * file is read whole and checked for byte equality; the split into lines happens after a mismatch,
 * to build the message. A name without a file ends in failure on both of its paths.
 */
#include "tests/support/golden_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/headless/headless.h"

namespace golden {

namespace {

// found tells whether the file opened, so an empty golden stays distinct from a missing one; both
// give empty text.
std::string readFile(const std::filesystem::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The views point into text, which must outlive them. A last newline opens no further line: "a\n"
// gives one line, "a\n\nb" gives three.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

// The lines that differ (the first dozen), the golden's first, so a failure reads as a diff.
std::string differences(std::string_view want, std::string_view got) {
    const auto w = linesOf(want), g = linesOf(got);
    std::string out;
    int shown = 0;
    // Runs to the longer side, so lines added or lost at the end show against "(none)".
    for (std::size_t n = 0; n < std::max(w.size(), g.size()) && shown < 12; ++n) {
        std::string_view a = n < w.size() ? w[n] : "(none)", b = n < g.size() ? g[n] : "(none)";
        if (a == b) continue;
        out += "line " + std::to_string(n + 1) + "\n- " + std::string(a) + "\n+ " + std::string(b) +
               "\n";
        ++shown;
    }
    return out;
}

}  // namespace

std::string screenText() {
    // Two numbers of up to 11 characters make at most 38 characters and the zero byte, so 48 is
    // enough.
    char cursor[48];
    std::snprintf(cursor, sizeof cursor, "cursor %d,%d %s\n", cursorColumn(), cursorRow(),
                  videoMemory().cursorShape == CursorShape::hidden ? "hidden" : "normal");
    return headless::screenDump() + cursor;
}

std::filesystem::path folder() {
    return VELMORA_GOLDEN_DIR;
}

::testing::AssertionResult matchesScreen(const std::string& name,
                                         const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / (name + ".screen");
    const std::string got = screenText();
    bool found = false;
    const std::string want = readFile(path, found);
    if (!found) {
        const char* write = std::getenv("VELMORA_WRITE_GOLDEN");
        if (write && std::string_view(write) == "1") {
            std::ofstream(path, std::ios::binary) << got;
            return ::testing::AssertionFailure()
                   << "golden " << path << " written from this screen: look at it, then run again";
        }
        return ::testing::AssertionFailure() << "no golden " << path;
    }
    if (want == got) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen differs from " << path << ":\n"
                                         << differences(want, got);
}

}  // namespace golden
