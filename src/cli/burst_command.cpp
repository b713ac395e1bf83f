/*
 * Writes one report per value of a master field, spreading the reports over several workers. The
 * options are bound to BurstArgs and checked for conflicts, and then RunBurstExport loads the
 * inputs, splits the records and plans one item per value. It narrows that list by shard and by
 * what the manifest already records, and hands the rest to the workers by index. The workers share
 * one runner that holds no per-report state, and each finished report is added to the manifest
 * after its files are written.
 */
#include "burst_command.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "burst_plan.h"
#include "burst_workers.h"
#include "cli_error.h"
#include "device/committed_files.h"
#include "engine/data/record_split.h"
#include "engine/generation/report_generator.h"
#include "export/framework/option_presets.h"
#include "manifest.h"
#include "platform/errors.h"
#include "platform/sha256.h"
#include "platform/worker_count.h"

namespace repex::cli {

namespace {

namespace fs = std::filesystem;

// Every burst names its page pictures and images after its own file, so
// the bursts' page files sit beside them and never overwrite each other.
void NameSideFilesAfterTheReport() {
    for (const char* key :
         {"graphic.UseTextFileName", "html.UseTextFileName", "xhtml.UseTextFileName"})
        SetExportOption(key, "true");
}

// A bare file name has no parent and needs no directory. Directories that already exist are no
// error to create_directories, so reports that share a folder can each call this.
void MakeParentDirectory(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) throw PrintError("Unable to open file: " + path + ".");
}

// Prints one tab-separated line per value, grouped by shard and in plan order within a shard, such
// as "2/4", the key and the path. A shard that received no values prints nothing.
void ListShards(const std::vector<BurstItem>& items, int count) {
    for (int shard = 1; shard <= count; ++shard)
        for (const BurstItem& item : items)
            if (item.Shard == shard)
                std::printf("%d/%d\t%s\t%s\n", shard, count, item.Key.c_str(), item.Path.c_str());
}

// One instance serves all workers, so Run is const and keeps what it changes in locals. The
// template, split and request are held by reference and must outlive the runner; a null manifest
// means nothing is recorded.
class BurstRunner {
public:
    BurstRunner(const ReportTemplate& report, GeneratorOptions options, const RecordSplit& split,
                const PrintRequest& request, ManifestWriter* manifest)
        : report_(report), options_(std::move(options)), split_(split), request_(request),
          manifest_(manifest) {}

    // An exception from any step leaves before Append, so the manifest gains no line for this
    // report and a later --resume does not count this attempt as done.
    BurstTally Run(const BurstItem& item) const {
        const auto start = std::chrono::steady_clock::now();
        const LoadedDataSets view = split_.ViewOf(*item.Group);
        std::unique_ptr<PipelineSet> pipelines = BuildPipelines(view);
        ReportGenerator generator(report_, *pipelines, options_);
        // The request is shared between workers, so the file name is set on a copy.
        PrintRequest request = request_;
        request.FileName = item.Path;
        MakeParentDirectory(item.Path);
        std::vector<std::string> written;
        {
            // One report may commit several files, such as page pictures beside the main one. The
            // recorder lives just for this block, so the list is complete before it is read below.
            CommittedFileRecorder recorder(
                [&](const std::string& path) { written.push_back(path); });
            Print(request,
                  [&](const std::function<void(TppPage&)>& accept) { generator.Generate(accept); });
        }
        // Taken before the hashing below, so the recorded time covers generating and printing but
        // not reading the files back.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each file gets its own line, but pages and seconds are those of the whole report: two
        // files from a 3-page report both say 3 pages. The lines go to the manifest in a single
        // Append, after every file has been hashed, so a file that can't be read keeps the whole
        // report out.
        if (manifest_) {
            std::string lines;
            for (const std::string& path : written) {
                ManifestEntry e;
                e.Path = path;
                e.Key = item.Group->Key;
                e.Pages = generator.PageCount();
                e.Seconds = seconds;
                if (!Sha256OfFile(path, e.Sha256, e.Bytes)) throw PrintError("File Error: " + path);
                lines += ManifestLine(e);
            }
            manifest_->Append(lines);
        }
        return {static_cast<int>(written.size()), generator.PageCount(), 0};
    }

private:
    const ReportTemplate& report_;
    const GeneratorOptions options_;
    const RecordSplit& split_;
    const PrintRequest& request_;
    ManifestWriter* manifest_;
};

// The manifest is appended to: naming an input would spoil it for the next
// run, and naming a file of the burst would lose the manifest (or the file).
// Both are refused before anything is written.
void RefuseManifestName(const std::string& manifest, const InputArgs& inputs,
                        const std::vector<BurstItem>& items) {
    RefuseJobInputAsOutput(manifest, inputs);
    std::error_code ec;
    // The file may not exist yet, hence the weak form. Making both sides absolute and canonical
    // lets "./out/a.pdf" match "out/a.pdf".
    const fs::path own = fs::weakly_canonical(fs::absolute(manifest, ec), ec);
    for (const BurstItem& item : items) {
        std::error_code itemEc;
        if (fs::weakly_canonical(fs::absolute(item.Path, itemEc), itemEc) == own)
            throw UsageError("--manifest " + manifest + " is also the file of the value \"" +
                             item.Key + "\": name the manifest apart from the burst's files");
    }
}

// A run stopped by a signal says what is done and how to go on, then exits
// with 128 + the signal's number.
[[noreturn]] void ExitInterrupted(const BurstTally& tally, size_t planned, bool manifest) {
    const int s = tally.StoppedBy;
    std::fprintf(stderr,
                 "repex: interrupted by %s: %d of the %zu reports were finished (%d files, "
                 "complete); %s\n",
                 s == SIGINT    ? "SIGINT"
                 : s == SIGTERM ? "SIGTERM"
                                : "SIGHUP",
                 tally.Reports, planned, tally.Files,
                 manifest ? "run the command again with --resume to continue"
                          : "the same command with --manifest FILE records them, and --resume "
                            "then continues");
    // _Exit neither flushes stdio buffers nor runs destructors, so pending output must be flushed
    // here. SIGINT, number 2 on Linux, then gives status 130.
    std::fflush(nullptr);
    std::_Exit(128 + s);
}

} // namespace

// CLI11 stores into args while parsing, so args must outlive the parse. Both ranges start at 1,
// which leaves 0 to mean that --list-shards or --jobs was not given.
void AddBurstOptions(CLI::App& cmd, BurstArgs& args) {
    cmd.add_option("--split-by", args.SplitBy,
                   "One report per value of this master field; -o names the files with "
                   "{FIELD} and {n}, such as 'out/{PROVIDER_ID}.pdf'");
    cmd.add_option("--shard", args.Shard,
                   "Write only the i-th of n parts of the values, such as 1/4");
    cmd.add_option("--list-shards", args.ListShards,
                   "Print the files each of n shards would write, and write nothing")
        ->check(CLI::Range(1, 1000000));
    cmd.add_option("--jobs", args.Jobs,
                   "Cores to use: threads for one report, or with --split-by reports written "
                   "at once (default: the number of cores)")
        ->check(CLI::Range(1, 4096));
    cmd.add_option("--manifest", args.Manifest,
                   "Append one JSON line per file written to this file");
    cmd.add_flag("--resume", args.Resume,
                 "Skip the values whose files the manifest names and that are intact");
}

void CheckBurstArgs(const BurstArgs& a) {
    if (!a.Active()) {
        // Names the first misplaced flag in this order. --jobs is not among them because it also
        // applies to a single report.
        const char* flag = !a.Shard.empty()      ? "--shard"
                           : a.ListShards > 0    ? "--list-shards"
                           : !a.Manifest.empty() ? "--manifest"
                           : a.Resume            ? "--resume"
                                                 : nullptr;
        if (flag) throw UsageError(std::string(flag) + " needs --split-by FIELD");
        return;
    }
    // The result is dropped here; the call is made so that a malformed shard is refused before any
    // input is loaded.
    if (!a.Shard.empty()) ParseShard(a.Shard);
    if (a.Resume && a.Manifest.empty()) throw UsageError("--resume needs --manifest FILE");
}

void RunBurstExport(const BurstArgs& a, const InputArgs& inputs, const PrintRequest& request,
                    bool quiet) {
    const std::optional<ShardSpec> shard =
        a.Shard.empty() ? std::nullopt : std::optional<ShardSpec>(ParseShard(a.Shard));
    NameSideFilesAfterTheReport();
    JobInputs in = LoadInputs(inputs);
    RecordSplit split(in.Data, a.SplitBy);
    // --list-shards wins over --shard. With --shard 2/4 alone the plan has 4 shards, and with
    // neither it has 1.
    const int shardCount = a.ListShards > 0 ? a.ListShards : shard ? shard->Count : 1;
    std::vector<BurstItem> items = PlanBursts(split, request.FileName, shardCount);
    if (a.ListShards > 0) {
        ListShards(items, a.ListShards);
        return;
    }
    // Checked while the list still holds every shard's items, so a manifest named like a file of
    // another shard is refused too.
    if (!a.Manifest.empty()) RefuseManifestName(a.Manifest, inputs, items);
    if (shard)
        std::erase_if(items, [&](const BurstItem& item) { return item.Shard != shard->Index; });
    size_t skipped = 0;
    if (a.Resume) {
        // The existing manifest is read before the writer below opens it. Values are matched by
        // the same group key that Run writes into each entry.
        const ManifestRecord record(a.Manifest);
        skipped = std::erase_if(
            items, [&](const BurstItem& item) { return record.Done(item.Group->Key); });
    }
    std::unique_ptr<ManifestWriter> manifest;
    if (!a.Manifest.empty()) {
        manifest = std::make_unique<ManifestWriter>(a.Manifest);
        if (manifest->EndedInACutLine())
            std::fprintf(stderr,
                         "repex: %s: the last line was cut short (a run stopped while writing "
                         "it); it is skipped, and new lines start on a line of their own\n",
                         a.Manifest.c_str());
    }
    // Workers address items by index, so the list must not change from here on.
    const BurstRunner runner(in.Template, GenerationOptions(inputs), split, request,
                             manifest.get());
    const BurstTally tally = RunBurstWorkers(items.size(), a.Jobs > 0 ? a.Jobs : CoreCount(),
                                             [&](size_t i) { return runner.Run(items[i]); });
    // An interrupted run ends here, without the summary below.
    if (tally.StoppedBy) ExitInterrupted(tally, items.size(), !a.Manifest.empty());
    if (!quiet) {
        // The value count leaves out skipped ones: of 10 values with 4 already recorded, this says
        // 6 values and then "4 done already".
        std::fprintf(stderr, "repex: wrote %d files (%d pages, %s) for %zu values of %s",
                     tally.Files, tally.Pages, request.DeviceType.c_str(), items.size(),
                     a.SplitBy.c_str());
        if (skipped) std::fprintf(stderr, "; %zu done already", skipped);
        std::fprintf(stderr, "\n");
    }
    // Thrown after the summary, so that the counts of what was written are still shown when some
    // reports fail.
    if (tally.Failed)
        throw Error(std::to_string(tally.Failed) + " of " + std::to_string(items.size()) +
                    " reports failed (see above); the others were written");
}

} // namespace repex::cli
