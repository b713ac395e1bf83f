/*
 * Turns the "rpttemp" section of an INI file into a RptTempConfig. ReadRptTempConfig first keeps
 * the values as written, then passes the four file names through ResolveRelativeTo, which works on
 * the text of the paths alone and opens nothing.
 */
#include "engine/rpttemp_config.h"

#include <charconv>
#include <filesystem>

#include "platform/errors.h"
#include "platform/ini_file.h"

namespace repex {

std::string ResolveRelativeTo(const std::string& baseFile, const std::string& path) {
    if (path.empty()) return {};
    std::filesystem::path p(path);
    if (p.is_absolute()) return path;
    // With the base "conf/rpttemp.ini", the name "../data/m.txt" becomes "data/m.txt": normalising
    // removes the ".." without looking at the disk.
    return (std::filesystem::path(baseFile).parent_path() / p).lexically_normal().string();
}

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
    std::string codePage = ini.ReadString(section, "CodePage");
    if (!codePage.empty()) {
        auto [end, ec] =
            std::from_chars(codePage.data(), codePage.data() + codePage.size(), c.CodePage);
        // from_chars stops at the first character that is no digit, so the check of end refuses
        // "1252x"; it accepts a minus sign, hence the test for zero and below.
        if (ec != std::errc() || end != codePage.data() + codePage.size() || c.CodePage <= 0)
            throw InputError(iniPath, "CodePage \"" + codePage + "\" is not a code page number");
    }
    c.MasterFile = ResolveRelativeTo(iniPath, c.TempFile);
    c.AuxFile = ResolveRelativeTo(iniPath, c.TempFile2);
    c.DetailFile = ResolveRelativeTo(iniPath, c.TempFile1);
    c.TemplateFile = ResolveRelativeTo(iniPath, c.Path);
    return c;
}

} // namespace repex
