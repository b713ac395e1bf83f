// The host's configuration file rpttemp.ini: section "rpttemp" with the
// template ("path"), the master ("tempfile"), auxiliary ("tempfile2") and
// detail ("tempfile1") data files, the link key ("Key") and our "CodePage"
// and "OemCodePage".
#pragma once

#include <string>

#include "engine/data/report_data_sources.h"
#include "engine/template/input_root.h"

namespace repex {

struct RptTempConfig {
    std::string IniPath;
    // Paths as written, and resolved against the INI file's directory.
    std::string TempFile, TempFile2, TempFile1, Path;
    std::string MasterFile, AuxFile, DetailFile, TemplateFile; // resolved; empty when not set
    std::string Key = "PROVIDER_ID"; // "PROVIDER_ID" when the file leaves it empty
    int CodePage = 1252;             // ANSI code page of the host
    int OemCodePage = 0;             // its OEM code page; 0: the one paired with CodePage
};

// Reads the file; keys are read as strings with an empty default, in the
// order "tempfile", "tempfile2", "tempfile1", "Key", then "path". Throws
// InputError when the file does not exist, cannot be parsed, or CodePage or
// OemCodePage is not a number.
RptTempConfig ReadRptTempConfig(const std::string& iniPath);

// The data files the configuration names, with the host's declared fields.
DataSourceFiles DataSourcesOf(const RptTempConfig& config);

} // namespace repex
