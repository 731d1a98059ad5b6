// Fixture for tests on the headless console: a fresh screen, script and fake world for
// each test, and a working directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/headless/headless.h"

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the script to its end: the remaining events must all have been consumed.
    void expectScriptDone() { EXPECT_TRUE(headless::backend().script.empty()); }
    std::filesystem::path dir;  // the current directory during the test

  private:
    std::filesystem::path previous_;
};

// Raised by the test break handler instead of ending the process.
struct BreakTaken {};
