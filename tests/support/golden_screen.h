// Whole-screen goldens: every cell's character and attribute (the headless dump, row by
// row) and the cursor, checked byte for byte against a file of tests/golden/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace golden {

// The screen as a golden holds it: the dump, then the cursor's cell and shape.
std::string screenText();

// The folder of the goldens in the source tree.
std::filesystem::path folder();

// Compares the screen with the golden name.screen in dir. A missing golden fails; with
// VELMORA_WRITE_GOLDEN=1 in the environment the missing file is written from the screen
// first, and the check still fails, so a golden is looked at before it guards anything.
// An existing golden is never rewritten: delete it to make it again.
::testing::AssertionResult matchesScreen(const std::string& name,
                                         const std::filesystem::path& dir = folder());

}  // namespace golden
