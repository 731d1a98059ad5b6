// The address book's screens whole, cell for cell: the browse form, the entry form of an
// entry and the search mode.
#include <gtest/gtest.h>

#include "addressbook/address_book.h"
#include "addressbook/browse_screen.h"
#include "screen/input.h"
#include "tests/addressbook/book_fixture.h"
#include "tests/addressbook/screen_helpers.h"
#include "tests/support/golden_screen.h"

namespace {

class BookGolden : public BookTest {
  protected:
    void SetUp() override {
        BookTest::SetUp();
        addressBookState.focus = 0;
    }
};

void expectGolden(const char* name) {
    headless::action([name] { EXPECT_TRUE(golden::matchesScreen(name)); });
}

TEST_F(BookGolden, ScreensAsTheGoldensHoldThem) {
    writeBookFile({entry({{company, "Studio Bianchi"},
                          {surname, "Rossi"},
                          {firstName, "Mario"},
                          {street, "Via Roma"},
                          {streetNumber, "12"},
                          {postCode, "40125"},
                          {town, "Bologna"},
                          {province, "BO"},
                          {phoneHome, "051 1234"},
                          {mobile, "333 1"},
                          {website, "www.bianchi.it"}}),
                   named("Amati")});
    settle();
    press(key::right);  // the second entry, and the focus ring as it stands
    expectGolden("book_browse");
    press(key::f4);
    expectGolden("book_entry_form");
    press(key::esc);
    settle();
    press(key::f3);
    press(key::tab);  // to the surname; the box drops what was typed ahead
    settle();
    type("rossi");
    press(key::f1);
    expectGolden("book_search_mode");
    press(key::esc);
    settle();
    press(key::esc);
    EXPECT_EQ(runBrowseScreen(), 0);
    expectScriptDone();
}

}  // namespace
