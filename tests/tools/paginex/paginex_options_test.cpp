#include "tools/paginex/paginex_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ArgumentsResult examine(std::vector<const char*> args, PaginexOptions& options) {
    args.insert(args.begin(), "paginex");
    return examineArguments(static_cast<int>(args.size()), args.data(), options);
}

// The date is only compared: characters that are not digits still make a date, even one
// whose value comes out below zero.
TEST(PaginexOptions, AnyCharactersInTheRightShapeAreADate) {
    PaginexOptions options;
    ASSERT_EQ(examine({"ARKIV", "out.txt", "dopo=10/03/ 997", "PRIMA=ab/cd/efgh"}, options),
              ArgumentsResult::run);
    EXPECT_EQ(options.after, -15003 * 10000 + 310);
    EXPECT_EQ(options.before, ('e' - '0') * 10000000 + ('f' - '0') * 1000000 +
                                  ('g' - '0') * 100000 + ('h' - '0') * 10000 + ('c' - '0') * 1000 +
                                  ('d' - '0') * 100 + ('a' - '0') * 10 + ('b' - '0'));
}

}  // namespace
