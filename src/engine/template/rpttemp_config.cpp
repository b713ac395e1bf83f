/*
 * Reads rpttemp.ini into a RptTempConfig and hands its data files on as a DataSourceFiles.
 * ReadRptTempConfig resolves each file name through ResolveNamedFile, which throws for one outside
 * the input root. DataSourcesOf takes only the resolved paths, so it needs a configuration that
 * has been through that step.
 */
#include "engine/template/rpttemp_config.h"

#include <charconv>
#include <filesystem>

#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// A code page number under the key, or `fallback` when the key is absent.
int ReadCodePage(IniFile& ini, const std::string& iniPath, const char* key, int fallback) {
    std::string text = ini.ReadString("rpttemp", key);
    if (text.empty()) return fallback;
    int codePage = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), codePage);
    // An overflowing number sets ec, trailing characters leave end short of the text's end, and
    // the range test keeps 1 to 65535: "1252" passes, "1252x", "0" and "70000" do not.
    if (ec != std::errc() || end != text.data() + text.size() || codePage <= 0 || codePage > 65535)
        throw InputError(iniPath, std::string(key) + " " + QuotedExcerpt(text) +
                                      " is not a code page number");
    return codePage;
}

} // namespace

RptTempConfig ReadRptTempConfig(const std::string& iniPath) {
    IniFile ini(iniPath);
    if (!ini.Exists()) throw InputError(iniPath, "the configuration file does not exist");
    const std::string section = "rpttemp";
    RptTempConfig c;
    c.IniPath = iniPath;
    c.TempFile = ini.ReadString(section, "tempfile");
    c.TempFile2 = ini.ReadString(section, "tempfile2");
    c.TempFile1 = ini.ReadString(section, "tempfile1");
    std::string key = ini.ReadString(section, "Key");
    if (!key.empty()) c.Key = key;
    c.Path = ini.ReadString(section, "path");
    // The member's own default goes in as the fallback, so an absent key leaves 1252 here and 0
    // for the OEM code page below.
    c.CodePage = ReadCodePage(ini, iniPath, "CodePage", c.CodePage);
    c.OemCodePage = ReadCodePage(ini, iniPath, "OemCodePage", c.OemCodePage);
    // Confined to the input root when one is set: the file may come from
    // someone else too.
    c.MasterFile = ResolveNamedFile(iniPath, c.TempFile, "tempfile");
    c.AuxFile = ResolveNamedFile(iniPath, c.TempFile2, "tempfile2");
    c.DetailFile = ResolveNamedFile(iniPath, c.TempFile1, "tempfile1");
    c.TemplateFile = ResolveNamedFile(iniPath, c.Path, "path");
    return c;
}

DataSourceFiles DataSourcesOf(const RptTempConfig& config) {
    DataSourceFiles f;
    f.Master = config.MasterFile;
    f.Detail = config.DetailFile;
    f.Aux = config.AuxFile;
    f.Key = config.Key;
    f.DeclaredFields = true;
    // Keeps the input root in force when the data files are opened, not only when their names are
    // resolved.
    f.Scope = InputScope::InputRoot;
    return f;
}

} // namespace repex
