// The examples of docs/template-format.md, docs/data-formats.md and
// docs/data-sources.md load as they stand, and the feature examples
// generate over the documented data, so the documentation cannot drift
// from the loaders and the engine.
#include <gtest/gtest.h>

#include <fstream>

#include <sqlite3.h>
#include <sstream>

#include "device/print_job.h"
#include "engine/data/data_set.h"
#include "engine/data/display_format.h"
#include "engine/data/pipeline.h"
#include "engine/engine_test_support.h"
#include "engine/generation/report_generator.h"
#include "engine/job/job_loader.h"
#include "engine/template/report_template.h"
#include "platform/whole_file.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// The fenced blocks after the lines "```<language>" of a document, in order.
std::vector<std::string> Blocks(const std::string& doc, const std::string& language) {
    // The search text ends in the line break, so a fence matches only if the language is all that
    // follows the backticks. Each block starts on the line after its fence and keeps the line
    // break before the closing one.
    const std::string text = ReadWholeFile(std::string(REPEX_SOURCE_DIR) + "/docs/" + doc);
    std::vector<std::string> blocks;
    for (size_t at = text.find("```" + language + "\n"); at != std::string::npos;
         at = text.find("```" + language + "\n", at)) {
        size_t start = text.find('\n', at) + 1;
        size_t end = text.find("```", start);
        blocks.push_back(text.substr(start, end - start));
        at = end + 3;
    }
    return blocks;
}

// The data of the feature examples: the CSV dialect example as the docs
// read it, and the data packet example.
const CsvDialect kStatementDialect{/*Delimiter=*/0, '"', /*DecimalComma=*/true, DateOrder::DMY};

// Group paging: every page shows its region's header ("Region North") and a
// footer that names the same region ("North, page 2 of 2"), never the
// region that starts on the next page.
void ExpectFootersNameTheirGroup(const test::ProbeDevice& device) {
    // For each page it takes the text that starts with "Region " and the text in the footer band,
    // then compares the names. "Region North" without its first seven characters and "North, page
    // 2 of 2" cut at the comma both give "North". If a page has several such texts, the last one
    // counts.
    int regionPages = 0;
    for (const auto& page : device.FinalPages()) {
        SCOPED_TRACE("page " + std::to_string(page.PageNo) + ": " + page.AllText());
        std::string region, footer;
        for (const auto& t : page.Texts) {
            if (t.Text.rfind("Region ", 0) == 0) region = t.Text.substr(7);
            if (t.PageBand == TppPageBand::Footer) footer = t.Text;
        }
        // A failed assertion returns from this helper only; the calling test goes on with its next
        // example.
        ASSERT_FALSE(region.empty());
        EXPECT_EQ(footer.substr(0, footer.find(',')), region);
        ++regionPages;
    }
    // Without this count, a report with no pages would pass, since the loop would then check
    // nothing.
    EXPECT_GE(regionPages, 2); // North and South
}

TEST(DocExamples, TemplateExampleLoads) {
    std::vector<std::string> xml = Blocks("template-format.md", "xml");
    ASSERT_FALSE(xml.empty());
    // Beside the sample, where its logo is.
    ReportTemplate t =
        ParseReportTemplate(xml[0], std::string(REPEX_SOURCE_DIR) + "/samples/bills/example.xml");
    EXPECT_EQ(t.Main.Groups.size(), 1u);
    EXPECT_TRUE(t.Main.Detail.Present);
}

TEST(DocExamples, FeatureExamplesGenerateOverTheDocumentedData) {
    std::vector<std::string> xml = Blocks("template-format.md", "xml");
    ASSERT_GE(xml.size(), 6u); // the complete example, then one per feature
    std::vector<std::string> csv = Blocks("data-formats.md", "csv");
    ASSERT_EQ(csv.size(), 2u);
    auto statement = ReadCsvDataSet(csv[1], "open-items.csv", kStatementDialect);
    auto packet = ReadClientDataSet(Blocks("data-formats.md", "xml").at(0), "example.xml");
    // The options hold a pointer to the measurer, so it is declared outside the loop and outlives
    // every generator that uses it.
    test::FixedMeasurer measurer;
    for (size_t i = 1; i < xml.size(); ++i) {
        SCOPED_TRACE("example " + std::to_string(i) + ":\n" + xml[i]);
        ReportTemplate t = ParseReportTemplate(xml[i], "example.xml");
        // The example that prints payments needs the data packet with its nested records; the
        // others read the CSV statement. Both are offered under the same pipeline name, as the
        // templates expect.
        const bool nested = xml[i].find("DBPipeline1.PAYMENTS") != std::string::npos;
        PipelineSet pipelines;
        pipelines.Add(std::make_unique<DataPipeline>("DBPipeline1", nested ? packet : statement));
        std::vector<std::string> warnings;
        GeneratorOptions options;
        options.Measurer = &measurer;
        // 46112 days of 86400000 ms each, counted from 1899-12-30. A fixed print time keeps the
        // output the same on whatever day the test runs.
        options.PrintTime = DateTimeValue{46112LL * 86400000}; // 2026-03-31
        options.Warn = [&](const std::string& w) { warnings.push_back(w); };
        test::ProbeDevice device;
        ReportGenerator generator(t, pipelines, options);
        RunJob(device, [&](const auto& accept) { generator.Generate(accept); });
        std::string all;
        for (const auto& p : device.FinalPages())
            all += p.AllText();
        EXPECT_FALSE(device.FinalPages().empty());
        // The message is built only when the check fails, that is, when there is a warning, so
        // front() is not reached on an empty list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        // What each feature shows for the documented data.
        const char* expected = nested ? "paid 750.50"
                               : xml[i].find("resetPageNo") != std::string::npos
                                   ? "South, page 1 of 1 (2 of 2)"
                               : xml[i].find("locale") != std::string::npos ? "-436,40"
                               : xml[i].find("sort=") != std::string::npos
                                   ? "North|Nordlicht GmbH|1,900.02|Kälte Technik KG|0.00"
                                   : "KÄLTE TECHNIK KG (R0004)";
        EXPECT_NE(all.find(expected), std::string::npos) << all;
        if (xml[i].find("resetPageNo") != std::string::npos) ExpectFootersNameTheirGroup(device);
    }
}

// docs/charts.md: one example of each kind over the page's sales data,
// each generating the chart it describes.
TEST(DocExamples, ChartExamplesGenerateTheirCharts) {
    std::vector<std::string> xml = Blocks("charts.md", "xml");
    std::vector<std::string> csv = Blocks("charts.md", "csv");
    ASSERT_EQ(csv.size(), 1u);
    auto sales = ReadCsvDataSet(csv[0], "sales.csv");
    // Rows pair with the document's examples by position, so adding or moving an example there
    // means doing the same here. Charts counts the drawings on all pages together, while the first
    // category and value are those of the first drawing.
    struct Expected {
        ChartKind Kind;
        size_t Charts;
        const char* FirstCategory;
        double FirstValue;
    } expected[] = {
        {ChartKind::Bar, 2, "Jan", 1200},       {ChartKind::Bar, 1, "North", 3350},
        {ChartKind::Line, 1, "Jan 2026", 2100}, {ChartKind::Area, 1, "Jan", 1450},
        {ChartKind::Pie, 1, "North", 5150},     {ChartKind::Doughnut, 1, "January", 1450},
        {ChartKind::Scatter, 1, "1200", 800},
    };
    // Asserted before the loop, as each example's number is used as an index into the expected
    // rows.
    ASSERT_EQ(xml.size(), std::size(expected));
    test::FixedMeasurer measurer;
    for (size_t i = 0; i < xml.size(); ++i) {
        SCOPED_TRACE("example " + std::to_string(i + 1) + ":\n" + xml[i]);
        ReportTemplate t = ParseReportTemplate(xml[i], "example.xml");
        PipelineSet pipelines;
        pipelines.Add(std::make_unique<DataPipeline>("DBPipeline1", sales));
        GeneratorOptions options;
        options.Measurer = &measurer;
        test::ProbeDevice device;
        ReportGenerator generator(t, pipelines, options);
        RunJob(device, [&](const auto& accept) { generator.Generate(accept); });
        std::vector<std::shared_ptr<const ChartDrawing>> charts;
        // Copying the shared pointers keeps the drawings alive while they are examined below.
        for (const auto& p : device.FinalPages())
            charts.insert(charts.end(), p.Charts.begin(), p.Charts.end());
        ASSERT_EQ(charts.size(), expected[i].Charts);
        const ChartData& d = charts[0]->Data;
        EXPECT_EQ(d.Kind, expected[i].Kind);
        ASSERT_FALSE(d.Categories.empty());
        EXPECT_EQ(d.Categories[0], expected[i].FirstCategory);
        EXPECT_EQ(d.Series.at(0).Values.at(0), expected[i].FirstValue);
        // A chart that found no records prints this text, so its absence shows that the example's
        // names really match the documented data.
        for (const ChartText& text : charts[0]->Texts)
            EXPECT_NE(text.Text, "No data");
        if (d.Kind == ChartKind::Area) {
            EXPECT_EQ(d.AxisMin, 0);
            EXPECT_EQ(d.AxisMax, 3000);
        }
    }
}

TEST(DocExamples, DataExamplesLoad) {
    std::vector<std::string> xml = Blocks("data-formats.md", "xml");
    ASSERT_FALSE(xml.empty());
    auto packet = ReadClientDataSet(xml[0], "example.xml");
    EXPECT_EQ(packet->RowCount(), 3);
    // Rows count from 0, so this is the third and last record. std::get also demands that the cell
    // holds a double; a value of another type would throw.
    EXPECT_EQ(std::get<double>(packet->Value(2, packet->FieldIndex("TOTAL_MONEY"))), 12.0);
    std::vector<std::string> csv = Blocks("data-formats.md", "csv");
    ASSERT_FALSE(csv.empty());
    auto table = ReadCsvDataSet(csv[0], "example.csv");
    EXPECT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->Fields()[2].Type, FieldType::Currency);
    auto statement = ReadCsvDataSet(csv.at(1), "open-items.csv", kStatementDialect);
    // The dialect gives 0 as its delimiter, so the semicolon must have been found from the file
    // itself.
    EXPECT_EQ(statement->CsvDelimiter, ';');
    // The dialect's decimal comma is what makes this amount a number with two decimals.
    EXPECT_EQ(std::get<double>(statement->Value(0, 4)), 1900.02);
    EXPECT_EQ(FormatValue(statement->Value(1, 3), FieldType::Date, "yyyy-mm-dd"), "2026-01-26");
}

// The texts of the report's pages, over the pipelines given.
std::string OrdersText(const ReportTemplate& t, PipelineSet& pipelines) {
    // Every data source is printed through this one function with the same measurer and options,
    // so any difference between two results comes from the data or the template.
    test::FixedMeasurer measurer;
    GeneratorOptions options;
    options.Measurer = &measurer;
    test::ProbeDevice device;
    ReportGenerator generator(t, pipelines, options);
    RunJob(device, [&](const auto& accept) { generator.Generate(accept); });
    std::string all;
    for (const auto& p : device.FinalPages())
        all += p.AllText();
    return all;
}

// The shop's tables in SQLite beside the template, the same tables in a
// PostgreSQL server of the test's own, and the JSON file: one report.
TEST(DocExamples, DataSourceExamplesPrintTheSameOrders) {
    const std::string sql = Blocks("data-sources.md", "sql").at(0);
    const std::string xml = Blocks("data-sources.md", "xml").at(0);
    test::TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "orders.db").c_str(), &db), SQLITE_OK);
    // Not an assertion that returns: the database has to be closed below even if the script fails.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The stream is a temporary that closes at the end of this statement, so the template is
    // completely written before a job loads it.
    std::ofstream(dir / "orders.xml") << xml;

    // Runs a job from the template file to the printed text. The order matters: the template must
    // be loaded before its data sources can be added to the job, and these must be in place before
    // the data is loaded and the pipelines are built from it.
    auto fromDatabase = [&](const std::string& connection, const QueryParameters& parameters) {
        JobFiles files;
        files.TemplateFile = (dir / "orders.xml").string();
        files.Data.Master = files.Data.Detail = connection;
        files.Data.Parameters = parameters;
        ReportTemplate t = LoadJobTemplate(files);
        AddTemplateDataSources(files, t);
        LoadedDataSets data = LoadJobData(files);
        auto pipelines = BuildPipelines(data);
        return OrdersText(t, *pipelines);
    };
    // This text is the reference: the JSON and PostgreSQL runs below must match it in full, so the
    // checks on its content speak for them too.
    const std::string sqlite = fromDatabase("", {});
    for (const char* printed : {"Nordlicht GmbH", "2026-03-10", "1,900.02", "Paper A4, 80 g",
                                "Toner", "700.00", "Alpen Druck", "Ink"})
        EXPECT_NE(sqlite.find(printed), std::string::npos) << printed << " in " << sqlite;
    EXPECT_EQ(sqlite.find("Kälte"), std::string::npos) << "an order before FROM printed";
    EXPECT_LT(sqlite.find("Paper A4"), sqlite.find("Alpen Druck")) << "lines under their order";
    // The same report with its FROM parameter set to a later date: one order has to drop out and
    // another has to stay, which shows that the parameter reaches the query.
    const std::string late = fromDatabase("", {{"FROM", "2026-03-11"}});
    EXPECT_EQ(late.find("Nordlicht"), std::string::npos) << late;
    EXPECT_NE(late.find("Alpen Druck"), std::string::npos) << late;

    // JSON: the lines nested in their orders.
    const std::string json = Blocks("data-sources.md", "json").at(0);
    std::string nested = xml;
    // The 22 characters are pipeline="DBPipeline3" with its quotes. The word left after it only
    // picks the right place and stays in the text. If the document's template no longer holds this
    // text, replace throws std::out_of_range.
    nested.replace(nested.find("pipeline=\"DBPipeline3\" left"), 22,
                   "pipeline=\"DBPipeline1.LINES\"");
    PipelineSet pipelines;
    // One pipeline is enough here, since the order lines are reached as the LINES inside each
    // order instead of through a query of their own.
    pipelines.Add(
        std::make_unique<DataPipeline>("DBPipeline1", ReadJsonDataSet(json, "orders.json")));
    EXPECT_EQ(OrdersText(ParseReportTemplate(nested, (dir / "orders.xml").string()), pipelines),
              sqlite);

    test::PostgresServer server;
    // Standing after the SQLite and JSON checks, the skip leaves those two tested on a machine
    // where no server can be started.
    if (!server.Running()) GTEST_SKIP() << server.Problem();
    // The script is handed over as UTF-8, so the encoding is set first; otherwise the client's
    // default could garble names with umlauts.
    test::ToolResult loaded = server.Psql("SET client_encoding = 'UTF8';\n" + sql);
    ASSERT_EQ(loaded.Status, 0) << loaded.Output;
    EXPECT_EQ(fromDatabase(server.Connection(), {}), sqlite);
}

} // namespace
} // namespace repex
