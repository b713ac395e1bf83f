// JSON data files: records, inferred and declared types, nested records, the
// sample's data read as JSON equal to the same data read from its packets,
// and the errors for malformed files (each naming line, column and path).
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/data_set.h"
#include "engine/engine_test_support.h"
#include "platform/errors.h"
#include "support/json_data_file.h"
#include "support/sample_data.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// Parses JSON text into a data set and compares it with expected text, so that a whole record can
// be checked in one line. Good input goes through Read, and its rows are flattened by RowText
// while a signature string covers the field names and types. Malformed input must raise an
// InputError whose message gives the position and, where there is one, the path to the value. The
// last test goes through a file on disk instead, comparing the sample data read as JSON with the
// data sets it was written from.
std::shared_ptr<const DataSet> Read(const std::string& json) {
    return ReadJsonDataSet(json, "data.json");
}

// The values of one row, as text: NULL is "-", nested sets their row count.
std::string RowText(const DataSet& set, int row) {
    // Strings are put in quotes so that the text '1' can be told from the number 1; without them a
    // wrongly inferred column type could pass.
    std::string out;
    for (int i = 0; i < static_cast<int>(set.Fields().size()); ++i) {
        FieldValue v = set.Value(row, i);
        // Stays as it is for NULL. The variant holds one alternative at a time, so at most one of
        // the tests below replaces it.
        std::string text = "-";
        if (auto* s = std::get_if<std::string>(&v)) text = "'" + *s + "'";
        if (auto* n = std::get_if<int64_t>(&v)) text = std::to_string(*n);
        // std::to_string prints six decimals, which is why 1.5 is expected as 1.500000.
        if (auto* d = std::get_if<double>(&v)) text = std::to_string(*d);
        if (auto* b = std::get_if<bool>(&v)) text = *b ? "true" : "false";
        // Dates and times are all written in the full date-time form, so a time alone appears on
        // the day 1899-12-30 and a date alone at midnight.
        if (auto* t = std::get_if<DateTimeValue>(&v))
            text = test::JsonTemporal(FieldType::DateTime, *t);
        // An empty set prints [0], which keeps it apart from a missing one, printed as "-".
        if (auto* n = std::get_if<std::shared_ptr<const DataSet>>(&v))
            text = "[" + std::to_string(*n ? (*n)->RowCount() : 0) + "]";
        out += (i ? " " : "") + text;
    }
    return out;
}

TEST(JsonDataFile, ReadsRecordsWithTheirTypes) {
    // Fields is the expected signature, name:type pairs in field order. It shows the base type
    // only: "r8/Money" appears as r8 and "string(8)!" as string, so subtype, width and the
    // required mark are not compared here.
    struct Case {
        const char* Name;
        const char* Json;
        const char* Fields;
        std::vector<std::string> Rows;
    } cases[] = {
        {"inferred",
         R"([{"ID": "A1", "N": 3, "AMT": 1.5, "OK": true, "BIG": 5},
             {"ID": "A2", "N": -4, "AMT": 2, "OK": false, "BIG": 9000000000, "NOTE": null}])",
         "ID:string N:i4 AMT:r8 OK:boolean BIG:i8 NOTE:string",
         {"'A1' 3 1.500000 true 5 -", "'A2' -4 2.000000 false 9000000000 -"}},
        {"a key missing from a record is NULL; mixed kinds are text",
         R"([{"A": 1}, {"B": "x", "A": "two"}, {}])",
         "A:string B:string",
         {"'1' -", "'two' 'x'", "- -"}},
        {"declared types, a memo as plain text",
         R"({"fields": {"D": "date", "M": "r8/Money", "NOTE": "bin.hex/Text", "ID": "string(8)!"},
             "records": [{"ID": "x", "D": "2026-02-28", "M": 2.675, "NOTE": "Pay by the 31st"}]})",
         "D:date M:r8 NOTE:bin.hex ID:string",
         {"2026-02-28T00:00:00.000 2.675000 'Pay by the 31st' 'x'"}},
        {"records before fields",
         R"({"records": [{"T": "10:00:00.250"}], "fields": {"T": "time"}})",
         "T:time",
         {"1899-12-30T10:00:00.250"}},
        {"nested records, and an object as a set of one record",
         R"([{"ID": 1, "LINES": [{"Q": 2}, {"Q": 3, "U": "kg"}], "TO": {"CITY": "Köln"}},
             {"ID": 2, "LINES": []}])",
         "ID:i4 LINES:nested TO:nested",
         {"1 [2] [1]", "2 [0] -"}},
        {"an empty file of records", "[]", "", {}},
        {"a byte-order mark",
         "\xEF\xBB\xBF[{\"A\": \"\xE4\xBE\x9B\"}]",
         "A:string",
         {"'\xE4\xBE\x9B'"}},
    };
    // A column's type comes from all its records: 1.5 and 2 give r8, 5 and 9000000000 give i8, and
    // a column of nulls becomes string. A number next to a text makes the column string, and the
    // number 1 then reads as '1'. Declared fields keep the order of "fields", not that of the
    // record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto set = Read(c.Json);
        EXPECT_EQ(test::FieldSignature(*set), c.Fields);
        // Asserted because the loop below indexes c.Rows by the set's row count, and a surplus row
        // would run past its end.
        ASSERT_EQ(set->RowCount(), static_cast<int>(c.Rows.size()));
        for (int r = 0; r < set->RowCount(); ++r)
            EXPECT_EQ(RowText(*set, r), c.Rows[r]) << "row " << r;
    }
}

// Each parent row has its own nested set, but the fields are gathered over all of them. U occurs
// only in one line of the first record, and still the line of the second record has it, as NULL.
TEST(JsonDataFile, NestedRecordsAreTheirRecordsOwn) {
    auto set = Read(R"([{"ID": 1, "LINES": [{"Q": 2}, {"Q": 3, "U": "kg"}]},
                        {"ID": 2, "LINES": [{"Q": 7}]}])");
    const FieldDef& lines = set->Fields()[1];
    ASSERT_TRUE(lines.NestedFields);
    EXPECT_EQ(lines.NestedFields->size(), 2u);
    auto first = std::get<std::shared_ptr<const DataSet>>(set->Value(0, 1));
    auto second = std::get<std::shared_ptr<const DataSet>>(set->Value(1, 1));
    EXPECT_EQ(RowText(*first, 0), "2 -");
    EXPECT_EQ(RowText(*first, 1), "3 'kg'");
    EXPECT_EQ(RowText(*second, 0), "7 -");
}

TEST(JsonDataFile, MalformedFilesNameLineColumnAndPath) {
    // Message is a part of the expected text, so some cases leave out the position or the path. In
    // a path, $ is the whole document and records count from 0: $[1].L is the field L of the
    // second record.
    struct Case {
        const char* Name;
        const char* Json;
        const char* Message;
    } cases[] = {
        {"trailing comma", "[{\"A\": 1},\n ]",
         "data.json:2: column 2: syntax error while parsing value - unexpected ']'"},
        {"number too large for a whole number", "[{\"A\": 123456789012345678901234}]",
         "data.json:1: column 33: the number \"123456789012345678901234\" is too large for a whole "
         "number (at most 9223372036854775807) (at $[0].A)"},
        {"number too large", "[{\"A\": 1e999}]", "the number \"1e999\" is too large (at $[0].A)"},
        {"unsigned too large", "[{\"A\": 18446744073709551615}]", "is too large for a whole"},
        {"not records", "42",
         "data.json:1: column 3: a JSON data file holds an array of records (at $)"},
        {"a record that is not an object", "[{\"A\": 1}, 7]",
         "a record is an object, not a value (at $[0])"},
        {"a key twice", "[{\"A\": 1, \"A\": 2}]",
         "the key \"A\" appears twice in one record (at $[0].A)"},
        {"keys differing in case", "[{\"id\": 1}, {\"ID\": 2}]",
         "the keys \"id\" and \"ID\" differ only in letter case"},
        {"records and values in one field", "[{\"L\": [{\"Q\": 1}]}, {\"L\": 3}]",
         "the field holds records in one record and a value in another (at $[1].L)"},
        {"a value that is not its declared type",
         "{\"fields\": {\"D\": \"date\"},\n \"records\": [{\"D\": \"2026-13-40\"}]}",
         "data.json:2: column 32: field \"D\": \"2026-13-40\" is not a date"},
        {"an unknown declared type", "{\"fields\": {\"D\": \"datum\"}, \"records\": []}",
         "the field \"D\" has the unknown type \"datum\""},
        {"a required field without a value",
         "{\"fields\": {\"ID\": \"string!\"}, \"records\": [{\"ID\": \"a\"}, {}]}",
         "the required field \"ID\" has no value (at $[1].ID)"},
        {"an unknown key at the top", "{\"data\": []}",
         "the key \"data\" is not one of a JSON data file's (\"records\", \"fields\")"},
        {"no records", "{\"fields\": {}}",
         "data.json: the JSON data file has no \"records\" array"},
        {"not UTF-8", "[{\"A\": \"\xFF\"}]",
         "data.json:1: column 9: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8"},
        {"an unclosed array", "[{\"A\": 1}",
         "data.json:1: column 10: syntax error while parsing array - unexpected end of input"},
    };
    // 18446744073709551615 fits an unsigned 64-bit integer but not the signed one that whole
    // numbers are kept in, so it must be refused and not wrap to a negative value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            Read(c.Json);
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

// The text opens 10000 levels and closes none. The depth limit therefore has to be reported ahead
// of the missing end, and without using up the stack.
TEST(JsonDataFile, DeepNestingIsRefusedNotOverflowed) {
    std::string json;
    for (int i = 0; i < 10000; ++i)
        json += "[{\"A\":";
    try {
        Read(json);
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("records nest more than 32 levels deep"),
                  std::string::npos)
            << e.what();
    }
}

// The sample's packets written as JSON with their fields declared read back
// as the same values, field by field and row by row (nested sets included).
TEST(JsonDataFile, TheSamplesDataReadsTheSameAsItsPackets) {
    test::TempDir dir;
    // The assertions below leave the test at the first difference, so the trace is what tells
    // which sample file it was in.
    for (const char* name : test::kSampleDataFiles) {
        SCOPED_TRACE(name);
        auto packet = test::SampleDataSet(name);
        const std::string path = (dir / (std::string(name) + ".json")).string();
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before LoadDataSet opens it.
        std::ofstream(path) << test::DataSetAsJson(*packet);
        auto json = LoadDataSet(path);
        // Signature and row count are settled first, so that the same row and field numbers are
        // valid in both sets when the values are compared.
        ASSERT_EQ(test::FieldSignature(*json), test::FieldSignature(*packet));
        ASSERT_EQ(json->RowCount(), packet->RowCount());
        for (int r = 0; r < packet->RowCount(); ++r)
            for (int i = 0; i < static_cast<int>(packet->Fields().size()); ++i)
                ASSERT_EQ(json->Value(r, i), packet->Value(r, i))
                    << "row " << r << " field " << packet->Fields()[i].Name;
    }
}

} // namespace
} // namespace repex
