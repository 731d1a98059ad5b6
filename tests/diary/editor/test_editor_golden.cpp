// The editor's screens whole, cell for cell: the page, each menu and the help pages.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_editor_fixture.h"
#include "tests/support/golden_screen.h"

namespace {

// The golden's name also becomes the test's name suffix, so each must be unique and hold only
// letters, digits and underscores.
struct GoldenCase {
    const char* golden;
    std::vector<KeyCode> keys;   // after the page is typed
    std::vector<KeyCode> close;  // back to the page
};

// GoogleTest finds this by argument-dependent lookup and prints the golden's name for a parameter
// instead of its raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.golden;
}

class EditorGolden : public EditorTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(EditorGolden, ScreenAsTheGoldenHoldsIt) {
    const GoldenCase& c = GetParam();
    // The comparison covers the whole screen, so date and time are fixed before the editor opens.
    headless::setDate(1997, 9, 5);
    headless::setTime(9, 30, 15);
    headless::text("Riunione alle 9, ");
    headless::key(key::alt2);  // red text
    headless::text("portare il contratto");
    headless::keys({key::enter, key::tab});
    headless::key(key::alt8);  // on blue
    headless::text("e le chiavi");
    for (KeyCode k : c.keys) headless::key(k);
    // This only queues the check; it runs inside open(), after the case's keys have been handled.
    look([&] { EXPECT_TRUE(golden::matchesScreen(c.golden)); });
    for (KeyCode k : c.close) headless::key(k);
    // The page is modified, so Esc asks; Right moves from SI to NO. An open menu or help page
    // would take this Esc itself, hence c.close first.
    headless::keys({key::esc, key::right, key::enter});  // leave without saving
    EXPECT_EQ(open(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, EditorGolden,
    ::testing::Values(GoldenCase{"editor_page", {}, {}},
                      GoldenCase{"editor_menu_file", {key::altF}, {key::esc}},
                      GoldenCase{"editor_menu_editore", {key::altE}, {key::esc}},
                      GoldenCase{"editor_menu_varie", {key::altV}, {key::esc}},
                      GoldenCase{"editor_help_keys", {key::f1}, {key::esc}},
                      GoldenCase{"editor_help_commands", {key::f1, key::pgDn}, {key::esc}}),
    [](const auto& info) { return std::string(info.param.golden); });

}  // namespace
