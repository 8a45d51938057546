// Number and class-name formatting of traces and dumps.
#include "host/runner/dump.h"

#include <gtest/gtest.h>

namespace outer::inner {
struct Plain {};
template <class T> struct Box {};
} // namespace outer::inner
struct Global {};

// 1.375 is exact in binary, a true tie, and must become 1.38. A value that rounds to zero loses
// its sign: -0.001 gives "0", not "-0".
TEST(Format, NumbersHaveAtMostTwoDecimals) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},          {-0.0, "0"},        {-0.001, "0"},   {384, "384"},
        {0.8, "0.8"},      {1.37, "1.37"},     {1.375, "1.38"}, {-12.25, "-12.25"},
        {81.694, "81.69"}, {100000, "100000"}, {2.999, "3"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(runner::formatNumber(v), text) << v;
}

TEST(Format, ClassNamesDropTheNamespace) {
    EXPECT_EQ(runner::className(typeid(outer::inner::Plain)), "Plain");
    EXPECT_EQ(runner::className(typeid(Global)), "Global");
    // Only the outer qualifier goes. Cutting at the last "::" would leave "Plain>".
    EXPECT_EQ(runner::className(typeid(outer::inner::Box<outer::inner::Plain>)),
              "Box<outer::inner::Plain>");
}
