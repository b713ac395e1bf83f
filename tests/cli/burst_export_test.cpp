// Burst exports of the sample: one file per supplier, each the report a run
// over that supplier's data alone writes (byte for byte), opened by qpdf,
// poppler, ssconvert and iconv; shards and workers that write exactly what
// one run writes; a killed run that leaves only complete files, a manifest
// naming them, and a --resume that finishes the rest; bad input refused
// before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;
using test::ShellQuote;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

std::string Repex() {
    return ShellQuote(test::RepexProgram().string());
}

// The command with a fixed job time, so that runs can be compared byte for byte.
test::ToolResult Export(const std::string& args) {
    return test::RunTool("SOURCE_DATE_EPOCH=1767225600 " + Repex() + " export -q " + args);
}

std::string SampleIni() {
    return "--ini " + ShellQuote((kSample / "rpttemp.ini").string());
}

std::string ReadBytes(const fs::path& p) {
    return repex::ReadWholeFile(p.string());
}

// File name -> bytes of every file in a folder (sub-folders left out).
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadBytes(e.path());
    return files;
}

// Supplier id -> name, from the sample's master data.
std::map<std::string, std::string> Suppliers() {
    std::map<std::string, std::string> names;
    static const std::regex row(R"re(PROVIDER_ID="([^"]*)".*PROVIDER_NAME="([^"]*)")re");
    std::istringstream in(ReadBytes(kSample / "data/bills.xml"));
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (line.rfind("<ROW ", 0) == 0 && std::regex_search(line, m, row)) names[m[1]] = m[2];
    return names;
}

// An rpttemp.ini like the sample's whose master data holds only the bills
// of the suppliers `keep` takes (by id).
template <typename Keep>
std::string SubsetIni(const test::TempDir& dir, const std::string& name, Keep keep) {
    std::istringstream in(ReadBytes(kSample / "data/bills.xml"));
    static const std::regex id(R"re(PROVIDER_ID="([^"]*)")re");
    std::string data, line;
    std::smatch m;
    while (std::getline(in, line))
        if (line.rfind("<ROW ", 0) != 0 || (std::regex_search(line, m, id) && keep(m[1].str())))
            data += line + "\n";
    const std::string master = dir.Write(name + "-bills.xml", data);
    return "--ini " +
           ShellQuote(dir.Write(
               name + ".ini",
               "[rpttemp]\npath=" + (kSample / "bills.xml").string() + "\ntempfile=" + master +
                   "\ntempfile2=" + (kSample / "data/company.csv").string() + "\ntempfile1=" +
                   (kSample / "data/invoices.xml").string() + "\nKey=PROVIDER_ID\nCodePage=950\n"));
}

std::string SingleSupplierIni(const test::TempDir& dir, const std::string& id) {
    return SubsetIni(dir, id, [&](const std::string& s) { return s == id; });
}

// The first `count` suppliers (S0001 ...), to keep a test quick.
std::string FirstSuppliersIni(const test::TempDir& dir, int count) {
    return SubsetIni(dir, "first" + std::to_string(count),
                     [&](const std::string& s) { return std::stoi(s.substr(1)) <= count; });
}

struct Line {
    std::string Path, Key, Sha;
    int Pages = 0;
    uint64_t Bytes = 0;
};

std::vector<Line> Manifest(const fs::path& file) {
    std::vector<Line> lines;
    static const std::regex entry(
        R"re(^\{"path":"([^"]*)","key":"([^"]*)","pages":([0-9]+),"bytes":([0-9]+),"sha256":"([0-9a-f]{64})","seconds":[0-9.]+\}$)re");
    std::istringstream in(ReadBytes(file));
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        EXPECT_TRUE(std::regex_match(text, m, entry)) << text;
        if (m.empty()) continue;
        lines.push_back({m[1], m[2], m[5], std::stoi(m[3]), std::stoull(m[4])});
    }
    return lines;
}

std::string Sha256Sum(const fs::path& file) {
    std::string out = test::RunTool("sha256sum " + ShellQuote(file.string())).Output;
    return out.substr(0, 64);
}

bool HaveDevices() {
    const std::string names = test::RunTool(Repex() + " devices --names").Output;
    return names.find("PDFFile") != std::string::npos &&
           names.find("ExcelFile") != std::string::npos &&
           names.find("ReportTextFile") != std::string::npos;
}

#define REQUIRE_BURST_TOOLS()                                                                      \
    if (!HaveDevices()) GTEST_SKIP() << "the PDF, Excel or text device is not in this build";      \
    REQUIRE_TOOL("qpdf");                                                                          \
    REQUIRE_TOOL("pdftotext");                                                                     \
    REQUIRE_TOOL("sha256sum")

TEST(BurstExport, PdfPerSupplierIsThatSuppliersOwnReport) {
    REQUIRE_BURST_TOOLS();
    test::TempDir dir;
    const fs::path out = dir / "statements";
    auto r = Export(SampleIni() + " --format pdf --split-by PROVIDER_ID -o " +
                    ShellQuote((out / "{PROVIDER_ID}.pdf").string()) + " --manifest " +
                    ShellQuote((dir / "m.jsonl").string()));
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::map<std::string, std::string> suppliers = Suppliers();
    ASSERT_EQ(suppliers.size(), 250u);
    const std::map<std::string, std::string> files = Files(out);
    ASSERT_EQ(files.size(), 250u);

    // qpdf checks each file; poppler counts its pages and reads its text.
    auto check = test::RunTool("cd " + ShellQuote(out.string()) +
                               " && for f in *.pdf; do qpdf --check \"$f\" >/dev/null 2>&1 || "
                               "echo \"BAD $f\"; pdftotext -layout \"$f\" \"$f.text\"; done");
    EXPECT_EQ(check.Output.find("BAD"), std::string::npos) << check.Output;
    // pdftotext ends each page with a form feed.
    std::map<std::string, int> pdfPages;
    for (const auto& entry : files) {
        const std::string text = ReadBytes(out / (entry.first + ".text"));
        pdfPages[entry.first] = static_cast<int>(std::count(text.begin(), text.end(), '\f'));
    }
    const std::vector<Line> manifest = Manifest(dir / "m.jsonl");
    ASSERT_EQ(manifest.size(), 250u);
    int manifestPages = 0, poppler = 0;
    for (const Line& l : manifest) {
        const std::string file = fs::path(l.Path).filename().string();
        SCOPED_TRACE(file);
        EXPECT_EQ(file, l.Key + ".pdf");
        EXPECT_EQ(l.Pages, pdfPages[file]);
        EXPECT_EQ(l.Bytes, files.at(file).size());
        manifestPages += l.Pages;
        poppler += pdfPages[file];
        const std::string text = ReadBytes(out / (file + ".text"));
        // Its own supplier, and its own page count.
        EXPECT_NE(text.find(suppliers.at(l.Key)), std::string::npos);
        EXPECT_NE(text.find(l.Key), std::string::npos);
        EXPECT_NE(text.find("page 1 of " + std::to_string(l.Pages)), std::string::npos);
        EXPECT_NE(text.find("Total of all bills"), std::string::npos);
    }
    EXPECT_EQ(manifestPages, poppler);
    EXPECT_GE(poppler, 250);
    for (size_t i : {size_t(0), size_t(124), size_t(249)})
        EXPECT_EQ(Sha256Sum(manifest[i].Path), manifest[i].Sha) << manifest[i].Path;

    // A burst is byte for byte what a run over that supplier's data alone
    // writes: the first, the one without invoices, the last.
    for (const char* id : {"S0001", "S0007", "S0250"}) {
        SCOPED_TRACE(id);
        auto one = Export(SingleSupplierIni(dir, id) + " --format pdf -o " +
                          ShellQuote((dir / (std::string(id) + "-alone.pdf")).string()));
        ASSERT_EQ(one.Status, 0) << one.Output;
        EXPECT_TRUE(ReadBytes(dir / (std::string(id) + "-alone.pdf")) ==
                    files.at(std::string(id) + ".pdf"));
    }
}

TEST(BurstExport, XlsAndTextPerSupplierOpenWithTheirOwnSupplier) {
    REQUIRE_BURST_TOOLS();
    REQUIRE_TOOL("iconv");
    test::TempDir dir;
    const std::map<std::string, std::string> suppliers = Suppliers();
    // A tenth of the suppliers keeps the test quick; {n} numbers them all.
    for (const char* format : {"xls", "txt"}) {
        SCOPED_TRACE(format);
        const fs::path out = dir / format;
        auto r = Export(SampleIni() + " --format " + format +
                        " --split-by PROVIDER_ID --shard 3/10 -o " +
                        ShellQuote((out / "{n}-{PROVIDER_ID}").string()) + " --manifest " +
                        ShellQuote((dir / (std::string(format) + ".jsonl")).string()));
        ASSERT_EQ(r.Status, 0) << r.Output;
        const std::vector<Line> manifest = Manifest(dir / (std::string(format) + ".jsonl"));
        const std::map<std::string, std::string> files = Files(out);
        ASSERT_EQ(files.size(), manifest.size());
        ASSERT_GT(files.size(), 10u);
        ASSERT_LT(files.size(), 50u);
        for (const Line& l : manifest) {
            const std::string file = fs::path(l.Path).filename().string();
            SCOPED_TRACE(file);
            const int number = std::stoi(l.Key.substr(1)); // S0042 is the 42nd value
            EXPECT_EQ(file, std::to_string(number) + "-" + l.Key + "." + format);
            if (std::string(format) == "txt") {
                const std::string text =
                    test::RunTool("iconv -f BIG5 -t UTF-8 " + ShellQuote(l.Path)).Output;
                EXPECT_NE(text.find(suppliers.at(l.Key)), std::string::npos) << text;
            } else if (test::HaveTool("ssconvert") && &l - manifest.data() < 3) {
                // ssconvert reads the sheet (its Chinese texts as Latin-1:
                // it does not take code page 950 from the file, so only the
                // id is compared here; the bytes are the single run's).
                auto csv = test::RunTool("ssconvert --export-type=Gnumeric_stf:stf_csv " +
                                             ShellQuote(l.Path) + " fd://1",
                                         false);
                EXPECT_EQ(csv.Status, 0);
                EXPECT_NE(csv.Output.find(l.Key + ","), std::string::npos) << csv.Output;
            }
        }
        // One of them, byte for byte the single-supplier run.
        const Line& first = manifest.front();
        const std::string alone = (dir / ("alone." + std::string(format))).string();
        auto one = Export(SingleSupplierIni(dir, first.Key) + " --format " + format + " -o " +
                          ShellQuote(alone));
        ASSERT_EQ(one.Status, 0) << one.Output;
        EXPECT_TRUE(ReadBytes(alone) == ReadBytes(first.Path));
    }
}

TEST(BurstExport, LocaleSetsEveryBurstsNumbersAsInASingleExport) {
    REQUIRE_BURST_TOOLS();
    test::TempDir dir;
    const fs::path out = dir / "de";
    // Several workers at once: they share the separators the command set.
    auto r = Export(FirstSuppliersIni(dir, 6) +
                    " --format txt --locale de_DE --jobs 3 --split-by PROVIDER_ID -o " +
                    ShellQuote((out / "{PROVIDER_ID}.txt").string()));
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::map<std::string, std::string> files = Files(out);
    ASSERT_EQ(files.size(), 6u);
    // German amounts (92.778,62), never the template's own (92,778.62); the
    // page's Big5 texts hold no ASCII digits, commas or full stops.
    static const std::regex german(R"re([0-9]{1,3}(\.[0-9]{3})+,[0-9]{2}\b)re"),
        english(R"re([0-9]{1,3}(,[0-9]{3})+\.[0-9]{2}\b)re");
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_search(text, german));
        EXPECT_FALSE(std::regex_search(text, english));
    }
    for (const char* id : {"S0001", "S0006"}) {
        SCOPED_TRACE(id);
        const std::string alone = (dir / (std::string(id) + "-alone.txt")).string();
        auto one = Export(SingleSupplierIni(dir, id) + " --format txt --locale de_DE -o " +
                          ShellQuote(alone));
        ASSERT_EQ(one.Status, 0) << one.Output;
        EXPECT_TRUE(ReadBytes(alone) == files.at(std::string(id) + ".txt"));
    }
}

TEST(BurstExport, ShardsAndWorkersWriteExactlyWhatOneRunWrites) {
    REQUIRE_BURST_TOOLS();
    test::TempDir dir;
    const std::string pdf = FirstSuppliersIni(dir, 24) + " --format pdf --split-by PROVIDER_ID -o ";
    auto one = Export(pdf + ShellQuote((dir / "one/{PROVIDER_ID}.pdf").string()) + " --jobs 1");
    ASSERT_EQ(one.Status, 0) << one.Output;
    auto many = Export(pdf + ShellQuote((dir / "many/{PROVIDER_ID}.pdf").string()) + " --jobs 6");
    ASSERT_EQ(many.Status, 0) << many.Output;
    // Four processes at once, as four machines of a job array would run.
    std::string shards;
    for (int i = 1; i <= 4; ++i)
        shards += "SOURCE_DATE_EPOCH=1767225600 " + Repex() + " export -q " + pdf +
                  ShellQuote((dir / "shards/{PROVIDER_ID}.pdf").string()) + " --shard " +
                  std::to_string(i) + "/4 --jobs 2 --manifest " +
                  ShellQuote((dir / ("shard" + std::to_string(i) + ".jsonl")).string()) + " & ";
    auto sharded = test::RunTool("bash -c " + ShellQuote(shards + "wait"));
    ASSERT_EQ(sharded.Status, 0) << sharded.Output;

    const auto reference = Files(dir / "one");
    ASSERT_EQ(reference.size(), 24u);
    EXPECT_TRUE(Files(dir / "many") == reference);
    EXPECT_TRUE(Files(dir / "shards") == reference);

    // --list-shards says beforehand which shard writes which file, and the
    // shards are disjoint.
    auto plan =
        test::RunTool(Repex() + " export " + pdf +
                      ShellQuote((dir / "shards/{PROVIDER_ID}.pdf").string()) + " --list-shards 4");
    ASSERT_EQ(plan.Status, 0) << plan.Output;
    std::map<std::string, std::set<std::string>> planned, written;
    std::istringstream lines(plan.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string shard, key, path;
        std::getline(fields, shard, '\t');
        std::getline(fields, key, '\t');
        std::getline(fields, path);
        EXPECT_EQ(path, (dir / "shards" / (key + ".pdf")).string());
        planned[shard].insert(path);
    }
    for (int i = 1; i <= 4; ++i)
        for (const Line& l : Manifest(dir / ("shard" + std::to_string(i) + ".jsonl")))
            written[std::to_string(i) + "/4"].insert(l.Path);
    EXPECT_EQ(planned, written);
    EXPECT_EQ(planned.size(), 4u);
}

// Starts a burst, kills it with `signal` once a few files are in the
// manifest, and returns the exit status the shell saw.
// The exit status of a run killed after five manifest lines; the command's
// messages in `said`.
int KillMidway(const test::TempDir& dir, const std::string& args, const std::string& signal,
               std::string& said) {
    const std::string script =
        dir.Write("kill.sh", "SOURCE_DATE_EPOCH=1767225600 " + Repex() + " export -q " + args +
                                 " & pid=$!\n"
                                 "while [ \"$(cat " +
                                 ShellQuote((dir / "m.jsonl").string()) +
                                 " 2>/dev/null | wc -l)\" -lt 5 ]; do sleep 0.02; done\n"
                                 "kill -" +
                                 signal + " $pid\nwait $pid\necho \"status $?\"\n");
    auto r = test::RunTool("bash " + ShellQuote(script));
    said = r.Output;
    size_t at = r.Output.rfind("status ");
    return at == std::string::npos ? -1 : std::atoi(r.Output.c_str() + at + 7);
}

TEST(BurstExport, AKilledRunLeavesCompleteFilesAndResumeFinishes) {
    REQUIRE_BURST_TOOLS();
    test::TempDir dir;
    const std::string base =
        FirstSuppliersIni(dir, 40) + " --format pdf --split-by PROVIDER_ID -o ";
    auto clean = Export(base + ShellQuote((dir / "clean/{PROVIDER_ID}.pdf").string()));
    ASSERT_EQ(clean.Status, 0) << clean.Output;
    const auto reference = Files(dir / "clean");

    for (const char* signal : {"TERM", "KILL"}) {
        SCOPED_TRACE(signal);
        const fs::path out = dir / signal;
        fs::remove(dir / "m.jsonl");
        const std::string args = base + ShellQuote((out / "{PROVIDER_ID}.pdf").string()) +
                                 " --jobs 3 --manifest " + ShellQuote((dir / "m.jsonl").string());
        std::string said;
        const int status = KillMidway(dir, args, signal, said);
        EXPECT_EQ(status, std::string(signal) == "TERM" ? 128 + 15 : 128 + 9);

        std::set<std::string> named, onDisk, parts;
        for (const Line& l : Manifest(dir / "m.jsonl")) {
            named.insert(fs::path(l.Path).filename().string());
            EXPECT_EQ(Sha256Sum(l.Path), l.Sha) << l.Path; // each line agrees with its file
        }
        for (const auto& [file, bytes] : Files(out)) {
            if (file.ends_with(".part")) {
                parts.insert(file);
                continue;
            }
            onDisk.insert(file);
            EXPECT_EQ(bytes, reference.at(file)) << file; // complete
        }
        EXPECT_LT(named.size(), 40u);
        if (std::string(signal) == "TERM") {
            // Stopped between bursts: nothing half-done, the manifest exact.
            EXPECT_EQ(named, onDisk);
            EXPECT_TRUE(parts.empty());
            // ... and it says how far it got and how to go on.
            EXPECT_NE(said.find("repex: interrupted by SIGTERM: " + std::to_string(named.size()) +
                                " of the 40 reports were finished"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("--resume to continue"), std::string::npos) << said;
        } else {
            // Killed outright: at most the bursts the workers had in hand
            // are on disk unlisted; a retry writes them again.
            EXPECT_TRUE(std::includes(onDisk.begin(), onDisk.end(), named.begin(), named.end()));
            EXPECT_LE(onDisk.size() - named.size(), 3u);
        }
        auto resumed = Export(args + " --resume");
        ASSERT_EQ(resumed.Status, 0) << resumed.Output;
        std::map<std::string, std::string> finished;
        for (auto& [file, bytes] : Files(out))
            if (!file.ends_with(".part")) finished[file] = bytes;
        EXPECT_TRUE(finished == reference);
        std::set<std::string> all;
        for (const Line& l : Manifest(dir / "m.jsonl"))
            all.insert(fs::path(l.Path).filename().string());
        EXPECT_EQ(all.size(), 40u);
        // A second --resume has nothing left to do and touches nothing.
        const auto before = fs::last_write_time(out / "S0001.pdf");
        auto again = test::RunTool(Repex() + " export " + args + " --resume");
        EXPECT_EQ(again.Status, 0) << again.Output;
        EXPECT_NE(again.Output.find("wrote 0 files"), std::string::npos) << again.Output;
        EXPECT_EQ(fs::last_write_time(out / "S0001.pdf"), before);
    }
}

TEST(BurstExport, BadInputIsRefusedBeforeAnythingIsWritten) {
    if (!HaveDevices()) GTEST_SKIP() << "no PDF device";
    test::TempDir dir;
    // Two suppliers whose ids both make "A_B" as a file name.
    const std::string header = "FLAG,MASTERBILLID,BILL_DATE,PROVIDER_ID,TOTAL_AMT,TOTAL_TAX,"
                               "TOTAL_MONEY,SURPLUS,PROVIDER_ID_1,PROVIDER_NAME,BEFORE_NOTPAY,"
                               "T_PAY,T_HPAY,T_NPAY,T_SURPLUS\n";
    auto row = [](const std::string& bill, const std::string& id) {
        return "1," + bill + ",2026/01/31," + id + ",1,0,1,0," + id + ",Name " + bill +
               ",0,0,0,0,0\n";
    };
    const std::string csv = dir.Write("bills.csv", header + row("B1", "A/B") + row("B2", "A:B"));
    const std::string tmpl = (kSample / "bills.xml").string();
    const std::string sample = SampleIni() + " --format pdf ";
    const std::string out = ShellQuote((dir / "out/{PROVIDER_ID}.pdf").string());
    struct Case {
        std::string Args;
        int Status;
        std::string Message;
    } cases[] = {
        {sample + "--split-by NOPE -o " + out, 1, "no field \"NOPE\" to split by"},
        {sample + "--split-by PROVIDER_ID -o " + ShellQuote((dir / "out/{NOPE}.pdf").string()), 2,
         "placeholder {NOPE} names no field of the master pipeline"},
        {sample + "--split-by PROVIDER_ID -o " +
             ShellQuote((dir / "out/{PROVIDER_ID.pdf").string()),
         2, "has a \"{\" with no \"}\""},
        {sample + "--split-by PROVIDER_ID -o " + ShellQuote((dir / "out/{FLAG}.pdf").string()), 1,
         "the values \"S0001\" and \"S0002\" both give the file name"},
        {"--template " + ShellQuote(tmpl) + " --data " + ShellQuote(csv) +
             " --format pdf --split-by PROVIDER_ID -o " + out,
         1,
         "the values \"A/B\" and \"A:B\" both give the file name " +
             (dir / "out/A_B.pdf").string()},
        {sample + "--split-by PROVIDER_ID --shard 0/4 -o " + out, 2, "--shard \"0/4\""},
        {sample + "--split-by PROVIDER_ID --shard 5/4 -o " + out, 2, "--shard \"5/4\""},
        {sample + "--split-by PROVIDER_ID --shard 1/x -o " + out, 2, "--shard \"1/x\""},
        {sample + "--shard 1/4 -o " + out, 2, "--shard needs --split-by FIELD"},
        {sample + "--split-by PROVIDER_ID --resume -o " + out, 2, "--resume needs --manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        auto r = test::RunTool(Repex() + " export -q " + c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Output;
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << r.Output;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // Unsafe characters become "_", and a leading dot cannot climb out.
    const std::string csv2 = dir.Write("safe.csv", header + row("B1", "../C") + row("B2", "x*y"));
    auto r = test::RunTool(Repex() + " export -q --template " + ShellQuote(tmpl) + " --data " +
                           ShellQuote(csv2) + " --format txt --split-by PROVIDER_ID -o " +
                           ShellQuote((dir / "safe/{PROVIDER_ID}.txt").string()));
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::set<std::string> names;
    for (const auto& [file, bytes] : Files(dir / "safe"))
        names.insert(file);
    EXPECT_EQ(names, (std::set<std::string>{"_._C.txt", "x_y.txt"}));
}

// The text between the first line starting with `from` after `after`, and
// the next line starting with `to`.
std::string Between(const std::string& text, const std::string& after, const std::string& from,
                    const std::string& to) {
    size_t at = text.find(after);
    at = text.find("\n" + from, at);
    if (at == std::string::npos) return {};
    at = text.find('\n', at + 1) + 1;
    size_t end = text.find("\n" + to, at);
    return text.substr(at, end - at + 1);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// docs/batch.md's Kubernetes and Slurm examples, run as the scheduler would
// run them, one task per shard, here as a shell loop: together the tasks
// write every supplier's file once, and the merged manifest names them all.
TEST(BurstExport, TheClusterExamplesOfTheDocsWriteEveryFileOnce) {
    REQUIRE_BURST_TOOLS();
    const std::string doc = ReadBytes(fs::path(REPEX_SOURCE_DIR) / "docs/batch.md");
    std::string k8s = Between(doc, "### Kubernetes Indexed Job", "        - >", "        env:");
    std::string slurm = Between(doc, "### Slurm job array", "```sh", "```");
    std::string merge = Between(doc, "### Merging the manifests", "```sh", "```");
    ASSERT_NE(k8s.find("--shard $((JOB_COMPLETION_INDEX + 1))/8"), std::string::npos) << k8s;
    ASSERT_NE(slurm.find("--shard $((SLURM_ARRAY_TASK_ID + 1))/8"), std::string::npos) << slurm;
    ASSERT_NE(merge.find("cat /out/manifest-*.jsonl"), std::string::npos) << merge;
    if (!test::HaveTool("jq")) merge = merge.substr(0, merge.find('\n') + 1);
    for (const char* example : {"k8s", "slurm"}) {
        SCOPED_TRACE(example);
        test::TempDir dir;
        const std::string ini = FirstSuppliersIni(dir, 40).substr(6); // less "--ini "
        auto local = [&](std::string text) {
            text = ReplaceAll(text, "/data/rpttemp.ini", ini);
            text = ReplaceAll(text, "/out", dir.Path().string());
            return ReplaceAll(text, "repex export", Repex() + " export -q");
        };
        std::string loop = "export SOURCE_DATE_EPOCH=1767225600\nfor i in 0 1 2 3 4 5 6 7; do\n";
        if (std::string(example) == "k8s") {
            // The container's command: sh -c with the folded arguments.
            std::string args = ReplaceAll(local(k8s), "\n", " ");
            loop += "JOB_COMPLETION_INDEX=$i sh -c " + ShellQuote(args + " --jobs 2") + " &\n";
        } else {
            loop += "SLURM_ARRAY_TASK_ID=$i SLURM_CPUS_PER_TASK=2 sh " +
                    ShellQuote(dir.Write("job.sh", local(slurm))) + " &\n";
        }
        loop += "done\nwait\n" + local(merge);
        auto r = test::RunTool("bash -c " + ShellQuote(loop));
        ASSERT_EQ(r.Status, 0) << loop << r.Output;
        EXPECT_EQ(Files(dir / "statements").size(), 40u);
        std::set<std::string> named;
        for (const Line& l : Manifest(dir / "manifest.jsonl"))
            EXPECT_TRUE(named.insert(l.Path).second) << l.Path << " named twice";
        EXPECT_EQ(named.size(), 40u);
    }
}

} // namespace
