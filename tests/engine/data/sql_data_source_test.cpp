// Database data sources: SQLite files of the test's own, the types their
// columns map to, parameters bound (never pasted into the SQL), the
// numbering of :NAME for PostgreSQL, and the errors for bad sources.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/data/field_value_parser.h"
#include "engine/data/report_data_sources.h"
#include "engine/data/sql_data_source.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "support/postgres_server.h"
#include "support/sample_data.h"
#include "support/sql_data_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// An SQLite database made by running `sql`.
std::string MakeDatabase(const test::TempDir& dir, const std::string& sql) {
    const std::string path = (dir / "orders.db").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const std::string script =
        "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; BEGIN;\n" + sql + "\nCOMMIT;";
    EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return path;
}

const char* kOrders = R"(
CREATE TABLE orders (ID INTEGER, CUSTOMER VARCHAR(20), TOTAL DECIMAL(10,2), RATE REAL,
                     ORDERED DATE, SHIPPED DATETIME, PAID BOOLEAN, NOTE TEXT, LOGO BLOB, BIG BIGINT);
INSERT INTO orders VALUES (1, 'Nordlicht GmbH', 1900.02, 0.19, '2026-03-10', '2026-03-11 09:30:00',
                           1, NULL, x'89504e47', 9000000000);
INSERT INTO orders VALUES (2, 'Alpen Druck', 493.82, 0.07, '2026-01-12', NULL, 0, 'rush', NULL, 5);
CREATE TABLE bad (D DATE);
INSERT INTO bad VALUES ('2026-13-45');
)";

TEST(SqlDataSource, SqliteColumnsKeepTheirTypes) {
    test::TempDir dir;
    const std::string db = MakeDatabase(dir, kOrders);
    auto set = ReadSqlDataSet(
        {"sqlite:" + db, "SELECT o.*, TOTAL * 2 AS DOUBLED, 'x' || ID AS TAG FROM orders o", ""},
        {});
    EXPECT_EQ(test::FieldSignature(*set),
              "ID:i4 CUSTOMER:string TOTAL:fixed RATE:r8 ORDERED:date "
              "SHIPPED:dateTime PAID:boolean NOTE:string LOGO:bin.hex BIG:i8 "
              "DOUBLED:r8 TAG:string");
    ASSERT_EQ(set->RowCount(), 2);
    EXPECT_EQ(set->Value(0, 0), FieldValue(int64_t(1)));
    EXPECT_EQ(set->Value(0, 1), FieldValue(std::string("Nordlicht GmbH")));
    EXPECT_EQ(set->Value(0, 2), FieldValue(1900.02));
    EXPECT_EQ(set->Value(0, 6), FieldValue(true));
    EXPECT_EQ(set->Value(1, 6), FieldValue(false));
    EXPECT_EQ(set->Value(0, 7), FieldValue());
    EXPECT_EQ(set->Value(0, 8), FieldValue(std::string("\x89PNG")));
    EXPECT_EQ(set->Value(0, 9), FieldValue(int64_t(9000000000)));
    EXPECT_EQ(set->Value(1, 11), FieldValue(std::string("x2")));
    EXPECT_EQ(set->Fields()[1].Width, 20);
    EXPECT_EQ(set->Value(0, 4), FieldValue(MakeDateTime(2026, 3, 10)));
    EXPECT_EQ(set->Value(0, 5), FieldValue(MakeDateTime(2026, 3, 11, 9, 30)));
}

TEST(SqlDataSource, ParametersAreBoundNeverPasted) {
    test::TempDir dir;
    const std::string db = MakeDatabase(dir, kOrders);
    const std::string hostile = "'; DROP TABLE orders; --";
    auto none = ReadSqlDataSet(
        {"sqlite:" + db, "SELECT ID, :NAME AS ASKED FROM orders WHERE CUSTOMER = :name", ""},
        {{"NAME", hostile}});
    EXPECT_EQ(none->RowCount(), 0);
    auto echoed =
        ReadSqlDataSet({"sqlite:" + db, "SELECT :Name AS ASKED FROM orders WHERE ID >= :FROM", ""},
                       {{"name", hostile}, {"from", "2"}});
    ASSERT_EQ(echoed->RowCount(), 1);
    EXPECT_EQ(echoed->Value(0, 0), FieldValue(hostile));
    // The table is still there, with both rows.
    EXPECT_EQ(ReadSqlDataSet({"sqlite:" + db, "SELECT * FROM orders", ""}, {})->RowCount(), 2);
}

TEST(SqlDataSource, BadSourcesAreClearErrors) {
    test::TempDir dir;
    const std::string db = MakeDatabase(dir, kOrders);
    struct Case {
        const char* Name;
        SqlQuery Query;
        QueryParameters Parameters;
        const char* Message;
    } cases[] = {
        {"a database that does not exist",
         {"sqlite:" + (dir / "none.db").string(), "SELECT 1", ""},
         {},
         "the database cannot be opened: unable to open database file"},
        {"a syntax error",
         {"sqlite:" + db, "SELECT ID FORM orders", ""},
         {},
         "the query: near \"orders\": syntax error (at character 16)"},
        {"a missing table",
         {"sqlite:" + db, "SELECT * FROM bills", ""},
         {},
         "the query: no such table: bills"},
        {"a parameter no one gives",
         {"sqlite:" + db, "SELECT * FROM orders WHERE ID = :ID", ""},
         {},
         "the query names the parameter :ID, which no --param gives"},
        {"a query that writes",
         {"sqlite:" + db, "DELETE FROM orders", ""},
         {},
         "the query changes the database; a data source only reads"},
        {"two statements",
         {"sqlite:" + db, "SELECT 1; DROP TABLE orders", ""},
         {},
         "the query holds more than one statement"},
        {"two columns of one name",
         {"sqlite:" + db, "SELECT ID, ID FROM orders", ""},
         {},
         "the query gives two columns named \"ID\" (name them apart with AS)"},
        {"a value not of its column's type",
         {"sqlite:" + db, "SELECT D FROM bad", ""},
         {},
         "row 1, column \"D\": \"2026-13-45\" is not a date"},
        {"no query", {"sqlite:" + db, "", ""}, {}, "the data source has no query (give --query)"},
        {"a password in the connection",
         {"postgresql://report:secret@db.example/sales", "SELECT 1", ""},
         {},
         "postgresql: the connection holds a password; keep it in ~/.pgpass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ReadSqlDataSet(c.Query, c.Parameters);
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "none.db")) << "a missing database was created";
}

// A detail query naming master fields runs for each master record with
// that record's values bound; one naming none is read once and linked by
// the key.
TEST(SqlDataSource, DetailQueryRunsForEachMasterRecord) {
    test::TempDir dir;
    const std::string db = "sqlite:" + MakeDatabase(dir, R"(
CREATE TABLE orders (ID INTEGER, CUSTOMER TEXT, ORDERED DATE);
INSERT INTO orders VALUES (1, 'Nordlicht', '2026-03-10'), (2, '''; DROP TABLE lines; --', '2026-03-11'),
                          (3, 'Alpen', NULL);
CREATE TABLE lines (ORDER_ID INTEGER, CUSTOMER TEXT, ORDERED DATE, ITEM TEXT);
INSERT INTO lines VALUES (1, 'Nordlicht', '2026-03-10', 'paper'), (1, 'Nordlicht', '2026-03-10', 'ink'),
                         (2, '''; DROP TABLE lines; --', '2026-03-11', 'toner');
)");
    DataSourceFiles files;
    files.Master = files.Detail = db;
    files.MasterQuery = "SELECT ID, ID AS ORDER_ID, CUSTOMER, ORDERED FROM orders ORDER BY ID";
    files.Key = "ORDER_ID";
    struct Case {
        const char* Name;
        std::string DetailQuery;
        bool PerMaster;
    } cases[] = {
        {"by the key", "SELECT ORDER_ID, ITEM FROM lines", false},
        {"by a number", "SELECT ORDER_ID, ITEM FROM lines WHERE ORDER_ID = :id", true},
        {"by a hostile text",
         "SELECT ORDER_ID, ITEM FROM lines WHERE CUSTOMER = :CUSTOMER AND ORDER_ID = :ID", true},
        {"by a date and a report parameter",
         "SELECT ORDER_ID, ITEM FROM lines WHERE ORDERED = :ORDERED AND ITEM <> :SKIP", true},
    };
    // Each master record's items, as the detail pipeline gives them.
    auto items = [&](const std::string& detailQuery, bool perMaster) {
        files.DetailQuery = detailQuery;
        LoadedDataSets data = LoadDataSets(files);
        EXPECT_EQ(data.DetailQuery != nullptr, perMaster);
        auto pipelines = BuildPipelines(data);
        DataPipeline& master = *pipelines->Find("DBPipeline1");
        DataPipeline& detail = *pipelines->Find("DBPipeline3");
        std::string seen;
        for (int row : master.Rows()) {
            master.SetCurrentRow(row);
            seen += std::to_string(row) + ":";
            for (int d : detail.Rows()) {
                detail.SetCurrentRow(d);
                seen += " " + std::get<std::string>(detail.Value(detail.FieldIndex("ITEM")));
            }
            seen += ";";
        }
        return seen;
    };
    // A --param comes before the template's default of the same name.
    files.Parameters = {{"SKIP", "none"}};
    files.DetailDefaults = {{"SKIP", "paper"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(items(c.DetailQuery, c.PerMaster), "0: paper ink;1: toner;2:;");
    }
    files.Parameters.clear();
    EXPECT_EQ(items(cases[3].DetailQuery, true), "0: ink;1: toner;2:;");
    EXPECT_EQ(ReadSqlDataSet({db, "SELECT * FROM lines", ""}, {})->RowCount(), 3)
        << "the lines table changed";

    files.DetailQuery = "SELECT ITEM FROM lines WHERE ORDER_ID = :ID AND ITEM = :ARTICLE";
    try {
        LoadDataSets(files);
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  db +
                      ": the detail query names the parameter :ARTICLE, which is no field of "
                      "the master data (" +
                      db + ") and which no --param gives");
    }
}

TEST(SqlDataSource, NamedParametersAreNumberedOutsideLiterals) {
    struct Case {
        const char* Sql;
        const char* Numbered;
        std::vector<std::string> Names;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :A AND b = :b",
         "SELECT * FROM t WHERE a = $1 AND b = $2",
         {"A", "b"}},
        {"WHERE a = :ID OR c = :id", "WHERE a = $1 OR c = $1", {"ID"}},
        {"SELECT ':NOT', \":NOR\", x::date, $$:NEITHER$$ FROM t WHERE y = :YES",
         "SELECT ':NOT', \":NOR\", x::date, $$:NEITHER$$ FROM t WHERE y = $1",
         {"YES"}},
        {"SELECT 1 -- :COMMENT\n, :P /* :BLOCK */",
         "SELECT 1 -- :COMMENT\n, $1 /* :BLOCK */",
         {"P"}},
        {"SELECT 'it''s :X', E'a\\':Y', :Z", "SELECT 'it''s :X', E'a\\':Y', $1", {"Z"}},
        {"SELECT $tag$ :IN $tag$, :OUT", "SELECT $tag$ :IN $tag$, $1", {"OUT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        NumberedQuery q = NumberParameters(c.Sql);
        EXPECT_EQ(q.Text, c.Numbered);
        EXPECT_EQ(q.Names, c.Names);
    }
    // PostgreSQL's error positions count characters of the numbered text;
    // the message gives them in the text the user wrote.
    struct Position {
        const char* Sql;
        size_t Numbered, Original;
    } positions[] = {
        {"SELECT 1 FORM t", 15, 15},        // no parameter
        {"SELECT :ÄBC, x", 12, 14},         // after a name of a two-byte letter
        {"SELECT :A, :LONG, :A x", 19, 22}, // after three names, one used twice
        {"SELECT :NAME", 9, 8},             // inside the placeholder: at its colon
    };
    for (const Position& p : positions) {
        SCOPED_TRACE(p.Sql);
        EXPECT_EQ(NumberParameters(p.Sql).OriginalPosition(p.Sql, p.Numbered), p.Original);
    }
}

// The same fields (PostgreSQL folds unquoted names to lower case; a report
// names fields ignoring case) and values.
void ExpectSameData(const DataSet& a, const DataSet& b) {
    ASSERT_EQ(ToLowerAscii(test::FieldSignature(a)), ToLowerAscii(test::FieldSignature(b)));
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int r = 0; r < a.RowCount(); ++r)
        for (int i = 0; i < static_cast<int>(a.Fields().size()); ++i)
            ASSERT_EQ(a.Value(r, i), b.Value(r, i))
                << "row " << r << " field " << a.Fields()[i].Name;
}

// The sample's data sets stored in tables read back as the same values.
TEST(SqlDataSource, TheSamplesDataReadsTheSameFromSqlite) {
    test::TempDir dir;
    std::string sql;
    for (const char* name : test::kSampleDataFiles)
        sql += test::DataSetAsSql(*test::SampleDataSet(name), test::TableOfFile(name));
    const std::string db = MakeDatabase(dir, sql);
    for (const char* name : test::kSampleDataFiles) {
        SCOPED_TRACE(name);
        auto packet = test::SampleDataSet(name);
        ExpectSameData(*packet, *ReadSqlDataSet(
                                    {"sqlite:" + db,
                                     test::SelectInFileOrder(*packet, test::TableOfFile(name)), ""},
                                    {}));
    }
}

TEST(SqlDataSource, ThePostgresServersRowsAndErrors) {
    test::PostgresServer server;
    if (!server.Running()) GTEST_SKIP() << server.Problem();
    std::string sql = "SET client_encoding = 'UTF8';\n";
    for (const char* name : test::kSampleDataFiles)
        sql += test::DataSetAsSql(*test::SampleDataSet(name), test::TableOfFile(name));
    sql += "CREATE TABLE typed (I INTEGER, B BIGINT, N NUMERIC(10,2), F REAL, OK BOOLEAN, D DATE, "
           "T TIME, TS TIMESTAMP, TZ TIMESTAMPTZ, C CHAR(4), U UUID, BY BYTEA, P POINT);\n"
           "INSERT INTO typed VALUES (1, 9000000000, 1234.50, 0.5, TRUE, '2026-02-28', "
           "'10:00:00.25', '2026-03-11 09:30:00.123456', '2026-03-11 09:30:00+00', 'AB', "
           "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\\x89504e47', '(1,2)');\n";
    test::ToolResult loaded = server.Psql(sql);
    ASSERT_EQ(loaded.Status, 0) << loaded.Output;

    for (const char* name : test::kSampleDataFiles) {
        SCOPED_TRACE(name);
        auto packet = test::SampleDataSet(name);
        ExpectSameData(*packet, *ReadSqlDataSet(
                                    {server.Connection(),
                                     test::SelectInFileOrder(*packet, test::TableOfFile(name)), ""},
                                    {}));
    }
    // Parameters are bound: a hostile value is only a value.
    const std::string hostile = "'; DROP TABLE bills; --";
    auto echoed = ReadSqlDataSet(
        {server.Connection(),
         "SELECT :NAME AS ASKED, count(*) AS N FROM bills WHERE PROVIDER_ID = :name", ""},
        {{"name", hostile}});
    ASSERT_EQ(echoed->RowCount(), 1);
    EXPECT_EQ(echoed->Value(0, 0), FieldValue(hostile));
    EXPECT_EQ(echoed->Value(0, 1), FieldValue(int64_t(0)));
    EXPECT_EQ(ReadSqlDataSet({server.Connection(), "SELECT count(*) AS N FROM bills", ""}, {})
                  ->Value(0, 0),
              FieldValue(int64_t(test::SampleDataSet("bills.xml")->RowCount())));

    auto typed = ReadSqlDataSet(
        {server.Connection(), "SELECT I, B, N, F, OK, D, T, TS, TZ, C, U, BY FROM typed", ""}, {});
    EXPECT_EQ(test::FieldSignature(*typed),
              "i:i4 b:i8 n:fixed f:r4 ok:boolean d:date t:time ts:dateTime "
              "tz:dateTime c:string u:string by:bin.hex");
    EXPECT_EQ(typed->Value(0, 2), FieldValue(1234.5));
    EXPECT_EQ(typed->Value(0, 4), FieldValue(true));
    EXPECT_EQ(typed->Value(0, 6), FieldValue(MakeDateTime(1899, 12, 30, 10, 0, 0, 250)));
    EXPECT_EQ(typed->Value(0, 7), FieldValue(MakeDateTime(2026, 3, 11, 9, 30, 0, 123)));
    EXPECT_EQ(typed->Value(0, 11), FieldValue(std::string("\x89PNG")));

    struct Case {
        const char* Name;
        SqlQuery Query;
        const char* Message;
    } cases[] = {
        {"a syntax error",
         {server.Connection(), "SELECT 1 FORM bills", ""},
         "the query: syntax error at or near \"bills\" (at character 15)"},
        {"a syntax error after a parameter",
         {server.Connection(), "SELECT :LONGNAME, 1 FORM bills", ""},
         "the query: syntax error at or near \"bills\" (at character 26)"},
        {"a type repex cannot print",
         {server.Connection(), "SELECT P FROM typed", ""},
         "the column \"p\" has a type repex cannot print (type oid 600); cast it in the query, "
         "as p::text"},
        {"a query that writes",
         {server.Connection(), "DELETE FROM bills RETURNING *", ""},
         "cannot execute DELETE in a read-only transaction"},
        {"a database that does not exist",
         {"postgresql:///nothere?host=" + server.Folder() + "&user=postgres", "SELECT 1", ""},
         "the database \"nothere\" on \""},
        {"a missing parameter",
         {server.Connection(), "SELECT :WHO AS W", ""},
         "the query names the parameter :WHO, which no --param gives"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ReadSqlDataSet(c.Query, {});
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ReadSqlDataSet({server.Connection(), "SELECT count(*) AS N FROM bills", ""}, {})
                  ->Value(0, 0),
              FieldValue(int64_t(test::SampleDataSet("bills.xml")->RowCount())));
}

} // namespace
} // namespace repex
