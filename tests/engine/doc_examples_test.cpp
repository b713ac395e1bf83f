// The complete examples of docs/template-format.md and docs/data-formats.md
// load as they stand, so the documentation cannot drift from the loaders.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/data_set.h"
#include "engine/report_template.h"
#include "platform/whole_file.h"

namespace repex {
namespace {

// The first fenced block after the line "```<language>" in a document.
std::string FirstBlock(const std::string& doc, const std::string& language) {
    const std::string text = ReadWholeFile(std::string(REPEX_SOURCE_DIR) + "/docs/" + doc);
    size_t start = text.find("```" + language + "\n");
    if (start == std::string::npos) return {};
    start = text.find('\n', start) + 1;
    return text.substr(start, text.find("```", start) - start);
}

TEST(DocExamples, TemplateExampleLoads) {
    std::string xml = FirstBlock("template-format.md", "xml");
    ASSERT_FALSE(xml.empty());
    // Beside the sample, where its logo is.
    ReportTemplate t =
        ParseReportTemplate(xml, std::string(REPEX_SOURCE_DIR) + "/samples/bills/example.xml");
    EXPECT_EQ(t.Main.Groups.size(), 1u);
    EXPECT_TRUE(t.Main.Detail.Present);
}

TEST(DocExamples, DataExamplesLoad) {
    std::string xml = FirstBlock("data-formats.md", "xml");
    ASSERT_FALSE(xml.empty());
    auto packet = ReadClientDataSet(xml, "example.xml");
    EXPECT_EQ(packet->RowCount(), 3);
    EXPECT_EQ(std::get<double>(packet->Value(2, packet->FieldIndex("TOTAL_MONEY"))), 12.0);
    std::string csv = FirstBlock("data-formats.md", "csv");
    ASSERT_FALSE(csv.empty());
    auto table = ReadCsvDataSet(csv, "example.csv");
    EXPECT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->Fields()[2].Type, FieldType::Currency);
}

} // namespace
} // namespace repex
