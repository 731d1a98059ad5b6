// The whole-screen golden check itself, and the goldens of the dialogs every screen uses.
#include "tests/support/golden_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "errors/error_state.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "screen/ask_retry.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/screen/screen_fixture.h"

namespace {

// The write switch as a test sets it, and as the run had it afterwards.
class GoldenTest : public PatternScreenTest {
  protected:
    // The value is copied into a string because a later setenv or unsetenv may invalidate the
    // pointer getenv returned. kept_ stays empty when the variable was unset, which is distinct
    // from set to empty text.
    void SetUp() override {
        PatternScreenTest::SetUp();
        if (const char* w = std::getenv(kWrite)) kept_ = w;
    }
    // A variable that was unset is removed again, not set to empty text, so the tests that follow
    // in this process meet the environment the run began with.
    void TearDown() override {
        if (kept_)
            setenv(kWrite, kept_->c_str(), 1);
        else
            unsetenv(kWrite);
        PatternScreenTest::TearDown();
    }
    // This changes the environment of the whole process, so a test may leave either state behind
    // and rely on TearDown.
    static void writeMissing(bool on) {
        if (on)
            setenv(kWrite, "1", 1);
        else
            unsetenv(kWrite);
    }
    static constexpr const char* kWrite = "VELMORA_WRITE_GOLDEN";

  private:
    std::optional<std::string> kept_;
};

std::string fileText(const std::filesystem::path& path) {
    // Binary mode keeps the line ends as stored. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(GoldenTest, AGoldenPassesOnlyWhenItHoldsTheScreenByteForByte) {
    writeMissing(false);
    EXPECT_FALSE(golden::matchesScreen("none", dir)) << "a missing golden";
    EXPECT_FALSE(std::filesystem::exists(dir / "none.screen"));

    const std::string now = golden::screenText();
    ASSERT_EQ(std::count(now.begin(), now.end(), '\n'), 51);  // 25 rows of two lines, cursor
    EXPECT_NE(now.find("cursor 5,3 normal\n"), std::string::npos);
    // Each wrong text differs from the current screen in one place. The cursor case uses rfind so
    // that it alters the closing cursor line even if a row happened to hold the same characters.
    struct Case {
        const char* what;
        std::string text;
        bool passes;
    } cases[] = {
        {"the same bytes", now, true},
        {"an empty file", "", false},
        {"one attribute off", std::string(now).replace(now.find('\n') + 4, 1, "f"), false},
        {"another cursor", std::string(now).replace(now.rfind("5,3"), 3, "5,4"), false},
        {"a line more", now + "\n", false},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the comparison reads them. Opening it also truncates the text of the previous case.
        std::ofstream(dir / "case.screen", std::ios::binary) << c.text;
        EXPECT_EQ(static_cast<bool>(golden::matchesScreen("case", dir)), c.passes) << c.what;
    }
}

TEST_F(GoldenTest, AMissingGoldenIsWrittenOnAskingButStillFails) {
    writeMissing(true);
    EXPECT_FALSE(golden::matchesScreen("new", dir));
    // The switch goes off before the comparison, so the pass below comes from the file and not
    // from another write.
    writeMissing(false);
    EXPECT_EQ(fileText(dir / "new.screen"), golden::screenText());
    EXPECT_TRUE(golden::matchesScreen("new", dir));
    // One changed cell makes the stored golden differ from the screen.
    putStringAt(1, 1, "x", 7, 0);
    writeMissing(true);
    EXPECT_FALSE(golden::matchesScreen("new", dir)) << "an existing golden is never rewritten";
}

// Each dialog as it stands open over a screen.
TEST_F(GoldenTest, Dialogs) {
    struct Case {
        const char* golden;
        std::function<void()> open;
    } cases[] = {
        {"dialog_message",
         [] {
             showMessage("Attenzione!", "rubrica letta solo in parte:", "modifiche non salvate.");
         }},
        {"dialog_confirm",
         [] { askConfirm("Conferma", "File già esistente."_cp, "Vuoi sovrascriverlo?"); }},
        {"dialog_retry",
         [] {
             errorState.hardError = 1;
             errorState.hardErrorDrive = 2;
             errorState.hardErrorCode = 2;
             askRetry();
         }},
        {"dialog_retry_software",
         [] {
             errorState.errorNumber = 5;
             errorState.failedFile = "ARKIV\\120ASD12.DAT";
             askRetry();
         }},
    };
    for (const Case& c : cases) {
        // The comparison and the Enter key are queued before the dialog opens, because open
        // returns only once the dialog has ended. The action compares the screen while the dialog
        // stands, then Enter closes it.
        headless::action([&] { EXPECT_TRUE(golden::matchesScreen(c.golden)); });
        headless::key(key::enter);
        c.open();
        // An emptied script shows that the comparison really ran; a dialog that returned early
        // would leave it queued.
        expectScriptDone();
        expectUntouched();
    }
}

}  // namespace
