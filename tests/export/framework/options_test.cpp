/*
 * Checks the export options kept in one global holder and the ways to change them: the
 * TExportOptions component, the two presets and the setters by name. Values written by one route
 * are read back from the holder, which shows that the routes share the same state. Some tests also
 * follow the DeviceRegistry, because an options object with a device class registers or removes
 * that writer as its Visible setting changes. Holder and registry outlive a test, so the fixture
 * resets both.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "device/device_registry.h"
#include "export/framework/device_options.h"
#include "export/framework/option_presets.h"
#include "export/framework/options_component.h"
#include "export/framework/probe_device.h"
#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex {
namespace {

class OptionsTest : public ::testing::Test {
protected:
    // Dropping the holder makes the next GlobalExportOptions() call start again from the initial
    // values, whatever ran before.
    void SetUp() override { FreeGlobalExportOptions(); }
    void TearDown() override {
        FreeGlobalExportOptions();
        // Runs after each test, also those that never registered the probe device. A registration
        // left behind would make the Find checks of a later test depend on the test order.
        DeviceRegistry::Instance().Unregister("ProbeFile");
    }
};

TEST_F(OptionsTest, InitialValuesOfTheHolder) {
    ExportOptionsHolder& o = GlobalExportOptions();
    for (TExportDeviceOptions* each : o.All())
        EXPECT_EQ(each->ItemsToExport.Bits(), 127);
    EXPECT_EQ(o.HTML.BackLink, "&lt&lt");
    EXPECT_EQ(o.XHTML.ForwardLink, "&gt&gt");
    EXPECT_TRUE(o.HTML.ShowLinks);
    EXPECT_EQ(o.HTML.PixelFormat, TPixelFormat::pf8bit);
    EXPECT_TRUE(o.RTF.RichTextAsImage);
    EXPECT_EQ(o.Lotus.ColSpacing, 16934);
    EXPECT_EQ(o.Excel.ColSpacing, 16934);
    EXPECT_TRUE(o.Excel.AutoConvertToNumber);
    EXPECT_EQ(o.Graphic.PixelsPerInch, 96);
    EXPECT_EQ(o.PDF.Creator, "repex");
    EXPECT_EQ(o.PDF.Author, "repex");
    EXPECT_EQ(o.PDF.PixelFormat, TPixelFormat::pf24bit);
    EXPECT_EQ(o.PDF.Permissions.Bits(), 15);
    EXPECT_EQ(o.DotMatrix.Port, "LPT1");
    EXPECT_EQ(o.DotMatrix.CharsPerInch, TPRNCharSpacing::cs10CPI);
}

TEST_F(OptionsTest, ComponentWritesThroughAndEmptiesAuthor) {
    TExportOptions component;
    EXPECT_EQ(GlobalExportOptions().PDF.Author, ""); // constructing the component empties it
    EXPECT_EQ(GlobalExportOptions().PDF.Creator, "");
    // Set takes a pointer to the option's member and writes straight into the global holder. The
    // component's Values() then shows the same data.
    component.PDF.Set(&TPDFDeviceOptions::Title, std::string("Bills"));
    component.Excel.Set(&TXLSDeviceOptions::ColSpacing, 20000);
    EXPECT_EQ(GlobalExportOptions().PDF.Title, "Bills");
    EXPECT_EQ(GlobalExportOptions().Excel.ColSpacing, 20000);
    EXPECT_EQ(component.PDF.Values().Title, "Bills");
}

TEST_F(OptionsTest, FontsToEmbedIsCopied) {
    TExportOptions component;
    std::vector<std::string> fonts{"Arial"};
    component.PDF.Set(&TPDFDeviceOptions::FontsToEmbed, fonts);
    // Changes only the local vector. The stored list must still hold one name, so the option may
    // not refer to the caller's vector.
    fonts.push_back("Courier New");
    EXPECT_EQ(GlobalExportOptions().PDF.FontsToEmbed, std::vector<std::string>{"Arial"});
}

TEST_F(OptionsTest, VisibleSwitchesTheRegistration) {
    // The name "ProbeFile" in the registry comes from ProbeDevice::DeviceTypeName(). The class has
    // to be set before the first Find, because an options object without one has nothing to
    // register.
    GlobalExportOptions().Excel.SetDeviceClass(MakeDeviceClass<testing::ProbeDevice>());
    TExportOptions component;
    EXPECT_NE(DeviceRegistry::Instance().Find("ProbeFile"), nullptr);
    component.Excel.SetVisible(false);
    EXPECT_EQ(DeviceRegistry::Instance().Find("ProbeFile"), nullptr);
    // Find answers null for an unknown name, while Create throws.
    EXPECT_THROW(DeviceRegistry::Instance().Create("ProbeFile"), Error);
    component.Excel.SetVisible(true);
    EXPECT_NE(DeviceRegistry::Instance().Find("ProbeFile"), nullptr);
}

TEST_F(OptionsTest, PresetsKeepEachObjectsWriterClass) {
    GlobalExportOptions().Excel.SetDeviceClass(MakeDeviceClass<testing::ProbeDevice>());
    // Hidden first, so that the following Find proves that the preset brought the writer back and
    // not that it was there all along. The same is done again before the second preset.
    GlobalExportOptions().Excel.SetVisible(false);
    ASSERT_EQ(DeviceRegistry::Instance().Find("ProbeFile"), nullptr);
    ApplyDefaultPreset(); // Visible true again: the writer comes back
    EXPECT_NE(DeviceRegistry::Instance().Find("ProbeFile"), nullptr);
    GlobalExportOptions().Excel.SetVisible(false);
    ApplyWindowPreset();
    EXPECT_NE(DeviceRegistry::Instance().Find("ProbeFile"), nullptr);
    ASSERT_NE(GlobalExportOptions().Excel.GetDeviceClass(), nullptr);
}

TEST_F(OptionsTest, WindowPresetHoldsTheStoredSettings) {
    ApplyWindowPreset();
    // This reference is read again after ApplyDefaultPreset below, so a preset has to write into
    // the existing holder and must not replace it.
    ExportOptionsHolder& o = GlobalExportOptions();
    EXPECT_FALSE(o.RTF.RichTextAsImage);
    EXPECT_TRUE(o.PDF.RichTextAsImage);
    EXPECT_EQ(o.PDF.Author, "");
    EXPECT_EQ(o.PDF.FontsToEmbed, (std::vector<std::string>{"AR MingtiM BIG-5", "MS Sans Serif"}));
    EXPECT_TRUE(o.HTML.SingleFileOutput);
    EXPECT_TRUE(o.HTML.UseTextFileName);
    EXPECT_FALSE(o.HTML.ShowLinks);
    EXPECT_EQ(o.HTML.PixelFormat, TPixelFormat::pf4bit);
    EXPECT_TRUE(o.XHTML.ShowLinks);
    EXPECT_FALSE(o.XHTML.SingleFileOutput);
    EXPECT_TRUE(o.Graphic.UseTextFileName);
    EXPECT_EQ(o.Graphic.PixelsPerInch, 96);

    // The default preset must also undo what the window preset set, such as the list of fonts, and
    // not only fill in empty options.
    ApplyDefaultPreset();
    EXPECT_TRUE(o.RTF.RichTextAsImage);
    EXPECT_EQ(o.PDF.Author, "repex");
    EXPECT_TRUE(o.PDF.FontsToEmbed.empty());
}

TEST_F(OptionsTest, SingleOptionsByName) {
    // A key is the group, a dot and the option name, matched without regard to case:
    // "PDF.permissions" and "html.itemstoexport" both find their option.
    SetExportOption("pdf.FastCompression", "true");
    SetExportOption("PDF.permissions", "print,annot");
    SetExportOption("excel.ColSpacing", "12000");
    SetExportOption("html.ItemsToExport", "text,line");
    SetExportOption("graphic.PixelFormat", "pf24bit");
    SetExportOption("dotmatrix.CharsPerInch", "cs15CPI");
    // A list is split at semicolons only, so the blank in "Courier New" stays part of the name.
    SetExportOption("pdf.FontsToEmbed", "Arial;Courier New");
    ExportOptionsHolder& o = GlobalExportOptions();
    EXPECT_TRUE(o.PDF.FastCompression);
    // Set values are names joined by commas. Here they give bits 0 and 3, that is 1 + 8 = 9;
    // "text,line" below gives bits 0 and 2, that is 5.
    EXPECT_EQ(o.PDF.Permissions.Bits(), 0b1001);
    EXPECT_EQ(o.Excel.ColSpacing, 12000);
    EXPECT_EQ(o.HTML.ItemsToExport.Bits(), 0b101);
    EXPECT_EQ(o.Graphic.PixelFormat, TPixelFormat::pf24bit);
    EXPECT_EQ(o.DotMatrix.CharsPerInch, TPRNCharSpacing::cs15CPI);
    EXPECT_EQ(o.PDF.FontsToEmbed, (std::vector<std::string>{"Arial", "Courier New"}));
    EXPECT_EQ(GetExportOption("pdf.permissions"), "print,annot");
    EXPECT_EQ(GetExportOption("html.itemstoexport"), "text,line");

    // One bad input of each kind: an unknown option, a word that is no boolean, a number with
    // trailing letters, an unknown enum name and a key without a dot. Each must throw and not be
    // ignored or half read.
    for (auto [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"pdf.NoSuch", "1"},
                                                          {"pdf.FastCompression", "maybe"},
                                                          {"excel.ColSpacing", "12k"},
                                                          {"graphic.PixelFormat", "pf2bit"},
                                                          {"nogroup", "x"}}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(SetExportOption(key, value), Error);
    }
    EXPECT_TRUE(IsSecretExportOption("pdf.UserPassword"));
    EXPECT_FALSE(IsSecretExportOption("pdf.Title"));
}

TEST_F(OptionsTest, ComponentAssignsOnlyItsColumn) {
    // Options the component does not assign keep the holder's value until
    // the component is loaded.
    GlobalExportOptions().RTF.RichTextAsImage = false;
    // Starts from values that differ from the initial ones, so that it shows which options the
    // constructor overwrites (Title) and which wait for Loaded() (the fonts and RichTextAsImage).
    GlobalExportOptions().PDF.FontsToEmbed = {"Arial"};
    GlobalExportOptions().PDF.Title = "old";
    TExportOptions component;
    EXPECT_FALSE(GlobalExportOptions().RTF.RichTextAsImage);
    EXPECT_EQ(GlobalExportOptions().PDF.FontsToEmbed, std::vector<std::string>{"Arial"});
    EXPECT_EQ(GlobalExportOptions().PDF.Title, "");
    component.Loaded();
    EXPECT_TRUE(GlobalExportOptions().RTF.RichTextAsImage);
    EXPECT_TRUE(GlobalExportOptions().PDF.FontsToEmbed.empty());
}

TEST_F(OptionsTest, EveryKeyReadsBackAsItIsWrittenAndIsDocumented) {
    // The window preset fills options such as the font list, so the round trip below also covers
    // values that are not empty.
    ApplyWindowPreset();
    const std::string text = ReadWholeFile(std::string(REPEX_SOURCE_DIR) + "/docs/options.md");
    ASSERT_FALSE(text.empty());
    std::vector<std::string> keys = ExportOptionKeys();
    EXPECT_EQ(keys.front(), "html.Visible");
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        std::string value = GetExportOption(key);
        SetExportOption(key, value);
        EXPECT_EQ(GetExportOption(key), value);
        // Only the part after the dot is looked up, "Visible" for "html.Visible", so one mention
        // in the document serves all groups that have the option.
        EXPECT_NE(text.find(key.substr(key.find('.') + 1)), std::string::npos);
    }
}

} // namespace
} // namespace repex
