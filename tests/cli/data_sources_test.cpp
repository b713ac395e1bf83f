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

// The path comes from a macro set at build time, so the tests find the sample whatever folder they
// are run from.
const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

// The fixed SOURCE_DATE_EPOCH keeps the time of the run out of the PDF, without which two exports
// could not be compared byte for byte. The three sources are put in single quotes, because a
// connection string may hold characters the shell would act on, so they must hold no single quote
// themselves. The text in more is appended as it is and has to begin with a space.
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
    // The statements come without BEGIN and COMMIT. The SQLite tests add these around them, while
    // the PostgreSQL test puts a client_encoding setting in front.
    std::string sql;
    for (const char* name : test::kSampleDataFiles)
        sql += test::DataSetAsSql(*test::SampleDataSet(name), test::TableOfFile(name));
    return sql;
}

// A table has no order of its own, so the query has to ask for the file's order, or the report's
// rows could come out in another one. The callers that add a WHERE clause look for the ORDER BY in
// this text.
std::string Select(const char* name) {
    return test::SelectInFileOrder(*test::SampleDataSet(name), test::TableOfFile(name));
}

// This is the reference the database tests compare with. The status is checked with EXPECT because
// a gtest ASSERT cannot be used in a function that returns a value.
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
    // SQL wants WHERE before ORDER BY, so a query ending in "FROM t ORDER BY n" becomes "FROM t
    // WHERE PROVIDER_ID = :PROVIDER_ID ORDER BY n". The query must contain " ORDER BY" and no
    // WHERE yet; with no match the insert throws std::out_of_range.
    return sql.insert(sql.find(" ORDER BY"), " WHERE PROVIDER_ID = :PROVIDER_ID");
}

// Master, auxiliary and detail data come from one connection and differ only in their queries. The
// queries are wrapped in single quotes for the shell, so they must contain none. Calls with the
// same directory write the same database.pdf, which is why the bytes are returned and not the
// path.
std::string DatabasePdf(const test::TempDir& dir, const std::string& connection,
                        const std::string& detailQuery = Select("invoices.xml")) {
    const fs::path out = dir / "database.pdf";
    test::ToolResult r =
        ExportPdf(connection, connection, connection, out,
                  " --query '" + Select("bills.xml") + "' --aux-query '" + Select("company.csv") +
                      "' --detail-query '" + detailQuery + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    // After a failed export the result is empty, so a PDF left by an earlier call cannot pass for
    // this one's.
    return r.Status == 0 ? repex::ReadWholeFile(out.string(), "the PDF") : std::string();
}

// The sample's data sets are written out as JSON and exported with the same options as the
// packets, so any difference in the bytes comes from how the data was read.
TEST(DataSources, JsonDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    std::vector<std::string> json;
    for (const char* name : test::kSampleDataFiles) {
        auto set = test::SampleDataSet(name);
        // The paths keep the order of kSampleDataFiles. They are passed below by index as master,
        // auxiliary and detail data, so a change to that order would break the export.
        json.push_back((dir / (std::string(name) + ".json")).string());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command reads it.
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
    // A lower bound on the size keeps two equal but nearly empty PDFs from passing.
    EXPECT_GT(pdf.size(), 10000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole PDFs into the log, as
    // EXPECT_EQ would.
    EXPECT_TRUE(pdf == repex::ReadWholeFile(fromJson.string(), "the PDF"))
        << "the PDF from the JSON data differs from the PDF from the packets";
}

// One database file serves two exports: first with the invoices read by one query and linked by
// key, then with a query bound to the bill. Both must give the bytes of the packets' PDF.
TEST(DataSources, SqliteDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    const std::string db = (dir / "bills.db").string();
    sqlite3* handle = nullptr;
    // SQLite creates the file if it does not exist, so the new temporary directory is all it
    // needs.
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // A single transaction spares SQLite a commit for each INSERT.
    const std::string sql = "BEGIN;\n" + SampleTables() + "COMMIT;";
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // The connection is closed before the command, a separate process, opens the same file.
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
    // An empty masterWhere leaves the query as it was. Otherwise the clause needs a leading space
    // and goes in front of ORDER BY, as in SelectPerBill.
    bills.insert(bills.find(" ORDER BY"), masterWhere);
    // CDATA lets the master query hold characters such as < without escaping. The pipeline
    // elements at the end tie the names DBPipeline1 to DBPipeline3 to the sources declared above
    // them.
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
    // The search finds the root's start tag and then the first > after it, so the sources become
    // the first children of the report element. This needs a root with attributes and no > inside
    // their values.
    xml.insert(xml.find('>', xml.find("<report ")) + 1, sources);
    return xml;
}

TEST(DataSources, TemplateNamingItsDataPrintsTheSamplesPdf) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    sqlite3* handle = nullptr;
    // The file name has to match the connection sqlite:bills.db written into the template.
    ASSERT_EQ(sqlite3_open((dir / "bills.db").c_str(), &handle), SQLITE_OK);
    const std::string sql = "BEGIN;\n" + SampleTables() + "COMMIT;";
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    // The changed template is run from the temporary directory, so these files from beside the
    // original must go along with it.
    for (const char* file : {"logo.png", "note.rtf"})
        fs::copy_file(kSample / file, dir / file);
    std::ofstream(dir / "bills.xml") << TemplateNamingItsData(" WHERE BILL_DATE >= :FROM");
    const std::string pdf = PacketsPdf(dir);
    // The epoch, job count and code page repeat those of ExportPdf, because the first result is
    // compared byte for byte with the packets' PDF. The data options are left out.
    auto run = [&](const std::string& more) {
        return test::RunTool("SOURCE_DATE_EPOCH=1767225600 " + test::RepexProgram().string() +
                             " export -q --jobs 1 --codepage 950 --template " +
                             (dir / "bills.xml").string() + more);
    };
    test::ToolResult r = run(" --format pdf -o " + (dir / "template.pdf").string());
    ASSERT_EQ(r.Status, 0) << r.Output;
    // Equality also shows that the default of 1900-01-01 was bound and shut out no bill.
    EXPECT_TRUE(pdf == repex::ReadWholeFile((dir / "template.pdf").string(), "the PDF"))
        << "the PDF from the template's data sources differs from the PDF from the packets";
    // --param overrides the template's default: no bill is that late.
    for (const char* from : {"", " --param FROM=2999-01-01"}) {
        SCOPED_TRACE(from);
        r = run(std::string(from) + " --format txt -o " + (dir / "bills.txt").string());
        ASSERT_EQ(r.Status, 0) << r.Output;
        // N000101 serves as the mark of a printed bill. The search is done on text output, where
        // it can be found directly.
        const bool printed =
            repex::ReadWholeFile((dir / "bills.txt").string(), "the text").find("N000101") !=
            std::string::npos;
        // The first character of from tells the runs apart: the empty string starts with its
        // terminating NUL, so the text is expected, while the --param option starts with a space,
        // so it is not.
        EXPECT_EQ(printed, !*from);
    }
    // Under an input root, a database file outside it is refused.
    std::ofstream(dir / "outside.xml") << std::regex_replace(
        TemplateNamingItsData(""), std::regex("sqlite:bills.db"), "sqlite:../bills.db");
    // The input root is the temporary directory itself, so ../bills.db points one level above it.
    // The test puts no database there; the message has to be about the root and not about a file
    // that cannot be opened.
    r = test::RunTool(test::RepexProgram().string() + " export -q --input-root " +
                      dir.Path().string() + " --template " + (dir / "outside.xml").string() +
                      " --format txt -o " + (dir / "outside.txt").string());
    EXPECT_EQ(r.Status, 1) << r.Output;
    // The message has to name the template, since that is where the connection was written.
    EXPECT_NE(r.Output.find("outside.xml:"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("is outside the input root"), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(dir / "outside.txt"));
}

// A one-pass report reads an SQLite master as it goes, a thousand rows at
// a time let go, and prints what the same rows print from CSV files: group
// headers and footers, page footers naming the page's last record, detail
// rows by a query per master record against the same rows linked by key.
TEST(DataSources, StreamedRowsPrintAsTheFileRowsDo) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    // The CSV and the tables are filled side by side in one loop from the same strings, so the two
    // exports start from equal values. The types in the CSV header correspond to the INTEGER and
    // REAL columns.
    std::string masterCsv = "ID:i4,REGION,NAME,AMOUNT:r8\n", detailCsv = "ID:i4,ITEM\n";
    std::string sql = "BEGIN; CREATE TABLE m (ID INTEGER, REGION TEXT, NAME TEXT, AMOUNT REAL);"
                      "CREATE TABLE d (ID INTEGER, ITEM TEXT);";
    for (int i = 1; i <= 3000; ++i) {
        // Integer division gives runs of regions: IDs 1 to 699 are R0, 700 to 1399 are R1, and
        // 2800 to 3000 are R4, so groups break at places unrelated to the thousands. The names do
        // not repeat, because 10007 is prime and larger than the row count, so a footer showing
        // the wrong record is noticed. Amounts end in .25, which a double holds exactly, so the
        // sums have no rounding to differ in.
        const std::string id = std::to_string(i), region = "R" + std::to_string(i / 700),
                          name = "Name " + std::to_string(i * 7919 % 10007),
                          amount = std::to_string(i % 97) + ".25";
        masterCsv += id + "," + region + "," + name + "," + amount + "\n";
        sql += "INSERT INTO m VALUES (" + id + ",'" + region + "','" + name + "'," + amount + ");";
        // Only IDs 500, 1000 and so on up to 3000 have a detail row. That tests master records
        // without details as well as the very last record.
        if (i % 500 == 0) {
            detailCsv += id + ",item " + id + "\n";
            sql += "INSERT INTO d VALUES (" + id + ",'item " + id + "');";
        }
    }
    sql += "COMMIT;";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "rows.db").c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    std::ofstream(dir / "m.csv") << masterCsv;
    std::ofstream(dir / "d.csv") << detailCsv;
    std::ofstream(dir / "rows.xml") << R"(<report passSetting="onePass">
  <group field="REGION">
    <groupHeader height="5"><dbText field="REGION" width="40" height="5"/></groupHeader>
    <groupFooter height="5">
      <dbCalc field="AMOUNT" function="sum" reset="group" group="REGION" width="40" height="5"/>
    </groupFooter>
  </group>
  <detail height="5">
    <dbText field="ID" width="20" height="5"/>
    <dbText field="NAME" left="25" width="50" height="5"/>
    <dbText field="AMOUNT" left="80" width="30" height="5" displayFormat="0.00"/>
    <subReport pipeline="DBPipeline3" left="120" width="60" height="5">
      <detail height="5"><dbText field="ITEM" width="50" height="5"/></detail>
    </subReport>
  </detail>
  <pageFooter height="5">
    <dbText field="NAME" width="50" height="5"/>
    <dbCalc field="AMOUNT" function="sum" reset="page" left="60" width="40" height="5"/>
  </pageFooter>
  <summary height="5"><dbCalc function="count" width="40" height="5"/></summary>
</report>
)";
    // The trace gets the output's name with .trace added, so the two runs do not overwrite each
    // other's and the streamed one can be read below.
    auto run = [&](const std::string& data, const std::string& out) {
        test::ToolResult r = test::RunTool(
            "REPEX_JOB_TRACE=" + (dir / (out + ".trace")).string() + " " +
            test::RepexProgram().string() + " export -q --template " + (dir / "rows.xml").string() +
            data + " --key ID --format txt -o " + (dir / out).string());
        EXPECT_EQ(r.Status, 0) << r.Output;
        return repex::ReadWholeFile((dir / out).string(), "the text");
    };
    const std::string db = "sqlite:" + (dir / "rows.db").string();
    const std::string fromFiles =
        run(" --data " + (dir / "m.csv").string() + " --detail " + (dir / "d.csv").string(),
            "files.txt");
    // ORDER BY ID gives the rows the order of the CSV file. The parameter :ID is filled from the
    // master record's field of that name.
    const std::string streamed =
        run(" --data " + db + " --query 'SELECT * FROM m ORDER BY ID'" + " --detail " + db +
                " --detail-query 'SELECT * FROM d WHERE ID = :ID'",
            "streamed.txt");
    // The last record's detail must be there, or two reports that both lost their details would
    // still compare equal.
    EXPECT_NE(fromFiles.find("item 3000"), std::string::npos);
    EXPECT_TRUE(fromFiles == streamed) << "the streamed rows print otherwise than the CSV rows";
    const std::string trace =
        repex::ReadWholeFile((dir / "streamed.txt.trace").string(), "the trace");
    // Equal text alone would not show how the rows were read. The trace proves that the master was
    // streamed and that the details came from a query per record.
    EXPECT_NE(trace.find("master (read as the report goes): " + db), std::string::npos) << trace;
    EXPECT_NE(trace.find("detail (a query per master record): " + db), std::string::npos);
}

// The tables are loaded into a server started for the test, and the PDF is compared for the linked
// and the bound detail query as with SQLite. The last export repeats the first to show that the
// tables are still intact.
TEST(DataSources, PostgresDataPrintsTheSamplesPdfByteForByte) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::PostgresServer server;
    // Without a usable server the test is skipped with the reason, not failed.
    if (!server.Running()) GTEST_SKIP() << server.Problem();
    // The encoding is set first so that psql sends the statements after it as UTF-8.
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
    // The value sits in double quotes for the shell so that its single quote reaches the command.
    // Pasted into the SQL, that quote would end the literal and DROP TABLE would run; bound, the
    // whole value is just a PROVIDER_ID that no bill has.
    test::ToolResult r = test::RunTool(
        test::RepexProgram().string() + " export -q --template " +
        (kSample / "bills.xml").string() + " --data '" + server.Connection() +
        "' --query 'SELECT * FROM bills WHERE PROVIDER_ID = :ID' --param \"ID='; DROP TABLE "
        "bills; --\" --format txt -o " +
        none.string());
    // A query that selects no rows is still a successful export.
    EXPECT_EQ(r.Status, 0) << r.Output;
    // This export reads the bills table again, so it would fail or differ if the table had been
    // dropped or altered.
    EXPECT_TRUE(pdf == DatabasePdf(dir, server.Connection())) << "the bills table changed";
}

// Bad data sources fail the job with the source and the problem, and the
// file already under the output name stays as it was; a bad value far into
// a master read as the report goes too.
TEST(DataSources, BadSourcesNameTheSourceAndWriteNothing) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    const std::string db = "sqlite:" + (dir / "shop.db").string();
    std::string sql = "BEGIN; CREATE TABLE m (ID INTEGER, D DATE); CREATE TABLE d (ID INTEGER);";
    // Row 2400 holds the bad date, so 2399 good rows are read before it, well past the first
    // thousand. SQLite does not check the text put in a DATE column, so the value is stored and
    // comes to light only when the command reads it.
    for (int i = 1; i <= 2500; ++i)
        sql += "INSERT INTO m VALUES (" + std::to_string(i) + ", '" +
               (i == 2400 ? "2026-13-45" : "2026-03-11") + "');";
    sql += "COMMIT;";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "shop.db").c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    // The template prints only ID, so the bad value in column D has to be refused even though no
    // component shows it.
    std::ofstream(dir / "t.xml") << "<report passSetting=\"onePass\"><detail height=\"5\">"
                                    "<dbText field=\"ID\" width=\"20\" height=\"5\"/>"
                                    "</detail></report>";
    std::ofstream(dir / "comma.json") << "[{\"ID\": 1},\n ]";
    // The number has 24 digits, while a signed 64-bit integer ends at 19.
    std::ofstream(dir / "big.json") << "[{\"ID\": 123456789012345678901234}]";
    // The server is made before the table of cases because their texts use its folder and
    // connection.
    test::PostgresServer server;
    // Data is the end of the command line and starts with a space; Message is a part of the output
    // to look for. In the syntax error, SQL takes FORM as an alias for ID, so the parser stumbles
    // only at the m, the 16th character of the query.
    struct Case {
        std::string Name, Data, Message;
        bool NeedsServer = false;
    } cases[] = {
        {"a database that does not exist",
         " --data sqlite:" + (dir / "none.db").string() + " --query 'SELECT 1 AS ID'",
         "none.db: the database cannot be opened"},
        {"a syntax error", " --data " + db + " --query 'SELECT ID FORM m'",
         db + ": the query: near \"m\": syntax error (at character 16)"},
        {"a detail parameter naming no master field",
         " --data " + db + " --query 'SELECT ID FROM m' --detail " + db +
             " --detail-query 'SELECT * FROM d WHERE ID = :ID AND ID <> :OTHER' --key ID",
         db + ": the detail query names the parameter :OTHER, which is no field of the master "
              "data"},
        {"a bad value far into a streamed master",
         " --data " + db + " --query 'SELECT * FROM m ORDER BY ID'",
         db + ": row 2400, column \"D\": \"2026-13-45\" is not a date"},
        {"a JSON trailing comma", " --data " + (dir / "comma.json").string(),
         "comma.json:2: column 2:"},
        {"a JSON number too large", " --data " + (dir / "big.json").string(),
         "big.json:1: column 34: the number \"123456789012345678901234\" is too large"},
        {"a server that refuses the connection",
         " --data 'postgresql:///shop?host=" + (dir / "no-server").string() +
             "' --query 'SELECT 1 AS ID'",
         "the database \"shop\" on \"" + (dir / "no-server").string() + "\" cannot be reached"},
        {"a login refused",
         " --data 'postgresql:///postgres?host=" + server.Folder() +
             "&user=nobody' --query 'SELECT 1 AS ID'",
         "role \"nobody\" does not exist", true},
        {"a column repex cannot print",
         " --data '" + server.Connection() + "' --query 'SELECT 1 AS ID, point(1,2) AS P'",
         "the column \"p\" has a type repex cannot print (type oid 600)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Passing over the case, where a skip would end the test, lets the cases that need no
        // server still run.
        if (c.NeedsServer && !server.Running()) continue;
        const fs::path out = dir / "out.txt";
        // The old report is written afresh for each case that runs, so one case cannot hide what
        // another did to the file.
        std::ofstream(out) << "the last report";
        test::ToolResult r =
            test::RunTool(test::RepexProgram().string() + " export -q --template " +
                          (dir / "t.xml").string() + c.Data + " --format txt -o " + out.string());
        EXPECT_EQ(r.Status, 1) << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << r.Output;
        // The old text must survive whole. An output opened for writing before the data had been
        // read to the end would lose it, above all in the case that fails at row 2400.
        EXPECT_EQ(repex::ReadWholeFile(out.string(), "the output"), "the last report");
    }
}

} // namespace
