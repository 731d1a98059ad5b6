/*
 * Gives each test a fresh headless console and a temporary working directory, and turns a break
 * into a BreakTaken exception.
 */
#include "tests/support/screen_test.h"

#include <unistd.h>

#include "platform/console.h"
#include "screen/input.h"

void ScreenTest::SetUp() {
    headless::install();
    mouseActive = false;  // the pointer flag outlives a test otherwise
    setBreakHandler([] { throw BreakTaken{}; });
    previous_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    ASSERT_NE(made, nullptr);
    dir = made;
    std::filesystem::current_path(dir);
}

void ScreenTest::TearDown() {
    // The directory is left before it is removed, so the process never stands in a deleted one.
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    setBreakHandler(nullptr);
}
