// The sample exported from its data in other forms gives the same report:
// the bills and invoices as JSON data files print the PDF the packets print,
// byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/data/data_set.h"
#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/json_data_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

test::ToolResult ExportPdf(const std::string& data, const std::string& aux,
                           const std::string& detail, const fs::path& out) {
    return test::RunTool("SOURCE_DATE_EPOCH=1767225600 " + test::RepexProgram().string() +
                         " export -q --jobs 1 --codepage 950 --template " +
                         (kSample / "bills.xml").string() + " --data " + data + " --aux " + aux +
                         " --detail " + detail + " --format pdf -o " + out.string());
}

TEST(DataSources, JsonDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    std::vector<std::string> json;
    for (const char* name : {"bills.xml", "company.csv", "invoices.xml"}) {
        auto set = repex::LoadDataSet((kSample / "data" / name).string());
        json.push_back((dir / (std::string(name) + ".json")).string());
        std::ofstream(json.back()) << test::DataSetAsJson(*set);
    }
    const fs::path fromPackets = dir / "packets.pdf", fromJson = dir / "json.pdf";
    test::ToolResult a =
        ExportPdf((kSample / "data/bills.xml").string(), (kSample / "data/company.csv").string(),
                  (kSample / "data/invoices.xml").string(), fromPackets);
    ASSERT_EQ(a.Status, 0) << a.Output;
    test::ToolResult b = ExportPdf(json[0], json[1], json[2], fromJson);
    ASSERT_EQ(b.Status, 0) << b.Output;
    const std::string pdf = repex::ReadWholeFile(fromPackets.string(), "the PDF");
    EXPECT_GT(pdf.size(), 10000u);
    EXPECT_TRUE(pdf == repex::ReadWholeFile(fromJson.string(), "the PDF"))
        << "the PDF from the JSON data differs from the PDF from the packets";
}

} // namespace
