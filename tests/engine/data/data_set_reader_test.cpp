// The data readers: the client data set's XML form and CSV, their types,
// NULLs, change-log row states, encodings, and the errors for bad files.
#include <gtest/gtest.h>

#include "engine/data/data_set.h"
#include "engine/data/display_format.h"
#include "engine/data/field_value_parser.h"
#include "engine/engine_test_support.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// Feeds small hand-written inputs to the client data set and CSV readers and checks the fields,
// rows and values they give back, then checks the formatters that turn values into text. Good
// input is compared cell by cell through Value(row, field), both counted from zero. Bad input runs
// through tables of cases, each expecting an InputError whose message contains a given text. Typed
// values are taken out with std::get, which throws when the variant holds another type, so such a
// check covers the stored type as well as the value. The packet below serves the first test.
const char* kPacket = R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0">
<METADATA><FIELDS>
<FIELD attrname="ID" fieldtype="string" WIDTH="10" required="true"/>
<FIELD attrname="CODE" fieldtype="string" SUBTYPE="FixedChar" WIDTH="6"/>
<FIELD attrname="NAME" fieldtype="string.uni" WIDTH="100"/>
<FIELD attrname="SMALL" fieldtype="i2"/>
<FIELD attrname="COUNT" fieldtype="i4"/>
<FIELD attrname="BIG" fieldtype="i8"/>
<FIELD attrname="AMT" fieldtype="r8"/>
<FIELD attrname="PRICE" fieldtype="r8" SUBTYPE="Money"/>
<FIELD attrname="RATE" fieldtype="fixed" DECIMALS="2" WIDTH="10"/>
<FIELD attrname="OK" fieldtype="boolean"/>
<FIELD attrname="D" fieldtype="date"/>
<FIELD attrname="T" fieldtype="time"/>
<FIELD attrname="DT" fieldtype="dateTime"/>
<FIELD attrname="NOTE" fieldtype="bin.hex" SUBTYPE="Text"/>
<FIELD attrname="LINES" fieldtype="nested"><FIELDS><FIELD attrname="N" fieldtype="i4"/></FIELDS><PARAMS/></FIELD>
</FIELDS><PARAMS LCID="1028"/></METADATA>
<ROWDATA>
<ROW ID="A1" CODE="X1    " NAME="&#20379;&#25033;&#21830;" SMALL="-5" COUNT="12" BIG="9000000000" AMT="1.5" PRICE="2.675" RATE="3.25" OK="TRUE" D="19880412" T="10:00:00000" DT="19880503T12:00:00000" NOTE="bm90ZQ=="><LINES><ROWLINES N="1"/><ROWLINES N="2"/></LINES></ROW>
<ROW RowState="4" ID="A2"/>
<ROW RowState="2" ID="GONE"/>
<ROW RowState="1" ID="A3" AMT="1"/>
<ROW RowState="8" AMT="7"/>
</ROWDATA>
</DATAPACKET>
)";

// Field numbers follow the order of the FIELD elements in kPacket, from 0 for ID to 14 for LINES,
// so a field inserted in the middle shifts the indexes used here.
TEST(ClientDataSetReader, ReadsTypesValuesNullsAndRowStates) {
    auto set = ReadClientDataSet(kPacket, "bills.xml");
    // The packet has five ROW elements: A1 without a state, A2 with state 4, GONE with state 2, A3
    // with state 1 and a change with state 8. Dropping GONE and joining the last two leaves rows 0
    // to 2.
    ASSERT_EQ(set->RowCount(), 3); // the deleted row is no data; A3 merged with its change
    const auto& f = set->Fields();
    // Asserted because f is indexed below and a shorter list would be read past its end. The field
    // N inside LINES belongs to the nested set and does not add to the 15.
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[1].Type, FieldType::FixedChar);
    EXPECT_EQ(f[7].Type, FieldType::Currency);
    EXPECT_EQ(f[8].Type, FieldType::Bcd);
    EXPECT_EQ(f[8].Decimals, 2);
    EXPECT_TRUE(f[0].Required);
    EXPECT_EQ(std::get<std::string>(set->Value(0, 2)), "供應商");
    // Whole numbers come back as int64_t whatever their declared width: SMALL is an i2 and BIG an
    // i8. The value of BIG does not fit in 32 bits, so a narrower step on the way would show.
    EXPECT_EQ(std::get<int64_t>(set->Value(0, 3)), -5);
    EXPECT_EQ(std::get<int64_t>(set->Value(0, 5)), 9000000000LL);
    EXPECT_DOUBLE_EQ(std::get<double>(set->Value(0, 6)), 1.5);
    EXPECT_TRUE(std::get<bool>(set->Value(0, 9)));
    // An empty format string selects the default form for the type, so these three lines check the
    // parsed value and that default together.
    EXPECT_EQ(FormatValue(set->Value(0, 10), FieldType::Date, ""), "1988/04/12");
    EXPECT_EQ(FormatValue(set->Value(0, 11), FieldType::Time, ""), "10:00:00");
    EXPECT_EQ(FormatValue(set->Value(0, 12), FieldType::DateTime, ""), "1988/05/03 12:00:00");
    // NOTE is declared bin.hex, yet its attribute holds Base64 text; the reader has to hand back
    // the decoded bytes.
    EXPECT_EQ(std::get<std::string>(set->Value(0, 13)), "note");
    // A nested field holds a whole DataSet of its own, built from the ROWLINES elements. Row 1,
    // field 0 is therefore the N of the second ROWLINES.
    auto nested = std::get<std::shared_ptr<const DataSet>>(set->Value(0, 14));
    ASSERT_EQ(nested->RowCount(), 2);
    EXPECT_EQ(std::get<int64_t>(nested->Value(1, 0)), 2);
    // A missing attribute is NULL.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(set->Value(1, 6)));
    EXPECT_EQ(std::get<std::string>(set->Value(2, 0)), "A3");
    // The change with state 8 carries only AMT="7". It replaces the 1 of the row before it, while
    // the ID it does not mention stays A3.
    EXPECT_DOUBLE_EQ(std::get<double>(set->Value(2, 6)), 7.0);
    // LCID is the one attribute of the outer PARAMS; the empty PARAMS inside LINES adds nothing
    // here.
    EXPECT_EQ(set->Params.size(), 1u);
}

// The same bytes are read twice, and only the XML declaration put in front of them differs.
TEST(ClientDataSetReader, DecodesDeclaredAndUndeclaredEncodings) {
    // Big5 bytes of 供應 under a declared encoding, and under none with the
    // ANSI code page set to 950.
    std::string big5 = "\xA8\xD1\xC0\xB3";
    // The body has no XML declaration of its own, because one is valid only at the very start of a
    // document and each read below prepends a different one.
    std::string body =
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "</FIELDS></METADATA><ROWDATA><ROW N=\"" +
        big5 + "\"/></ROWDATA></DATAPACKET>";
    auto declared = ReadClientDataSet("<?xml version=\"1.0\" encoding=\"big5\"?>" + body, "a.xml");
    EXPECT_EQ(std::get<std::string>(declared->Value(0, 0)), "供應");
    // The settings are shared with the other tests in the process, so the code page is remembered
    // here and put back after the read that depends on it.
    int saved = Settings().AnsiCodePage;
    Settings().AnsiCodePage = 950;
    auto undeclared =
        ReadClientDataSet("<?xml version=\"1.0\" standalone=\"yes\"?>" + body, "b.xml");
    Settings().AnsiCodePage = saved;
    EXPECT_EQ(std::get<std::string>(undeclared->Value(0, 0)), "供應");
}

TEST(ClientDataSetReader, ReadsUtf16WithAByteOrderMark) {
    // There is no XML declaration here, so the byte-order mark added below is the only statement
    // of the encoding.
    std::string xml =
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"string.uni\"/></FIELDS>"
        "</METADATA><ROWDATA><ROW N=\"\xE4\xBE\x9B\"/></ROWDATA></DATAPACKET>";
    // UTF-8 to UTF-16LE by hand: ASCII and one BMP character.
    std::string utf16 = "\xFF\xFE";
    // The loop knows just two kinds of input: ASCII, widened as it is, and the lead byte 0xE4,
    // taken to start the one Chinese character. Any other non-ASCII text put into xml would be
    // widened byte by byte and come out wrong.
    for (size_t i = 0; i < xml.size(); ++i) {
        // The byte must be unsigned: where char is signed, 0xE4 would be negative and the
        // comparison below would not match.
        unsigned char c = xml[i];
        char16_t u = c;
        if (c == 0xE4) {
            u = 0x4F9B; // 供
            // Skips the two continuation bytes; the loop's own increment passes the lead byte.
            i += 2;
        }
        // Little-endian order puts the low byte first: 0x4F9B is written as 9B 4F, and an ASCII
        // "<" as 3C 00.
        utf16.push_back(static_cast<char>(u & 0xFF));
        utf16.push_back(static_cast<char>(u >> 8));
    }
    auto set = ReadClientDataSet(utf16, "u16.xml");
    EXPECT_EQ(std::get<std::string>(set->Value(0, 0)), "供");
}

// One bad file for the client data set or the CSV test. Expected is searched for inside the
// message, so it may stop before the message ends.
struct BadInput {
    const char* Name;
    std::string Content;
    std::string Expected; // in the message
};

TEST(ClientDataSetReader, BadFilesNameFileLineAndProblem) {
    const std::string head =
        "<DATAPACKET>\n<METADATA><FIELDS>\n<FIELD attrname=\"ID\" fieldtype=\"string\" "
        "required=\"true\"/>\n"
        "<FIELD attrname=\"AMT\" fieldtype=\"r8\"/>\n</FIELDS></METADATA>\n<ROWDATA>\n";
    const BadInput cases[] = {
        {"malformed XML", head + "<ROW ID=\"1\"\n</ROWDATA></DATAPACKET>",
         "d.xml:8: malformed XML"},
        {"wrong root", "<PACKET/>", "d.xml:1: the root element must be DATAPACKET"},
        {"unknown type",
         "<DATAPACKET><METADATA><FIELDS>\n<FIELD attrname=\"X\" "
         "fieldtype=\"r16\"/></FIELDS></METADATA></DATAPACKET>",
         "d.xml:2: the field \"X\" has the unknown fieldtype \"r16\""},
        {"not a number", head + "<ROW ID=\"1\" AMT=\"12,5\"/>\n</ROWDATA></DATAPACKET>",
         "d.xml:7: field \"AMT\": \"12,5\" is not a number"},
        {"missing required", head + "<ROW ID=\"1\"/>\n<ROW AMT=\"2\"/>\n</ROWDATA></DATAPACKET>",
         "d.xml:8: the required field \"ID\" has no value"},
        {"unknown field", head + "<ROW ID=\"1\" TAX=\"2\"/>\n</ROWDATA></DATAPACKET>",
         "d.xml:7: the row has a value for \"TAX\""},
        {"bad date",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"D\" "
         "fieldtype=\"date\"/></FIELDS></METADATA>\n"
         "<ROWDATA><ROW D=\"19881341\"/></ROWDATA></DATAPACKET>",
         "d.xml:2: field \"D\": \"19881341\" is not a date"},
        // A NUL would cut the value short without a word.
        {"NUL reference", head + "<ROW ID=\"1\"/>\n<ROW ID=\"ab&#0;cd\"/>\n</ROWDATA></DATAPACKET>",
         "d.xml:8: a NUL character (&#0;) is not allowed in XML"},
        {"NUL hex reference", head + "<ROW ID=\"&#x000;\"/>\n</ROWDATA></DATAPACKET>",
         "d.xml:7: a NUL character"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ReadClientDataSet(c.Content, "d.xml");
            // Reached only when the reader accepts the bad file. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
        }
    }
}

// LoadDataSet takes a path, unlike the Read functions, which take the content and a name for
// messages. The error has to carry the path in File() as well as say what is wrong.
TEST(DataSetLoading, MissingFileIsAnErrorNamingIt) {
    try {
        LoadDataSet("/nonexistent/bills.xml");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.File(), "/nonexistent/bills.xml");
        EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos);
    }
}

// A header cell may declare its column as name:type, with a width in parentheses, a subtype after
// a slash and "!" for required. Columns without a type get one from their cells.
TEST(CsvReader, TypedAndInferredColumns) {
    test::TempDir dir;
    // The content starts with a UTF-8 byte-order mark and ends its records with CRLF. The first
    // NOTE has a comma, doubled quotes and a line break inside its quotes, so that record covers
    // two lines and still counts as one row.
    std::string path =
        dir.Write("inv.csv", "\xEF\xBB\xBFID:string(10)!,AMT:r8/Money,N,X,FLAG,WHEN:date,NOTE\r\n"
                             "P1,1.25,3,2.5,true,2026-01-05,\"a, \"\"quoted\"\"\nline\"\r\n"
                             "P2,,4,7,false,20260106,\"\"\r\n");
    auto set = LoadDataSet(path);
    ASSERT_EQ(set->RowCount(), 2);
    const auto& f = set->Fields();
    EXPECT_EQ(f[0].Type, FieldType::String);
    EXPECT_EQ(f[0].Width, 10);
    EXPECT_TRUE(f[0].Required);
    EXPECT_EQ(f[1].Type, FieldType::Currency);
    // N holds 3 and 4 and becomes a whole number. X holds 2.5 and 7, and the single fraction makes
    // the whole column Double. FLAG holds only true and false.
    EXPECT_EQ(f[2].Type, FieldType::Int32);
    EXPECT_EQ(f[3].Type, FieldType::Double);
    EXPECT_EQ(f[4].Type, FieldType::Boolean);
    EXPECT_EQ(f[5].Type, FieldType::Date);
    EXPECT_EQ(f[6].Type, FieldType::String);
    EXPECT_EQ(std::get<std::string>(set->Value(0, 6)), "a, \"quoted\"\nline");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(set->Value(1, 1))); // empty cell: NULL
    EXPECT_EQ(std::get<std::string>(set->Value(1, 6)), "");                // "" : empty string
    // The two WHEN cells are written differently, 2026-01-05 and 20260106, and both are read as
    // dates.
    EXPECT_EQ(FormatValue(set->Value(1, 5), FieldType::Date, "yyyy-mm-dd"), "2026-01-06");
}

TEST(CsvReader, BadFilesNameLineAndProblem) {
    const BadInput cases[] = {
        {"empty", "", "c.csv:1: the CSV file is empty"},
        {"unknown type", "A:r9\n1\n", "c.csv:1: the column \"A\" has the unknown type \"r9\""},
        {"short record", "A,B\n1,2\n3\n", "c.csv:3: the record has 1 fields, the header 2"},
        {"bad number", "A:i4\n1\nx\n", "c.csv:3: field \"A\": \"x\" is not a whole number"},
        {"missing required", "A!,B\n1,2\n,3\n", "c.csv:3: the required field \"A\" has no value"},
        {"unclosed quote", "A\n\"abc\n", "c.csv:2: a quoted field is not closed"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ReadCsvDataSet(c.Content, "c.csv");
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
        }
    }
}

// Files written the way spreadsheet programs of other locales write them:
// the delimiter, quote, decimal comma and day order each change what a
// cell holds, and a sniffed delimiter is the one the header holds most of.
TEST(CsvReader, DialectsSplitAndReadTheirCells) {
    // The Dialect initialisers give, in order, the delimiter, the quote, whether the comma is the
    // decimal sign, and the date order. A delimiter of 0 asks the reader to find it from the
    // header.
    struct Case {
        const char* Name;
        const char* Content;
        CsvDialect Dialect;
        char Delimiter;
        const char* Amount; // the AMT of the second record, formatted "0.00"
        const char* Date;   // its D, formatted "yyyy-mm-dd"
    } cases[] = {
        {"comma, sniffed",
         "ID,AMT:r8,D:date\nA,1.5,2026-02-01\nB,-2.25,2026-02-28\n",
         {},
         ',',
         "-2.25",
         "2026-02-28"},
        {"semicolon, sniffed, decimal comma, d.m.y",
         "ID;AMT;D:date\nA;1.234,50;01.02.2026\nB;-1.234,25;28.02.2026\n",
         {0, '"', true, DateOrder::DMY},
         ';',
         "-1234.25",
         "2026-02-28"},
        {"tab, m/d/y",
         "ID\tAMT:r8\tD:date\nA\t1\t02/01/2026\nB\t7.5\t02/28/2026\n",
         {0, '"', false, DateOrder::MDY},
         '\t',
         "7.50",
         "2026-02-28"},
        {"single quotes hold the delimiter",
         "ID;AMT:r8;D:date\n'A;1';1;2026-02-01\nB;3;2026-02-28\n",
         {';', '\'', false, DateOrder::YMD},
         ';',
         "3.00",
         "2026-02-28"},
        {"a quoted header comma is not counted",
         "\"I,D\";AMT:r8;D:date\nA;1;2026-02-01\nB;2;2026-02-28\n",
         {},
         ';',
         "2.00",
         "2026-02-28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto set = ReadCsvDataSet(c.Content, "d.csv", c.Dialect);
        ASSERT_EQ(set->RowCount(), 2);
        EXPECT_EQ(set->CsvDelimiter, c.Delimiter);
        EXPECT_EQ(set->CsvDelimiterSniffed, c.Dialect.Delimiter == 0);
        // In the semicolon case AMT has no declared type, so it is numeric only if the decimal
        // comma is honoured while inferring: "-1.234,25" must read as -1234.25, with the dot as a
        // group separator.
        EXPECT_TRUE(IsNumeric(set->Fields()[1].Type));
        EXPECT_EQ(FormatValue(set->Value(1, 1), set->Fields()[1].Type, "0.00"), c.Amount);
        EXPECT_EQ(FormatValue(set->Value(1, 2), FieldType::Date, "yyyy-mm-dd"), c.Date);
    }
    // With a decimal comma a column that is not a number keeps its text.
    auto set = ReadCsvDataSet("NAME;CODE\nA;1,2,3\nB;x\n", "d.csv", {0, '"', true});
    EXPECT_EQ(std::get<std::string>(set->Value(0, 1)), "1,2,3");
    // A short record names the delimiter it was split at.
    try {
        // The header has one semicolon and no comma, so the semicolon is chosen and "3,4" stays a
        // single field where two are needed.
        ReadCsvDataSet("A;B\n1;2\n3,4\n", "d.csv");
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "d.csv:3: the record has 1 fields, the header 2 (fields separated by "
                      "semicolon, as the header line suggests)"),
                  std::string::npos)
            << e.what();
    }
}

// The mapping is not one to one: String and WideString share dtString, and Currency and Bcd share
// dtCurrency, while each integer width has its own type.
TEST(FieldTypes, DecideTheDataTypeOfPrintedText) {
    struct Case {
        FieldType Type;
        TppDataType Expected;
    } cases[] = {
        {FieldType::String, TppDataType::dtString},
        {FieldType::WideString, TppDataType::dtString},
        {FieldType::Int16, TppDataType::dtInteger},
        {FieldType::Int32, TppDataType::dtLongint},
        {FieldType::Int64, TppDataType::dtLargeInt},
        {FieldType::Double, TppDataType::dtDouble},
        {FieldType::Currency, TppDataType::dtCurrency},
        {FieldType::Bcd, TppDataType::dtCurrency},
        {FieldType::Boolean, TppDataType::dtBoolean},
        {FieldType::Date, TppDataType::dtDate},
        {FieldType::DateTime, TppDataType::dtDateTime},
        {FieldType::Memo, TppDataType::dtMemo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FieldTypeName(c.Type));
        EXPECT_EQ(DataTypeOf(c.Type), c.Expected);
    }
}

TEST(DisplayFormat, NumbersAndDates) {
    // Sections separated by semicolons serve positive, negative and zero values, and a negative
    // section supplies its own sign: -12.5 prints as ($12.50). The double nearest 2.675 lies
    // slightly below it, yet 2.68 is expected, so plain binary rounding would fail. A value that
    // rounds to zero, such as -0.004, loses its minus sign.
    struct Case {
        const char* Format;
        double Value;
        const char* Expected;
    } cases[] = {
        {"#,0.00", 1234567.891, "1,234,567.89"},
        {"#,0.00", 2.675, "2.68"},
        {"0.00", -0.004, "0.00"},
        {"#,##0", 999.5, "1,000"},
        {"0000", 42, "0042"},
        {"#.##", 3.1, "3.1"},
        {"$#,0.00;($#,0.00)", -12.5, "($12.50)"},
        {"0.0;-0.0;'zero'", 0, "zero"},
        {"#", 0, ""},
        {"0.00", 1e-20, "0.00"},
        {"#,0", -1234, "-1,234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected);
    }
    // The last argument is milliseconds; 12 must print as 012 under zzz.
    DateTimeValue t = MakeDateTime(2026, 3, 7, 14, 5, 9, 12);
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t), "2026/03/07 14:05:09.012");
    EXPECT_EQ(FormatDateTime("d mmm yy, dddd", t), "7 Mar 26, Saturday");
    EXPECT_EQ(FormatDateTime("hh:mm", t), "14:05"); // m after h is minutes
}

} // namespace
} // namespace repex
