#include "export_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "burst_command.h"
#include "cli_error.h"
#include "device/device_registry.h"
#include "device/output_target.h"
#include "device/print_job.h"
#include "engine/generation/report_generator.h"
#include "export/framework/device_options.h"
#include "export/framework/export_warning.h"
#include "export/framework/option_presets.h"
#include "export/pdf/pdf_attachments.h"
#include "export_formats.h"
#include "job_inputs.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/whole_file.h"
#include "platform/worker_count.h"
#include "progress.h"

namespace repex::cli {

namespace {

// An option file holds one line; a larger file is not one.
constexpr std::uintmax_t kMaxOptionFile = 1 << 20;

struct ExportArgs : InputArgs {
    std::string Device, Format, Output, Pages;
    std::string Port; // the printer port the printer file goes to, instead of -o
    std::string Preset = "window";
    std::vector<std::string> Options, OptionFiles, OptionEnvs;
    bool Quiet = false;
    BurstArgs Burst;
    bool Strict = false;
    std::string PDFA;                // "2b", "3b"; empty: a plain PDF
    bool PDFUA = false;              // PDF/UA-1: tagged
    std::vector<std::string> Attach; // FILE[:relationship]
};

// Splits at the first "=", so a value may hold more of them: "a=b=c" gives "a" and "b=c". An empty
// value ("a=") passes, an empty key ("=b") does not.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const char* flag) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError(std::string(flag) + " \"" + text + "\" is not of the form key=value");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// An option's value from a file: its first line, without the line end
// (a password file written by an editor ends with one, or has more lines).
std::string ReadOptionFile(const std::string& path) {
    std::string value;
    try {
        value = ReadWholeFile(path, "the option file", kMaxOptionFile);
    } catch (const InputError& e) {
        throw UsageError(e.what()); // a flag names it: a usage error
    }
    // Cutting at either character also handles Windows line ends: "abc\r\ndef" gives "abc". A file
    // that starts with a line end gives an empty value.
    if (size_t end = value.find_first_of("\r\n"); end != std::string::npos) value.erase(end);
    return value;
}

// A password given but empty would write a PDF that anyone opens.
void RefuseEmptySecret(const std::string& key, const std::string& value,
                       const std::string& source) {
    // Only secret options are refused here; an empty value for another one goes on to SetOption.
    if (value.empty() && IsSecretExportOption(key))
        throw UsageError(key + " from " + source +
                         " is empty: a PDF with an empty password is not protected "
                         "(leave the option out for no password)");
}

// A bad key or value came from the command line, so the library's error is passed on as a usage
// error.
void SetOption(const std::string& key, const std::string& value) {
    try {
        SetExportOption(key, value);
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
}

// An attached file is looked at before anything is written, so a name
// mistyped fails the job at once; the writer reads it when the job starts.
void AddAttachment(const std::string& spec) {
    const std::string path = ParseAttachmentSpec(spec).Path;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (path == "-" || !std::filesystem::exists(status))
        throw InputError(path, "the attachment does not exist");
    if (!std::filesystem::is_regular_file(status))
        throw InputError(path, "the attachment is not a regular file");
    GlobalExportOptions().PDF.Attachments.push_back(spec);
}

void ApplyOptions(const ExportArgs& a) {
    if (a.Preset == "window")
        ApplyWindowPreset();
    else
        ApplyDefaultPreset();
    for (const std::string& o : a.Options) {
        auto [key, value] = SplitAssignment(o, "--option");
        if (IsSecretExportOption(key))
            throw UsageError(key + " holds a password: give it with --option-file " + key +
                             "=FILE or --option-env " + key +
                             "=VARIABLE, never on the command line");
        SetOption(key, value);
    }
    for (const std::string& o : a.OptionFiles) {
        auto [key, path] = SplitAssignment(o, "--option-file");
        std::string value = ReadOptionFile(path);
        RefuseEmptySecret(key, value, "the first line of " + InputName(path));
        SetOption(key, value);
    }
    if (!a.PDFA.empty()) SetOption("pdf.Conformance", "PDF/A-" + a.PDFA);
    if (a.PDFUA) SetOption("pdf.PDFUA", "true");
    for (const std::string& spec : a.Attach)
        AddAttachment(spec);
    for (const std::string& o : a.OptionEnvs) {
        auto [key, variable] = SplitAssignment(o, "--option-env");
        const char* value = std::getenv(variable.c_str());
        if (!value)
            throw UsageError("the environment variable " + variable + " (for " + key +
                             ") is not set");
        RefuseEmptySecret(key, value, "the environment variable " + variable);
        SetOption(key, value);
    }
}

// What the output is, as the output layer will judge it when it opens it
// (output_target.h), so the command and the writer never disagree. A FIFO or
// a character device is a stream like standard output: it keeps its name
// (/dev/null is not /dev/null.pdf) and the device gets a name with the
// format's extension, for the format. A file takes the format's extension
// when it lacks it; a name that cannot be an output (a loop of links, a
// link another user planted in a sticky folder) is refused before the job.
void ChooseOutputName(const std::string& output, const std::string& deviceExtension,
                      const std::string& formatExtension, PrintRequest& request) {
    if (request.StandardOutput) {
        request.FileName = "stdout" + (formatExtension.empty() ? deviceExtension : formatExtension);
        return;
    }
    OutputTarget target;
    std::string reason;
    if (ResolveOutputTarget(output, target, reason) &&
        target.TargetKind == OutputTarget::Kind::Stream) {
        request.Stream = output;
        request.PrinterName = output;
        request.FileName = output + (formatExtension.empty() ? deviceExtension : formatExtension);
        return;
    }
    request.FileName = output;
    if (!formatExtension.empty() && !EndsWithIgnoringCase(output, formatExtension))
        request.FileName += formatExtension;
    if (request.FileName == output && !reason.empty())
        throw PrintError("Unable to open file: " + NameInMessage(output) + ". (" + reason + ")");
    if (request.FileName != output && !ResolveOutputTarget(request.FileName, target, reason))
        throw PrintError("Unable to open file: " + NameInMessage(request.FileName) + ". (" +
                         reason + ")");
}

// The device and the output file of the request.
// With --port the printer file goes to the port: the device writes to
// dotmatrix.Port when it has no file name. "-" is standard output: the
// device still gets a file name, "stdout" with the format's extension, for
// the format and for messages.
void ChooseDevice(const ExportArgs& a, PrintRequest& request) {
    if (!a.Device.empty() && !a.Format.empty())
        throw UsageError("give --device or --format, not both");
    if (!a.Port.empty()) {
        if (!a.Output.empty()) throw UsageError("give --output or --port, not both");
        if ((!a.Format.empty() && a.Format != "prn") ||
            (!a.Device.empty() && a.Device != "PrinterFile"))
            throw UsageError("--port is for the printer file (--format prn)");
        request.DeviceType = "PrinterFile";
        if (!DeviceRegistry::Instance().Find(request.DeviceType))
            throw UsageError("no device \"PrinterFile\" is registered in this build");
        request.FileName.clear();
        request.PrinterName = "printer port " + a.Port; // "... on the printer port /dev/lp0"
        try {
            request.Pages = PageRange::Parse(a.Pages);
        } catch (const Error& e) {
            throw UsageError(e.what());
        }
        return;
    }
    if (a.Output.empty())
        throw UsageError("--output is required (or --port PORT for the printer file)");
    // Without --format or --device the output's extension names the format
    // (-o bills.pdf), when it is one of the formats' own.
    std::string format = a.Format;
    if (a.Device.empty() && format.empty()) {
        if (const ExportFormat* f = a.Output == "-" ? nullptr : FormatOfFileName(a.Output))
            format = f->Name;
        else
            throw UsageError("name the format with --format FORMAT (or the device with --device "
                             "NAME): the output's extension names no format");
    }
    request.StandardOutput = a.Output == "-";
    if (request.StandardOutput) request.PrinterName = "standard output";
    std::string extension;
    if (!format.empty()) {
        const ExportFormat* f = FindExportFormat(format);
        if (!f)
            throw UsageError("unknown format " + QuotedExcerpt(format) + " (see repex devices)");
        request.DeviceType = f->DeviceType;
        extension = f->Extension;
    } else {
        request.DeviceType = a.Device;
    }
    const DeviceClass* deviceClass = DeviceRegistry::Instance().Find(request.DeviceType);
    if (!deviceClass)
        throw UsageError("no device \"" + request.DeviceType +
                         "\" is registered in this build (see repex devices)");
    ChooseOutputName(a.Output, "." + deviceClass->FileExtension, extension, request);
    try {
        request.Pages = PageRange::Parse(a.Pages);
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
}

// A folder given as the output would otherwise take a hidden "<folder>/.pdf"
// or a name beside it.
void CheckOutputIsNoFolder(const std::string& output) {
    // Passing an error code keeps is_directory from throwing. The test for a final slash also
    // catches a folder that does not exist.
    std::error_code ec;
    if (output != "-" && (output.ends_with('/') || std::filesystem::is_directory(output, ec)))
        throw PrintError("Unable to open file: " + output + ". (Is a directory)");
}

// A delimiter the reader chose itself is said, so a wrong guess is seen.
void ReportSniffedDelimiters(const PipelineSet& pipelines) {
    // A comma is the usual case and is not reported, nor is a delimiter the user set. A pipeline
    // without data is skipped.
    for (const auto& p : pipelines.All())
        if (const DataSet* d = p->Data(); d && d->CsvDelimiterSniffed && d->CsvDelimiter != ',')
            std::fprintf(stderr,
                         "repex: %s: fields separated by %s (as the header line suggests; "
                         "--csv-delimiter sets it)\n",
                         d->Source().c_str(), DelimiterName(d->CsvDelimiter).c_str());
}

// What the closing line names: the output, or the page files a writer
// wrote in its place (one file per page: RPT0001.HTM, x0001.bmp ...).
std::string WrittenFiles(const PrintRequest& request, const PrintResult& result) {
    if (request.StandardOutput) return "standard output";
    if (!request.Stream.empty()) return request.Stream;
    const TppFileDevice::PageFileSpan& files = result.PageFiles;
    if (files.Count == 0) return request.FileName;
    if (files.Count == 1) return files.First;
    return std::to_string(files.Count) + " page files, " + files.First + " to " + files.Last;
}

void RunExport(const ExportArgs& a) {
    PrintRequest request;
    ChooseDevice(a, request);
    CheckBurstArgs(a.Burst);
    ApplyOptions(a);
    if (!a.Port.empty()) {
        if (a.Burst.Active()) throw UsageError("--port does not go with the burst options");
        SetOption("dotmatrix.Port", a.Port);
    }
    if (a.Strict)
        SetExportWarningHandler([](std::string_view message) {
            throw PrintError(std::string(message) + " (a warning; --strict makes it fail the job)");
        });
    if (a.Burst.Active()) {
        if (request.StandardOutput || !request.Stream.empty())
            throw UsageError("a burst export writes one file per value: name them with -o, not " +
                             (request.StandardOutput ? std::string("-") : request.Stream));
        RunBurstExport(a.Burst, a, request, a.Quiet);
        return;
    }
    CheckOutputIsNoFolder(a.Output);
    if (!request.StandardOutput) RefuseJobInputAsOutput(request.FileName, a);
    SetWorkerCount(a.Burst.Jobs); // 0: the cores
    JobInputs in = LoadInputs(a, /*streamData=*/true);
    if (!a.Quiet) ReportSniffedDelimiters(*in.Pipelines);
    ReportGenerator generator(in.Template, *in.Pipelines, GenerationOptions(a));
    Progress progress(a.Quiet);
    request.OnProgress = [&](const TppPage& page, const std::string& line) {
        progress.Page(page, line);
    };
    PrintResult result = Print(
        request, [&](const std::function<void(TppPage&)>& accept) { generator.Generate(accept); });
    progress.Done();
    if (!a.Quiet) {
        const int pages = result.PagesWritten;
        const char* noun = pages == 1 ? "page" : "pages";
        if (!a.Port.empty())
            std::fprintf(stderr, "repex: sent %d %s to the printer port %s (%s)\n", pages, noun,
                         a.Port.c_str(), request.DeviceType.c_str());
        else
            std::fprintf(stderr, "repex: wrote %s (%d %s, %s)\n",
                         WrittenFiles(request, result).c_str(), pages, noun,
                         request.DeviceType.c_str());
    }
}

} // namespace

void AddExportCommand(CLI::App& app) {
    auto args = std::make_shared<ExportArgs>();
    CLI::App* cmd = app.add_subcommand("export", "Generate a report and export it to a device");
    AddJobOptions(*cmd, *args);
    cmd->add_option("--device", args->Device, "A registered device name (see repex devices)");
    cmd->add_option("--format", args->Format,
                    AvailableExportFormatList() +
                        " (default: the one the output's extension names, such as -o bills.pdf)");
    cmd->add_option("-o,--output", args->Output,
                    "The output file; - writes a single-file format to standard output");
    cmd->add_option("--port", args->Port,
                    "Send the printer file to this printer port, such as /dev/usb/lp0, "
                    "instead of a file");
    cmd->add_option("--pages", args->Pages, "Pages to write, such as 1-3,7 (default all)");
    cmd->add_option("--preset", args->Preset,
                    "Export settings to start from: window (the preview window's) or defaults")
        ->check(CLI::IsMember({"window", "defaults"}));
    cmd->add_option("--option", args->Options,
                    "One export option, such as pdf.FastCompression=true");
    cmd->add_option("--option-file", args->OptionFiles,
                    "An option read from a file, such as pdf.UserPassword=FILE");
    cmd->add_option("--option-env", args->OptionEnvs,
                    "An option read from the environment, such as pdf.UserPassword=VAR");
    cmd->add_option("--pdfa", args->PDFA,
                    "Write an archival PDF: 2b (PDF/A-2b) or 3b (PDF/A-3b, which may carry "
                    "attached files)")
        ->check(CLI::IsMember({"2b", "3b"}));
    cmd->add_flag("--pdfua", args->PDFUA,
                  "Write an accessible PDF (PDF/UA-1): tagged from the report's bands, every "
                  "font embedded; with --pdfa a PDF/A-2a or PDF/A-3a");
    cmd->add_option("--attach", args->Attach,
                    "Embed a file in the PDF/A-3b, such as terms.pdf or data.csv:Source (the "
                    "relationship: Source, Data, Alternative, Supplement or Unspecified)");
    cmd->add_flag("-q,--quiet", args->Quiet, "No progress and no closing line");
    AddBurstOptions(*cmd, args->Burst);
    cmd->add_flag("--strict", args->Strict,
                  "Fail the job on any warning (a worksheet's rows left out, a table full)");
    cmd->callback([args] { RunExport(*args); });
}

} // namespace repex::cli
