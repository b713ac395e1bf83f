// The job clock: SOURCE_DATE_EPOCH, read one way for every stamp a job
// writes, and the local time when it holds no value.
#include "platform/job_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace repex {
namespace {

TEST(JobClock, SourceDateEpochIsDigitsOnly) {
    struct Case {
        const char* Text;
        std::optional<std::time_t> Seconds;
    } cases[] = {
        {"1700000000", 1700000000},
        {"0", 0},
        {"", std::nullopt},
        {"-1", std::nullopt}, // before 1970: not a value the variable can hold
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseSourceDateEpoch(c.Text), c.Seconds);
    }
}

TEST(JobClock, FixedByTheVariableElseNow) {
    const char* saved = std::getenv("SOURCE_DATE_EPOCH");
    std::string previous = saved ? saved : "";
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    std::tm fixed = JobClock(); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(fixed.tm_year + 1900, 2023);
    EXPECT_EQ(fixed.tm_mon + 1, 11);
    EXPECT_EQ(fixed.tm_mday, 14);
    EXPECT_EQ(fixed.tm_hour, 22);
    EXPECT_EQ(fixed.tm_min, 13);
    ::setenv("SOURCE_DATE_EPOCH", "-86400", 1);
    std::time_t now = std::time(nullptr);
    std::tm running = JobClock();
    EXPECT_LE(std::abs(std::difftime(std::mktime(&running), now)), 5.0);
    if (saved)
        ::setenv("SOURCE_DATE_EPOCH", previous.c_str(), 1);
    else
        ::unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
} // namespace repex
