// Splitting loaded data by a master field: groups in the order values first
// appear, views holding only a group's masters and their linked details, and
// a clear error for a field the master pipeline lacks.
#include "engine/data/record_split.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace {

using namespace repex;

std::shared_ptr<const DataSet> Table(const std::string& source,
                                     const std::vector<std::string>& names,
                                     const std::vector<std::vector<FieldValue>>& rows) {
    std::vector<FieldDef> fields;
    for (const std::string& n : names) {
        FieldDef f;
        f.Name = n;
        f.Width = 10;
        fields.push_back(f);
    }
    auto data = std::make_shared<DataSet>(source, fields);
    for (const auto& r : rows)
        data->AddRow(r);
    return data;
}

LoadedDataSets Sample() {
    LoadedDataSets data;
    data.Master = Table("bills.xml", {"PROVIDER_ID", "REGION"},
                        {{std::string("S2"), std::string("north")},
                         {std::string("S1"), std::string("south")},
                         {std::string("S3"), std::string("north")},
                         {std::string("S4"), FieldValue{}}});
    data.Detail = Table("invoices.xml", {"PROVIDER_ID", "INVOICE_ID"},
                        {{std::string("S1"), std::string("i1")},
                         {std::string("S3"), std::string("i2")},
                         {std::string("S2"), std::string("i3")},
                         {std::string("S3"), std::string("i4")}});
    return data;
}

std::vector<std::string> Column(const DataSet& data, int field) {
    std::vector<std::string> values;
    for (int r = 0; r < data.RowCount(); ++r)
        values.push_back(std::get<std::string>(data.Value(r, field)));
    return values;
}

TEST(RecordSplit, GroupsInFirstAppearanceOrderWithTheirOwnDetails) {
    const LoadedDataSets data = Sample();
    RecordSplit split(data, "region");
    ASSERT_EQ(split.Groups().size(), 3u);
    EXPECT_EQ(split.Groups()[0].Key, "north");
    EXPECT_EQ(split.Groups()[1].Key, "south");
    EXPECT_EQ(split.Groups()[2].Key, std::nullopt); // NULL is a group of its own
    EXPECT_EQ(split.Groups()[0].MasterRows, (std::vector<int>{0, 2}));

    LoadedDataSets north = split.ViewOf(split.Groups()[0]);
    EXPECT_EQ(Column(*north.Master, 0), (std::vector<std::string>{"S2", "S3"}));
    // The details of both masters, in file order.
    EXPECT_EQ(Column(*north.Detail, 1), (std::vector<std::string>{"i2", "i3", "i4"}));
    EXPECT_EQ(split.FieldText(split.Groups()[0], 0), "S2");
    LoadedDataSets none = split.ViewOf(split.Groups()[2]);
    EXPECT_EQ(none.Detail->RowCount(), 0);
    EXPECT_EQ(data.Master->RowCount(), 4); // the loaded data stays whole
}

TEST(RecordSplit, AFieldThePipelineLacksIsAnError) {
    LoadedDataSets data = Sample();
    try {
        RecordSplit split(data, "NOPE");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.File(), "bills.xml");
        EXPECT_NE(e.Problem().find("\"NOPE\""), std::string::npos);
    }
    // With the host's field lists, the data's own fields are offered too.
    data.DeclaredFields = true;
    EXPECT_NO_THROW(RecordSplit(data, "REGION"));
    EXPECT_NO_THROW(RecordSplit(data, "provider_id"));
}

} // namespace
