// The configuration file: keys, relative paths from the file's directory,
// the key default, the code page, and a missing file.
#include <gtest/gtest.h>

#include "engine/data/report_data_sources.h"
#include "engine/engine_test_support.h"
#include "engine/template/rpttemp_config.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// Writes small ini files to a temporary folder, reads them back as a configuration and checks the
// members, the data sources made from them, and the errors for input that cannot be read.
TEST(RptTempConfig, ReadsKeysAndResolvesPathsFromItsDirectory) {
    test::TempDir dir;
    std::string ini =
        dir.Write("rpttemp.ini", "[rpttemp]\npath=layouts/bills.xml\ntempfile=data/m.xml\n"
                                 "tempfile2=\ntempfile1=/abs/d.xml\nKey=SUPPLIER\nCodePage=950\n");
    RptTempConfig c = ReadRptTempConfig(ini);
    // The folder differs from run to run, so the expected paths are built from the ini's own.
    // "/abs/d.xml" is absolute and stays as written, and the empty tempfile2 stays empty instead
    // of turning into the folder's path.
    std::string base = std::filesystem::path(ini).parent_path().string();
    EXPECT_EQ(c.TemplateFile, base + "/layouts/bills.xml");
    EXPECT_EQ(c.MasterFile, base + "/data/m.xml");
    EXPECT_EQ(c.AuxFile, "");
    EXPECT_EQ(c.DetailFile, "/abs/d.xml");
    EXPECT_EQ(c.Key, "SUPPLIER");
    EXPECT_EQ(c.CodePage, 950);
    EXPECT_EQ(c.OemCodePage, 0); // paired with CodePage
    DataSourceFiles files = DataSourcesOf(c);
    EXPECT_EQ(files.Key, "SUPPLIER");
    EXPECT_TRUE(files.DeclaredFields);
}

TEST(RptTempConfig, EmptyKeyIsProviderIdAndCodePageDefaults) {
    test::TempDir dir;
    RptTempConfig c =
        ReadRptTempConfig(dir.Write("rpttemp.ini", "[rpttemp]\ntempfile=m.xml\nKey=\n"));
    // The key is present but blank, and still gives the default. The absent path likewise leaves
    // TemplateFile empty, with no folder put before it.
    EXPECT_EQ(c.Key, "PROVIDER_ID");
    EXPECT_EQ(c.CodePage, 1252);
    EXPECT_EQ(c.TemplateFile, "");
}

TEST(RptTempConfig, BadFilesAreErrors) {
    EXPECT_THROW(ReadRptTempConfig("/nonexistent/rpttemp.ini"), InputError);
    test::TempDir dir;
    // A code page that is not a number is refused, not replaced by the default.
    EXPECT_THROW(ReadRptTempConfig(dir.Write("a.ini", "[rpttemp]\nCodePage=big5\n")), InputError);
    EXPECT_THROW(ReadRptTempConfig(dir.Write("b.ini", "[rpttemp]\nOemCodePage=dos\n")), InputError);
}

TEST(RptTempConfig, OemCodePageIsRead) {
    test::TempDir dir;
    RptTempConfig c = ReadRptTempConfig(
        dir.Write("rpttemp.ini", "[rpttemp]\ntempfile=m.xml\nCodePage=1251\nOemCodePage=855\n"));
    EXPECT_EQ(c.CodePage, 1251);
    EXPECT_EQ(c.OemCodePage, 855);
}

} // namespace
} // namespace repex
