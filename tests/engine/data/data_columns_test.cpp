// Data sets' typed columns: every kind of value kept exactly as appended,
// the same values through the CSV and packet readers, a packet read in
// slices, and a file loaded through its mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/data/data_set.h"
#include "engine/data/field_value_parser.h"
#include "engine/data/mapped_data_file.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

using Values = std::vector<FieldValue>;

FieldDef Def(std::string name, FieldType type) {
    FieldDef def;
    def.Name = std::move(name);
    def.Type = type;
    return def;
}

std::shared_ptr<const DataSet> Nested(int n) {
    auto set = std::make_shared<DataSet>("n", std::vector<FieldDef>{Def("N", FieldType::Int32)});
    set->AddRow({int64_t{n}});
    return set;
}

// Two values are the same value: the same alternative and the same bits.
void ExpectSame(const FieldValue& got, const FieldValue& want, const std::string& where) {
    ASSERT_EQ(got.index(), want.index()) << where;
    if (auto* d = std::get_if<double>(&want)) {
        double g = std::get<double>(got);
        EXPECT_TRUE(std::memcmp(&g, d, sizeof g) == 0) << where << ": " << g << " vs " << *d;
    } else if (auto* n = std::get_if<std::shared_ptr<const DataSet>>(&want)) {
        EXPECT_EQ(std::get<std::shared_ptr<const DataSet>>(got), *n) << where;
    } else {
        EXPECT_TRUE(got == want) << where;
    }
}

TEST(DataColumn, KeepsEveryValueAsAppended) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int64_t big = std::numeric_limits<int64_t>::max();
    const struct {
        const char* Name;
        Values Column;
    } cases[] = {
        {"int32", {int64_t{1}, FieldValue{}, int64_t{-2147483648LL}, int64_t{2147483647}}},
        {"widened to 64 bits",
         {FieldValue{}, int64_t{5}, big, std::numeric_limits<int64_t>::min(), int64_t{-1}}},
        {"reals", {-0.0, 1.5, nan, FieldValue{}, 1e308, 5e-324}},
        {"booleans", {true, false, FieldValue{}, true}},
        {"date-times",
         {DateTimeValue{-86400000}, DateTimeValue{3'900'000'000'000}, FieldValue{},
          DateTimeValue{0}}},
        {"texts",
         {std::string(""), FieldValue{}, std::string("a\0b", 3), std::string("供應商 Kälte"),
          std::string(300, 'x'), std::string("\xFF\x00\x01", 3)}},
        {"leading NULLs", {FieldValue{}, FieldValue{}, std::string("late")}},
        {"all NULL", {FieldValue{}, FieldValue{}}},
        {"nested", {Nested(1), FieldValue{}, Nested(2)}},
        {"mixed kinds",
         {std::string("S1"), int64_t{3}, FieldValue{}, 2.5, true, DateTimeValue{7}, Nested(3)}},
        {"mixed after widening", {int64_t{1}, big, std::string("x")}},
    };
    for (const auto& c : cases) {
        DataColumn column;
        for (const FieldValue& v : c.Column)
            column.Append(v);
        DataColumn copy;
        for (size_t i = 0; i < column.Size(); ++i)
            copy.AppendFrom(column, i);
        copy.ShrinkToFit();
        ASSERT_EQ(column.Size(), c.Column.size()) << c.Name;
        for (size_t i = 0; i < c.Column.size(); ++i) {
            std::string where = std::string(c.Name) + " row " + std::to_string(i);
            ExpectSame(column.Value(i), c.Column[i], where);
            ExpectSame(copy.Value(i), c.Column[i], where + " (copied)");
            EXPECT_EQ(column.IsNull(i), c.Column[i].index() == 0) << where;
            for (size_t j = 0; j < c.Column.size(); ++j)
                EXPECT_EQ(column.Compare(i, j), CompareValues(c.Column[i], c.Column[j]))
                    << where << " against row " << j;
        }
    }
}

TEST(DataColumn, TextsAreViewsIntoOneArena) {
    DataColumn column;
    column.Reserve(3, 6);
    column.AppendText("abc");
    column.AppendNull();
    column.AppendText("def");
    EXPECT_TRUE(column.HoldsText());
    EXPECT_EQ(column.Text(0), "abc");
    EXPECT_EQ(column.Text(1), "");
    EXPECT_EQ(column.Text(2), "def");
    EXPECT_EQ(column.Text(0).data() + 3, column.Text(2).data());
}

TEST(DataSetRows, AddRowFillsMissingValuesWithNullAndCopiesRowsExactly) {
    DataSet set("s", {Def("A", FieldType::String), Def("B", FieldType::Double)});
    set.AddRow({std::string("x")});
    set.AddRow({std::string("y"), 2.5, int64_t{99}}); // a value past the fields is dropped
    DataSet copy("s", set.Fields());
    copy.AddRowFrom(set, 1);
    ASSERT_EQ(set.RowCount(), 2);
    EXPECT_TRUE(set.IsNull(0, 1));
    EXPECT_EQ(std::get<double>(copy.Value(0, 1)), 2.5);
    EXPECT_EQ(std::get<std::string>(copy.Value(0, 0)), "y");
    EXPECT_EQ(set.Compare(0, 1, 1), -1); // NULL first
}

// One record of every type, and one of NULLs, as CSV and as a packet.
const char* kCsv =
    "S:string,W:string.uni,FX:string(4)/FixedChar,B:i1,SM:i2,I:i4,L:i8,U:ui4,F:r4,D:r8,"
    "M:r8/Money,X:fixed,DA:date,T:time,DT:dateTime,OK:boolean,MEMO:bin.hex/Text,"
    "BLOB:bin.hex\n"
    "\"a,\"\"b\"\"\",供應商,AB  ,-128,-32768,-2147483648,-9223372036854775808,4294967295,0.1,"
    "-0,922337203685477.5807,3.25,19880412,23:59:59.999,2026-02-28T10:00:00000,TRUE,"
    "bm90ZQ==,AAEC/w==\n"
    ",,,,,,,,,,,,,,,,,\n";

const char* kPacketHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="S" fieldtype="string"/><FIELD attrname="W" fieldtype="string.uni"/>
<FIELD attrname="FX" fieldtype="string" SUBTYPE="FixedChar" WIDTH="4"/>
<FIELD attrname="B" fieldtype="i1"/><FIELD attrname="SM" fieldtype="i2"/>
<FIELD attrname="I" fieldtype="i4"/><FIELD attrname="L" fieldtype="i8"/>
<FIELD attrname="U" fieldtype="ui4"/><FIELD attrname="F" fieldtype="r4"/>
<FIELD attrname="D" fieldtype="r8"/><FIELD attrname="M" fieldtype="r8" SUBTYPE="Money"/>
<FIELD attrname="X" fieldtype="fixed"/><FIELD attrname="DA" fieldtype="date"/>
<FIELD attrname="T" fieldtype="time"/><FIELD attrname="DT" fieldtype="dateTime"/>
<FIELD attrname="OK" fieldtype="boolean"/><FIELD attrname="MEMO" fieldtype="bin.hex" SUBTYPE="Text"/>
<FIELD attrname="BLOB" fieldtype="bin.hex"/>
</FIELDS></METADATA><ROWDATA>
)";

const char* kPacketRows =
    R"(<ROW S="a,&quot;b&quot;" W="&#20379;應商" FX="AB  " B="-128" SM="-32768" I="-2147483648" )"
    R"(L="-9223372036854775808" U="4294967295" F="0.1" D="-0" M="922337203685477.5807" X="3.25" )"
    R"(DA="19880412" T="23:59:59.999" DT="20260228T10:00:00000" OK="TRUE" MEMO="bm90ZQ==" )"
    R"(BLOB="AAEC/w=="/>
<ROW/>
</ROWDATA></DATAPACKET>
)";

TEST(DataSetReaders, EveryFieldTypeHasTheSameValueThroughBothReaders) {
    auto csv = ReadCsvDataSet(kCsv, "d.csv");
    auto xml = ReadClientDataSet(std::string(kPacketHead) + kPacketRows, "d.xml");
    const Values expected = {std::string("a,\"b\""),
                             std::string("供應商"),
                             std::string("AB  "),
                             int64_t{-128},
                             int64_t{-32768},
                             int64_t{-2147483648LL},
                             std::numeric_limits<int64_t>::min(),
                             int64_t{4294967295LL},
                             0.1,
                             -0.0,
                             922337203685477.5807,
                             3.25,
                             MakeDateTime(1988, 4, 12),
                             MakeDateTime(1899, 12, 30, 23, 59, 59, 999),
                             MakeDateTime(2026, 2, 28, 10),
                             true,
                             std::string("note"),
                             std::string("\x00\x01\x02\xFF", 4)};
    for (const auto& set : {csv, xml}) {
        ASSERT_EQ(set->RowCount(), 2) << set->Source();
        ASSERT_EQ(set->Fields().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string where = set->Source() + " " + set->Fields()[i].Name;
            ExpectSame(set->Value(0, int(i)), expected[i], where);
            EXPECT_TRUE(set->IsNull(1, int(i))) << where;
            EXPECT_TRUE(std::holds_alternative<std::monostate>(set->Value(1, int(i)))) << where;
        }
    }
}

TEST(DataSetReaders, CsvKeepsEmbeddedNulsAndInfersOverTheWholeFile) {
    // The last record decides: a column of whole numbers with one real.
    std::string text = std::string("T,N,R\n") + std::string("a\0b", 3) + ",1,2\n\"\",2,3.5\n";
    auto set = ReadCsvDataSet(text, "n.csv");
    EXPECT_EQ(std::get<std::string>(set->Value(0, 0)), std::string("a\0b", 3));
    EXPECT_EQ(std::get<std::string>(set->Value(1, 0)), ""); // quoted empty: a text, not NULL
    EXPECT_EQ(set->Fields()[1].Type, FieldType::Int32);
    EXPECT_EQ(set->Fields()[2].Type, FieldType::Double);
    EXPECT_EQ(std::get<double>(set->Value(0, 2)), 2.0);
}

// A packet of some megabytes is read in slices; the values are those of
// every row, a change-log pair across a slice's end is merged, nested sets
// come with their rows, and errors name the right line. The row that ends
// the first slice (the first to end 1 MiB or more into ROWDATA) is written
// as an original followed by its change; `pairAt` says which row that is.
std::string LargePacket(int rows, int* pairAt = nullptr) {
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="ID" fieldtype="string" required="true"/><FIELD attrname="N" fieldtype="i4"/>
<FIELD attrname="AMT" fieldtype="r8"/>
<FIELD attrname="LINES" fieldtype="nested"><FIELDS><FIELD attrname="K" fieldtype="i4"/></FIELDS></FIELD>
</FIELDS></METADATA>
<ROWDATA>
)";
    const size_t begin = text.size() - 1;
    bool paired = pairAt == nullptr;
    for (int i = 0; i < rows; ++i) {
        std::string id = "R" + std::to_string(i), n = std::to_string(i);
        std::string row = "<ROW ID=\"" + id + "\" N=\"" + n + "\" AMT=\"" + n + ".25\"";
        row += i % 1000 == 0 ? "><LINES><ROWLINES K=\"" + n + "\"/></LINES></ROW>" : "/>";
        std::string original = "<ROW RowState=\"1\" ID=\"" + id + "\" N=\"-1\" AMT=\"0.5\"/>";
        if (!paired && text.size() + original.size() - begin >= (1u << 20)) {
            text += original + "\n<ROW RowState=\"8\" N=\"" + n + "\"/>\n";
            *pairAt = i;
            paired = true;
            continue;
        }
        text += row + "\n";
    }
    return text + "</ROWDATA>\n</DATAPACKET>\n";
}

TEST(DataSetReaders, LargePacketIsReadInSlicesWithTheSameValues) {
    const int rows = 100000;
    int pairAt = -1;
    std::string text = LargePacket(rows, &pairAt);
    ASSERT_GT(pairAt, 0);
    auto set = ReadClientDataSet(text, "big.xml");
    ASSERT_EQ(set->RowCount(), rows);
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(std::get<std::string>(set->Value(i, 0)), "R" + std::to_string(i));
        ASSERT_EQ(std::get<int64_t>(set->Value(i, 1)), i); // the change's N at pairAt
        ASSERT_EQ(std::get<double>(set->Value(i, 2)), i == pairAt ? 0.5 : i + 0.25);
        auto lines = std::get<std::shared_ptr<const DataSet>>(set->Value(i, 3));
        ASSERT_EQ(lines->RowCount(), i % 1000 == 0 && i != pairAt ? 1 : 0) << i;
        if (lines->RowCount()) {
            ASSERT_EQ(std::get<int64_t>(lines->Value(0, 0)), i);
        }
    }
}

TEST(DataSetReaders, LargePacketErrorsAreTheFirstInTheFile) {
    std::string text = LargePacket(100000);
    // A bad number in the first slice, a row that is not closed in the last.
    std::string bad = text;
    bad.replace(bad.find("AMT=\"10.25\""), 11, "AMT=\"x\"    ");
    size_t line = std::count(bad.begin(), bad.begin() + bad.find("AMT=\"x\""), '\n') + 1;
    try {
        ReadClientDataSet(bad, "big.xml");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()).find("big.xml:" + std::to_string(line) + ": field \"AMT\""),
                  0u)
            << e.what();
    }
    // Left open, the last row takes ROWDATA's end tag for its own: only the
    // parse of that slice finds it, after the first slice's bad number.
    bad.replace(bad.rfind("/>"), 2, ">");
    try {
        ReadClientDataSet(bad, "big.xml");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("malformed XML"), std::string::npos) << e.what();
    }
}

TEST(DataSetReaders, MappedFileLoadsAsItsBytesRead) {
    test::TempDir dir;
    std::string csv = "ID,AMT\n";
    for (int i = 0; i < 300000; ++i) // over the readers' progress step of 8 MiB
        csv += "R" + std::to_string(i) + "-long-enough-to-make-the-file-large," +
               std::to_string(i) + ".5\n";
    std::string packet = LargePacket(50000);
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"d.csv", csv}, {"d.xml", packet}}) {
        auto loaded = LoadDataSet(dir.Write(name, bytes));
        auto read = name == "d.csv" ? ReadCsvDataSet(bytes, "x") : ReadClientDataSet(bytes, "x");
        ASSERT_EQ(loaded->RowCount(), read->RowCount()) << name;
        for (int r = 0; r < read->RowCount(); r += 997)
            for (int f = 0; f < int(read->Fields().size()); ++f)
                if (read->Fields()[f].Type != FieldType::Nested) {
                    ASSERT_TRUE(loaded->Value(r, f) == read->Value(r, f)) << name << " " << r;
                }
    }
}

// Another program cutting the file short while it is mapped: the pages past
// the new end read as zeros and the mapping says so, instead of SIGBUS
// ending the process.
TEST(DataSetReaders, MappedFileCutShortIsNoticedNotFatal) {
    test::TempDir dir;
    const std::string path = dir.Write("cut.csv", std::string(64 * 1024, 'x'));
    auto mapped = MappedDataFile::Open(path, 1 << 20);
    auto untouched = MappedDataFile::Open(dir.Write("whole.csv", "ID\n1\n"), 1 << 20);
    ASSERT_TRUE(mapped && untouched);
    std::filesystem::resize_file(path, 100);
    std::string_view bytes = mapped->Bytes();
    EXPECT_EQ(bytes[10], 'x');
    EXPECT_FALSE(mapped->Truncated());
    EXPECT_EQ(bytes[40000], '\0');
    EXPECT_TRUE(mapped->Truncated());
    EXPECT_FALSE(untouched->Truncated());
    // Released pages come back from the file, and are gone the same way.
    mapped->Release(64 * 1024);
    EXPECT_EQ(bytes[60000], '\0');
}

} // namespace
} // namespace repex
