// The job loader's request over the window library's C entry points: every
// input goes over and comes back, and what is no input is refused by name.
#include "engine/job/job_loader.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

// Turns a filled request into name and value fields, rebuilds a request from them and compares
// both ends, then feeds the same parser single bad fields and compares its whole error text.
TEST(JobLoader, RequestGoesOverAsFieldsAndComesBackWhole) {
    JobRequest r;
    r.Ini = "";
    r.Template = "t.xml";
    r.Data = "m.csv";
    r.Detail = "d.csv";
    r.Aux = "a.csv";
    r.Key = "SUPPLIER";
    r.CodePage = 950;
    r.OemCodePage = 866;
    // Above 4,294,967,295, so a size squeezed through 32 bits on the way would come back changed.
    r.MaxInputSize = 5000000000ull;
    r.Csv.Delimiter = '\t';
    r.Csv.Quote = 0;
    r.Csv.DecimalComma = true;
    r.Csv.Dates = DateOrder::MDY;
    r.Locale = "de_DE";
    r.InputRoot = "/srv/reports";
    const std::vector<JobRequestField> fields = JobRequestFields(r);
    const JobRequest back = JobRequestFromFields(fields);
    // Equal lists alone would not show a member that is never sent, so the checks below read three
    // members directly.
    EXPECT_EQ(JobRequestFields(back), fields);
    EXPECT_EQ(back.InputRoot, "/srv/reports");
    EXPECT_EQ(back.Csv.Delimiter, '\t');
    EXPECT_EQ(back.MaxInputSize, 5000000000ull);
    EXPECT_EQ(JobRequestFields(JobRequest{}), JobRequestFields(JobRequestFromFields({})));

    struct Bad {
        JobRequestField Field;
        const char* Message;
    } bad[] = {
        {{"colour", "red"}, "the job has no input \"colour\""},
        {{"codepage", "70000"}, "the job's codepage \"70000\" is not a number from 0 to 65535"},
        {{"decimal-comma", "yes"}, "the job's decimal-comma \"yes\" is not a number from 0 to 1"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Field.first);
        try {
            JobRequestFromFields({b.Field});
            // FAIL returns from the test, so later rows do not run once one is accepted.
            FAIL() << "accepted";
        } catch (const JobRequestError& e) {
            EXPECT_STREQ(e.what(), b.Message);
        }
    }
}

} // namespace
} // namespace repex
