// The sample exported from its data in other forms gives the same report:
// the bills and invoices as JSON data files, in an SQLite database and in a
// PostgreSQL server of the test's own print the PDF the packets print, byte
// for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <sqlite3.h>

#include "engine/data/data_set.h"
#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/json_data_file.h"
#include "support/postgres_server.h"
#include "support/sample_data.h"
#include "support/sql_data_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

test::ToolResult ExportPdf(const std::string& data, const std::string& aux,
                           const std::string& detail, const fs::path& out,
                           const std::string& more = "") {
    return test::RunTool("SOURCE_DATE_EPOCH=1767225600 " + test::RepexProgram().string() +
                         " export -q --jobs 1 --codepage 950 --template " +
                         (kSample / "bills.xml").string() + " --data '" + data + "' --aux '" + aux +
                         "' --detail '" + detail + "' --format pdf -o " + out.string() + more);
}

// The SQL that creates the sample's tables, and the flags that select them.
std::string SampleTables() {
    std::string sql;
    for (const char* name : test::kSampleDataFiles)
        sql += test::DataSetAsSql(*test::SampleDataSet(name), test::TableOfFile(name));
    return sql;
}

std::string Select(const char* name) {
    return test::SelectInFileOrder(*test::SampleDataSet(name), test::TableOfFile(name));
}

std::string PacketsPdf(const test::TempDir& dir) {
    const fs::path out = dir / "packets.pdf";
    test::ToolResult r =
        ExportPdf((kSample / "data/bills.xml").string(), (kSample / "data/company.csv").string(),
                  (kSample / "data/invoices.xml").string(), out);
    EXPECT_EQ(r.Status, 0) << r.Output;
    return repex::ReadWholeFile(out.string(), "the PDF");
}

// The invoices selected for each bill by a query bound to its PROVIDER_ID,
// in place of one query linked by the key.
std::string SelectPerBill() {
    std::string sql = Select("invoices.xml");
    return sql.insert(sql.find(" ORDER BY"), " WHERE PROVIDER_ID = :PROVIDER_ID");
}

std::string DatabasePdf(const test::TempDir& dir, const std::string& connection,
                        const std::string& detailQuery = Select("invoices.xml")) {
    const fs::path out = dir / "database.pdf";
    test::ToolResult r =
        ExportPdf(connection, connection, connection, out,
                  " --query '" + Select("bills.xml") + "' --aux-query '" + Select("company.csv") +
                      "' --detail-query '" + detailQuery + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    return r.Status == 0 ? repex::ReadWholeFile(out.string(), "the PDF") : std::string();
}

TEST(DataSources, JsonDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    std::vector<std::string> json;
    for (const char* name : test::kSampleDataFiles) {
        auto set = test::SampleDataSet(name);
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

TEST(DataSources, SqliteDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    const std::string db = (dir / "bills.db").string();
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    const std::string sql = "BEGIN;\n" + SampleTables() + "COMMIT;";
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    const std::string pdf = PacketsPdf(dir);
    EXPECT_TRUE(pdf == DatabasePdf(dir, "sqlite:" + db))
        << "the PDF from SQLite differs from the PDF from the packets";
    EXPECT_TRUE(pdf == DatabasePdf(dir, "sqlite:" + db, SelectPerBill()))
        << "the PDF from a detail query per bill differs from the PDF from the packets";
}

// The sample's template naming its own data: an SQLite file beside it, the
// master query with a parameter's default, the invoices by a query per
// bill. No --data is given.
std::string TemplateNamingItsData(const std::string& masterWhere) {
    std::string xml = repex::ReadWholeFile((kSample / "bills.xml").string(), "the template");
    std::string bills = Select("bills.xml");
    bills.insert(bills.find(" ORDER BY"), masterWhere);
    const std::string sources =
        "\n  <dataSource name=\"bills\" connection=\"sqlite:bills.db\">\n"
        "    <query><![CDATA[" +
        bills +
        "]]></query>\n"
        "    <parameter name=\"FROM\" value=\"1900-01-01\"/>\n"
        "  </dataSource>\n"
        "  <dataSource name=\"company\" connection=\"sqlite:bills.db\"><query>" +
        Select("company.csv") +
        "</query></dataSource>\n"
        "  <dataSource name=\"invoices\" connection=\"sqlite:bills.db\"><query>" +
        SelectPerBill() +
        "</query></dataSource>\n"
        "  <pipeline name=\"DBPipeline1\" dataSource=\"bills\"/>\n"
        "  <pipeline name=\"DBPipeline2\" dataSource=\"company\"/>\n"
        "  <pipeline name=\"DBPipeline3\" dataSource=\"invoices\"/>";
    xml.insert(xml.find('>', xml.find("<report ")) + 1, sources);
    return xml;
}

TEST(DataSources, TemplateNamingItsDataPrintsTheSamplesPdf) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "bills.db").c_str(), &handle), SQLITE_OK);
    const std::string sql = "BEGIN;\n" + SampleTables() + "COMMIT;";
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    for (const char* file : {"logo.png", "note.rtf"})
        fs::copy_file(kSample / file, dir / file);
    std::ofstream(dir / "bills.xml") << TemplateNamingItsData(" WHERE BILL_DATE >= :FROM");
    const std::string pdf = PacketsPdf(dir);
    auto run = [&](const std::string& more) {
        return test::RunTool("SOURCE_DATE_EPOCH=1767225600 " + test::RepexProgram().string() +
                             " export -q --jobs 1 --codepage 950 --template " +
                             (dir / "bills.xml").string() + more);
    };
    test::ToolResult r = run(" --format pdf -o " + (dir / "template.pdf").string());
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_TRUE(pdf == repex::ReadWholeFile((dir / "template.pdf").string(), "the PDF"))
        << "the PDF from the template's data sources differs from the PDF from the packets";
    // --param overrides the template's default: no bill is that late.
    for (const char* from : {"", " --param FROM=2999-01-01"}) {
        SCOPED_TRACE(from);
        r = run(std::string(from) + " --format txt -o " + (dir / "bills.txt").string());
        ASSERT_EQ(r.Status, 0) << r.Output;
        const bool printed =
            repex::ReadWholeFile((dir / "bills.txt").string(), "the text").find("N000101") !=
            std::string::npos;
        EXPECT_EQ(printed, !*from);
    }
    // Under an input root, a database file outside it is refused.
    std::ofstream(dir / "outside.xml") << std::regex_replace(
        TemplateNamingItsData(""), std::regex("sqlite:bills.db"), "sqlite:../bills.db");
    r = test::RunTool(test::RepexProgram().string() + " export -q --input-root " +
                      dir.Path().string() + " --template " + (dir / "outside.xml").string() +
                      " --format txt -o " + (dir / "outside.txt").string());
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(r.Output.find("outside.xml:"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("is outside the input root"), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(dir / "outside.txt"));
}

TEST(DataSources, PostgresDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::PostgresServer server;
    if (!server.Running()) GTEST_SKIP() << server.Problem();
    test::ToolResult loaded = server.Psql("SET client_encoding = 'UTF8';\n" + SampleTables());
    ASSERT_EQ(loaded.Status, 0) << loaded.Output;
    test::TempDir dir;
    const std::string pdf = PacketsPdf(dir);
    EXPECT_TRUE(pdf == DatabasePdf(dir, server.Connection()))
        << "the PDF from PostgreSQL differs from the PDF from the packets";
    EXPECT_TRUE(pdf == DatabasePdf(dir, server.Connection(), SelectPerBill()))
        << "the PDF from a detail query per bill differs from the PDF from the packets";
    // A report parameter is bound: the hostile value is printed as a text
    // (here: it selects no bill) and drops nothing.
    const fs::path none = dir / "none.txt";
    test::ToolResult r = test::RunTool(
        test::RepexProgram().string() + " export -q --template " +
        (kSample / "bills.xml").string() + " --data '" + server.Connection() +
        "' --query 'SELECT * FROM bills WHERE PROVIDER_ID = :ID' --param \"ID='; DROP TABLE "
        "bills; --\" --format txt -o " +
        none.string());
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_TRUE(pdf == DatabasePdf(dir, server.Connection())) << "the bills table changed";
}

} // namespace
