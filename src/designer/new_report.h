// A report started in the designer rather than from a file: the paper and
// its orientation, and the bands a report usually begins with (page header,
// detail, page footer) over the master pipeline. Opening a template for
// design also starts a new report where there is nothing to edit yet: a
// file that does not exist (Save writes it) or an empty <report/>.
#pragma once

#include <string>
#include <vector>

#include "engine/data/report_data_sources.h"
#include "engine/template/report_template.h"

namespace repex::designer {

struct PaperSize {
    const char* Name;  // as the template's paperName
    int Width, Height; // micrometres, upright
};

// The papers File > New offers, A4 first.
const std::vector<PaperSize>& Papers();

struct NewReportSettings {
    std::string Paper = "A4";
    TppPrinterOrientation Orientation = TppPrinterOrientation::poPortrait;
};

// Throws Error for a paper Papers() does not list.
ReportTemplate NewReport(const NewReportSettings& settings = {});

// Names in the template each of the data sets that is a database query
// (<dataSource> and the <pipeline> it gives its data to), so the saved
// template reads them again without flags: an SQLite file by its absolute
// path (the template's folder is not known yet). A connection holding a
// password is not written (the loader refuses it); returns the sets it
// did not keep for that reason ("master", "detail", "auxiliary").
std::vector<std::string> NameDatabaseSources(ReportTemplate& t, const DataSourceFiles& files);

// The template at path for the designer: loaded (InputError naming the file
// and line as the loader says), or a new report named path when the file
// does not exist but its folder does (InputError when the folder is missing
// too), or when it holds only a <report> element with nothing in it.
ReportTemplate OpenDesignTemplate(const std::string& path);

} // namespace repex::designer
