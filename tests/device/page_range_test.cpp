// Page ranges as a user writes them ("1-3,7,10-"), and the ones refused.
#include "device/page_range.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace repex {
namespace {

TEST(PageRange, ParsesListsAndRejectsNonsense) {
    PageRange r = PageRange::Parse("1-3,7,10-");
    for (int p : {1, 2, 3, 7, 10, 99})
        EXPECT_TRUE(r.Contains(p)) << p;
    for (int p : {4, 6, 8, 9})
        EXPECT_FALSE(r.Contains(p)) << p;
    EXPECT_TRUE(PageRange::Parse("").All());
    EXPECT_TRUE(PageRange::Parse("all").Contains(12345));
    for (const char* bad : {"0", "3-1", "a", "1,,2", "-4", "1-2-3"})
        EXPECT_THROW(PageRange::Parse(bad), Error) << bad;
}

} // namespace
} // namespace repex
