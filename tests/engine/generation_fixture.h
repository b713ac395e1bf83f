// A report generated as the engine tests need it: a template text and CSV
// (or XML) data written to a temporary folder, text measured at a fixed
// pitch (2 mm a character, 5 mm a line), the pages recorded by a probe
// device, and the generator's warnings kept for the test to read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/print_job.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine_test_support.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex::test {

struct GenerationFixture {
    TempDir dir;
    FixedMeasurer measurer;
    std::unique_ptr<PipelineSet> pipelines;
    ReportTemplate report;
    ProbeDevice device;
    std::string key = "ID";     // the master field the detail records carry
    DateTimeValue printTime{0}; // of the system variables
    std::string locale;         // as --locale gives it; empty: the template's
    std::vector<std::string> warnings;

    // `master` starting with "<" is a client data set's XML file, else CSV.
    void Load(const std::string& templateXml, const std::string& master,
              const std::string& detail = "") {
        DataSourceFiles files;
        files.Master = dir.Write(master.rfind("<", 0) == 0 ? "master.xml" : "master.csv", master);
        if (!detail.empty()) files.Detail = dir.Write("detail.csv", detail);
        files.Key = key;
        pipelines = LoadDataSources(files);
        report = ParseReportTemplate(templateXml, dir / "t.xml");
    }
    void Run() {
        GeneratorOptions options;
        options.Measurer = &measurer;
        options.PrintTime = printTime;
        options.Locale = locale;
        options.Warn = [&](const std::string& w) { warnings.push_back(w); };
        ReportGenerator generator(report, *pipelines, options);
        RunJob(device, [&](const auto& accept) { generator.Generate(accept); });
    }
    // The texts of the final pages, in drawing order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& p : device.FinalPages())
            for (const auto& t : p.Texts)
                out.push_back(t.Text);
        return out;
    }
    // Into the device's own pages: FinalPages() is a copy that would be gone.
    const RecordedText* Find(const std::string& text) const {
        for (const auto& p : device.pages)
            if (!p.Message)
                for (const auto& t : p.Texts)
                    if (t.Text == text) return &t;
        return nullptr;
    }
    // The error a template gives when it meets the data.
    std::string Error(const std::string& templateXml, const std::string& master) {
        try {
            Load(templateXml, master);
            Run();
        } catch (const InputError& e) {
            return e.what();
        }
        return "no error";
    }
};

} // namespace repex::test
