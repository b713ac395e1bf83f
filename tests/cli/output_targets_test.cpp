// Where an export's bytes go, tried as a user runs the command: every kind
// of target the output may name (a new or an existing file, a symbolic
// link, a link planted under the old temporary name, a FIFO, a character
// device, standard output, a folder, a missing or unwritable folder, a
// file-size limit, an input file), an interrupted export, and two exports racing for one name.
// Each case checks the bytes that arrive, the files left and the exit
// status. Device nodes and FIFOs are made by the test in its own folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using repex::ReadWholeFile;
using repex::test::RunTool;
using repex::test::ShellQuote;

const fs::path kSampleIni = fs::path(REPEX_SOURCE_DIR) / "samples/bills/rpttemp.ini";

// Lists one level only, and a link under its own name. As a set it does not depend on the order of
// the directory, and comparing it whole also catches a temporary file left behind.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Inputs lie in "in" and targets in "out". The captured stderr and the reference export lie beside
// them, so a listing of "out" shows what the export and the case itself put there.
class OutputTargets : public ::testing::Test {
protected:
    // A skip here leaves out the test body but not TearDown, which therefore has to cope with
    // folders that were never made.
    void SetUp() override {
        if (!fs::exists(repex::test::RepexProgram()))
            GTEST_SKIP() << "the repex command is not built";
        // Open to others: one case runs the command as an unprivileged user.
        fs::permissions(dir_.Path(), fs::perms(0755));
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "out");
        // Two records that fit on one page. The tests rely on both: PROVIDER_ID splits a burst
        // into P1 and P2, and the messages speak of 1 page.
        Write("in/master.csv", "PROVIDER_ID,PROVIDER_NAME\nP1,Alpha Supplies\nP2,Beta Parts\n");
        Write("in/t.xml", "<report documentName=\"Bills\">\n<detail height=\"6\">\n"
                          "<dbText field=\"PROVIDER_NAME\" width=\"60\" height=\"5\"/>\n"
                          "</detail>\n</report>\n");
    }
    void TearDown() override {
        // An unwritable folder left by a failed case must still go.
        std::error_code ec;
        // The error code overload does not throw, which matters because most tests never make this
        // folder.
        fs::permissions(dir_ / "out" / "ro", fs::perms::owner_all, ec);
    }
    // The name is relative to the fixture's folder, so it starts with "in/" or "out/". The parent
    // folder has to exist already, as the stream does not create it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Already quoted for the shell, unlike Out, which gives a bare path that the caller has to
    // quote before it goes into a command.
    std::string In(const std::string& name) const {
        return ShellQuote((dir_ / "in" / name).string());
    }
    fs::path Out(const std::string& name) const { return dir_ / "out" / name; }

    // The command's arguments for a text export of the fixture.
    std::string TextExport(const std::string& output, const std::string& extra = "") const {
        // output goes in as it is: the caller passes a quoted path, or "-" for standard output.
        return repex::test::RepexProgram().string() + " export --template " + In("t.xml") +
               " --data " + In("master.csv") + " --format txt " + extra + " -o " + output;
    }
    // Runs a shell command; its stderr lands in Err.
    int Shell(const std::string& command) {
        const std::string err = (dir_ / "stderr").string();
        // The inner braces put the whole command line under one redirection, so the messages of
        // each part of a pipeline or background job are caught, not just those of the last part.
        int status = RunTool("{ { " + command + " ; } 2>" + ShellQuote(err) + " ; }", false).Status;
        // Err holds the messages of the latest call only. Read it before the next Shell, which
        // overwrites it; Reference also calls Shell when it has no bytes yet.
        Err = ReadWholeFile(err);
        fs::remove(err);
        return status;
    }
    // The bytes a plain export to a new file gives.
    const std::string& Reference() {
        // The export runs once for each test object and its bytes are kept. The checks here are
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        if (reference_.empty()) {
            const fs::path ref = dir_ / "reference.txt";
            EXPECT_EQ(Shell(TextExport(ShellQuote(ref.string()), "-q")), 0) << Err;
            reference_ = ReadWholeFile(ref.string());
            fs::remove(ref);
        }
        return reference_;
    }

    repex::test::TempDir dir_;
    std::string Err;

private:
    std::string reference_;
};

// The rows share one loop: empty the out folder, let Prepare build the target and give the
// command, run it, then compare status, message and what is left on disk.
TEST_F(OutputTargets, EachKindOfTargetGetsTheBytesOrAClearError) {
    const std::string ref = Reference();
    // Guards the comparisons below: if the reference itself lacked the data, an export equal to it
    // would prove nothing.
    ASSERT_NE(ref.find("Alpha Supplies"), std::string::npos);
    // Permission bits do not stop root, so the unwritable-folder row needs another user when the
    // test runs as root.
    const bool root = ::geteuid() == 0;
    const bool setpriv = repex::test::HaveTool("setpriv");
    // Message only has to occur somewhere in stderr, while Status has to match exactly. Check runs
    // after the command and can use Err.
    struct Case {
        std::string Name;
        std::function<std::string()> Prepare; // sets the target up; returns the command
        int Status;
        std::string Message; // in stderr
        std::function<void()> Check;
    };
    // The expected messages are built here, before any row runs, while the lambdas run later and
    // hold the locals above by reference.
    const Case cases[] = {
        {"a new file", [&] { return TextExport(ShellQuote(Out("new.txt").string()), "-q"); }, 0, "",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out("new.txt").string()), ref);
             // The name being alone in the folder shows that no temporary file was left beside it.
             EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"new.txt"});
         }},
        {"an existing file, kept when the job fails",
         [&] {
             Write("out/old.txt", "earlier export");
             // The report has one page, so a selection of page 9 fails the job, and the earlier
             // file has to survive.
             return TextExport(ShellQuote(Out("old.txt").string()), "--pages 9");
         },
         1,
         "The page selection 9 holds no page of the report, which has 1 page; nothing was "
         "written.",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out("old.txt").string()), "earlier export");
             EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"old.txt"});
         }},
        {"a symbolic link: its target is replaced",
         [&] {
             fs::create_directories(Out("elsewhere"));
             Write("out/elsewhere/real.txt", "earlier export");
             // The link's text is relative and is resolved from the folder the link is in, not
             // from the working directory of the command.
             fs::create_symlink("elsewhere/real.txt", Out("link.txt"));
             return TextExport(ShellQuote(Out("link.txt").string()), "-q");
         },
         0, "",
         [&] {
             // Renaming a finished file over the link would turn link.txt into a plain file and
             // leave real.txt with its old bytes. Both have to be ruled out.
             EXPECT_TRUE(fs::is_symlink(Out("link.txt")));
             EXPECT_EQ(ReadWholeFile(Out("elsewhere/real.txt").string()), ref);
             EXPECT_EQ(Names(Out("elsewhere")), std::set<std::string>{"real.txt"});
         }},
        {"a link planted under the old temporary name",
         [&] {
             Write("out/victim", "not to be touched");
             // A command that opened "planted.txt.part" as its temporary file would follow the
             // link and overwrite the victim. The link is expected to be still there afterwards,
             // untouched.
             fs::create_symlink(Out("victim"), Out("planted.txt.part"));
             return TextExport(ShellQuote(Out("planted.txt").string()), "-q");
         },
         0, "",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out("victim").string()), "not to be touched");
             EXPECT_EQ(ReadWholeFile(Out("planted.txt").string()), ref);
             EXPECT_EQ(Names(dir_ / "out"),
                       (std::set<std::string>{"planted.txt", "planted.txt.part", "victim"}));
         }},
        {"a FIFO read by cat",
         [&] {
             EXPECT_EQ(::mkfifo(Out("fifo").c_str(), 0600), 0);
             const std::string fifo = ShellQuote(Out("fifo").string());
             // Opening a FIFO for writing waits for a reader, so cat has to be started first, in
             // the background. The export's status is saved before wait, which lets cat finish the
             // received file, and is then handed on as the status of the whole line.
             return "cat " + fifo + " > " + ShellQuote(Out("received").string()) + " & " +
                    TextExport(fifo, "-q") + "; s=$?; wait; exit $s";
         },
         0, "",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out("received").string()), ref);
             struct stat st;
             // A FIFO replaced by a regular file would have the right name too, so its kind is
             // checked as well.
             EXPECT_TRUE(::stat(Out("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
             EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"fifo", "received"}));
         }},
        {"a character device made here",
         [&]() -> std::string {
             // Making a device node takes a privilege that containers often withhold. Major 1,
             // minor 3 is the null device on Linux, so there are no bytes to compare, only the
             // node itself.
             if (::mknod(Out("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 std::printf("[ SKIPPED  ] the character-device row: mknod was refused (%s)\n",
                             std::strerror(errno));
                 return "";
             }
             return TextExport(ShellQuote(Out("null").string()), "-q");
         },
         0, "",
         [&] {
             if (!fs::exists(Out("null"))) return;
             struct stat st;
             EXPECT_TRUE(::stat(Out("null").c_str(), &st) == 0 && S_ISCHR(st.st_mode))
                 << "the device node was replaced";
             EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"null"});
         }},
        {"standard output into a pipe",
         [&] {
             // A pipeline ends with the status of its last command, here cat. The export's own
             // status therefore goes through a file, which is why "status" is among the expected
             // names.
             return "{ " + TextExport("-") + "; echo $? > " + ShellQuote(Out("status").string()) +
                    "; } | cat > " + ShellQuote(Out("piped").string()) + "; exit $(cat " +
                    ShellQuote(Out("status").string()) + ")";
         },
         0, "repex: wrote standard output (1 page, ReportTextFile)",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out("piped").string()), ref);
             EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"piped", "status"}));
         }},
        {"a folder",
         [&] {
             fs::create_directories(Out("folder"));
             // The slash at the end names a folder even before anything is looked up. The message
             // has to repeat the path as given, slash included.
             return TextExport(ShellQuote(Out("folder").string() + "/"));
         },
         1, "Unable to open file: " + Out("folder").string() + "/. (Is a directory)",
         [&] { EXPECT_TRUE(fs::is_empty(Out("folder"))); }},
        {"a missing folder", [&] { return TextExport(ShellQuote(Out("no/such/x.txt").string())); },
         1,
         "Unable to open file: " + Out("no/such/x.txt").string() + ". (No such file or directory)",
         [&] { EXPECT_TRUE(fs::is_empty(dir_ / "out")); }},
        {"an unwritable folder",
         [&]() -> std::string {
             fs::create_directories(Out("ro"));
             // Read and enter for all, write for nobody. Others need these rights too, because the
             // command may run as user 65534 and should fail on the write, not on reaching the
             // folder.
             fs::permissions(Out("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
             std::string command = TextExport(ShellQuote(Out("ro/x.txt").string()));
             if (!root) return command;
             if (!setpriv) {
                 std::printf("[ SKIPPED  ] the unwritable-folder row: running as root without "
                             "setpriv to drop the rights\n");
                 return "";
             }
             // Clearing the groups matters as much as changing the user: root's additional groups
             // would otherwise stay with the process. SetUp opened the fixture's folder so that
             // this user can read the inputs.
             const std::string drop = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
             // A build under a private home folder is out of the unprivileged
             // user's reach: its libraries do not load.
             if (RunTool(drop + repex::test::RepexProgram().string() + " --version >/dev/null 2>&1",
                         false)
                     .Status != 0) {
                 std::printf("[ SKIPPED  ] the unwritable-folder row: user 65534 cannot run %s "
                             "(its folder or libraries are not readable to others)\n",
                             repex::test::RepexProgram().c_str());
                 return "";
             }
             return drop + command;
         },
         1, "Unable to open file: " + Out("ro/x.txt").string() + ". (Permission denied)",
         [&] { EXPECT_TRUE(fs::is_empty(Out("ro"))); }},
        {"an existing file under a file-size limit",
         [&] {
             Write("out/limited.tif", "earlier export");
             // 512-byte blocks: the first page of the picture is past it.
             return "ulimit -f 1 && " + repex::test::RepexProgram().string() +
                    " export --template " + In("t.xml") + " --data " + In("master.csv") +
                    " --format tif -o " + ShellQuote(Out("limited.tif").string());
         },
         1, "File Error: " + Out("limited.tif").string() + " (File too large)",
         [&] {
             // The old bytes survive only if the new ones are written elsewhere and take the name
             // once they are complete.
             EXPECT_EQ(ReadWholeFile(Out("limited.tif").string()), "earlier export");
             EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"limited.tif"});
         }},
        {"the job's own input file",
         [&] {
             // The data file is both read and named as the output. The refusal has to come before
             // the file is opened for writing, which would empty it.
             return repex::test::RepexProgram().string() + " export --template " + In("t.xml") +
                    " --data " + In("master.csv") + " --device ReportTextFile -o " +
                    In("master.csv");
         },
         1,
         "Unable to open file: " + (dir_ / "in/master.csv").string() +
             ". (It is the job's input file " + (dir_ / "in/master.csv").string() + ")",
         [&] {
             EXPECT_EQ(ReadWholeFile((dir_ / "in/master.csv").string()),
                       "PROVIDER_ID,PROVIDER_NAME\nP1,Alpha Supplies\nP2,Beta Parts\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Also clears what a skipped row may have left. A link is removed as a link; what it
        // points to is not followed.
        for (const auto& entry : fs::directory_iterator(dir_ / "out"))
            fs::remove_all(entry.path());
        std::string command = c.Prepare();
        // Where the machine cannot set the target up, Prepare has printed the reason and gives no
        // command. The row's checks are then left out as well.
        if (command.empty()) continue;
        EXPECT_EQ(Shell(command), c.Status) << Err;
        EXPECT_NE(Err.find(c.Message), std::string::npos) << Err;
        c.Check();
    }
}

// Targets a careless or hostile user sets up, each made by the test in its
// own folder: streams with formats of one file and of a file a page, a loop
// of links, a link another user planted in a sticky folder, a name at the
// file-name limit, a manifest that names an input or a burst's own file, a
// manifest whose last line a killed run cut short, and templates naming
// files outside the input root.
TEST_F(OutputTargets, HostileTargetsAreServedOrRefusedBeforeAnythingIsWritten) {
    const std::string ref = Reference();
    const bool root = ::geteuid() == 0;
    const std::string repex = repex::test::RepexProgram().string();
    // The time limit turns a hang, such as a wait on a FIFO nobody reads, into a failure: timeout
    // then ends with 124, a status no row expects.
    auto exportAs = [&](const std::string& format, const fs::path& output,
                        const std::string& extra = "") {
        return "timeout 60 " + repex + " export --template " + In("t.xml") + " --data " +
               In("master.csv") + " --format " + format + " " + extra + " -o " +
               ShellQuote(output.string());
    };
    // Writes a file for each PROVIDER_ID, so P1.txt and P2.txt. The quotes keep the braces away
    // from the shell.
    auto burst = [&](const std::string& extra) {
        return "timeout 60 " + repex + " export -q --template " + In("t.xml") + " --data " +
               In("master.csv") + " --format txt --split-by PROVIDER_ID -o " +
               ShellQuote(Out("{PROVIDER_ID}.txt").string()) + " " + extra;
    };
    auto makeNode = [&](const std::string& name) {
        if (::mknod(Out(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
        std::printf("[ SKIPPED  ] a device-node row: mknod was refused (%s)\n",
                    std::strerror(errno));
        return false;
    };
    // 251 letters and the four characters of ".txt" make 255. A temporary name formed by adding
    // ".part" would have 260 and could not be created.
    const std::string longName = std::string(251, 'n') + ".txt"; // 255 bytes, the limit
    // A 1 x 1 picture, and templates that name it inside and outside the
    // input root "in" (directly, through a link, or through an INI).
    std::string bmp = std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18) +
                      std::string("\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 12);
    // The pieces above are given with their lengths, 18 and 12, because they contain zero bytes
    // that would end a plain C string. Zeros then fill the 30 bytes up to 58.
    bmp.resize(58, '\0');
    Write("in/logo.bmp", bmp);
    // The same picture lies inside and outside the root, so a refusal can only be about the place
    // and not about the contents.
    Write("outside.bmp", bmp);
    // Writes the template into the input root and returns its quoted path, ready for confined. A
    // relative picture name is taken from there, so "../outside.bmp" is the copy one folder up.
    auto pictureTemplate = [&](const std::string& name, const std::string& file) {
        Write("in/" + name, "<report>\n<detail height=\"6\"><image file=\"" + file +
                                "\" width=\"9\" height=\"5\"/></detail>\n</report>\n");
        return In(name);
    };
    auto confined = [&](const std::string& templateFile) {
        return "timeout 60 " + repex + " export --input-root " +
               ShellQuote((dir_ / "in").string()) + " --template " + templateFile + " --data " +
               In("master.csv") + " --format txt -o " + ShellQuote(Out("r.txt").string());
    };
    // The message names the root with its links resolved. Without canonical() the text would
    // differ wherever the temporary folder is reached through a link.
    const std::string outside = "is outside the input root " + fs::canonical(dir_ / "in").string();
    // A manifest entry for P1 that breaks off inside its second key, without a closing brace or a
    // line end.
    const std::string cutLine = "{\"path\":\"" + Out("P1.txt").string() + "\",\"ke";
    struct Case {
        std::string Name;
        std::function<std::string()> Prepare; // "" skips the row
        int Status;
        std::string Message;
        std::function<void()> Check;
    };
    const Case cases[] = {
        {"a FIFO takes a format of one file",
         [&] {
             EXPECT_EQ(::mkfifo(Out("fifo").c_str(), 0600), 0);
             return "cat " + ShellQuote(Out("fifo").string()) + " > " +
                    ShellQuote(Out("received").string()) + " & " +
                    exportAs("tif", Out("fifo"), "-q") + "; s=$?; wait; exit $s";
         },
         0, "",
         [&] {
             // The length 4 keeps the zero byte at the end of the TIFF signature. Only the start
             // is checked here; the test of TIFF through a pipe compares all the bytes.
             EXPECT_EQ(ReadWholeFile(Out("received").string()).substr(0, 4),
                       std::string("II*\0", 4));
             EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"fifo", "received"}));
         }},
        {"a FIFO refuses a format of a file a page",
         [&] {
             EXPECT_EQ(::mkfifo(Out("fifo").c_str(), 0600), 0);
             // No reader is started in this row. The refusal therefore has to come before the FIFO
             // is opened, or the command would wait until the time limit.
             return exportAs("bmp", Out("fifo"));
         },
         1, "takes only formats that write one file",
         [&] { EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"fifo"}); }},
        {"a device takes a format of one file",
         [&] { return makeNode("null") ? exportAs("tif", Out("null"), "-q") : ""; }, 0, "",
         [&] { EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"null"}); }},
        {"a device refuses a format of a file a page",
         [&] { return makeNode("null") ? exportAs("jpg", Out("null")) : ""; }, 1,
         "takes only formats that write one file",
         [&] { EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"null"}); }},
        {"a loop of symbolic links",
         [&] {
             // Each link names the other, so following them never ends at a file. The system
             // reports that as too many levels, and the command has to pass it on as an ordinary
             // open error.
             fs::create_symlink("b.txt", Out("a.txt"));
             fs::create_symlink("a.txt", Out("b.txt"));
             return exportAs("txt", Out("a.txt"));
         },
         1,
         "Unable to open file: " + Out("a.txt").string() + ". (Too many levels of symbolic links)",
         [&] {
             EXPECT_EQ(Err.find("internal error"), std::string::npos) << Err;
             EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"a.txt", "b.txt"}));
         }},
        {"a link another user planted in a sticky folder",
         [&]() -> std::string {
             if (!root) {
                 std::printf("[ SKIPPED  ] the planted-link row: only root can give a link "
                             "to another user\n");
                 return "";
             }
             fs::create_directories(Out("sticky"));
             // A folder everyone may write to, with the sticky bit, like the usual shared
             // temporary folder. There a link can have been made by somebody other than the
             // caller.
             fs::permissions(Out("sticky"), fs::perms(01777));
             Write("out/victim", "not to be touched");
             fs::create_symlink("../victim", Out("sticky/report.txt"));
             // lchown changes the owner of the link itself, where chown would follow it and change
             // the victim. The folder still belongs to root, so the link's owner is neither the
             // folder's owner nor the caller.
             EXPECT_EQ(::lchown(Out("sticky/report.txt").c_str(), 65534, 65534), 0);
             return exportAs("txt", Out("sticky/report.txt"));
         },
         1, "belongs to user 65534, neither the folder's owner nor you, and is not followed",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out("victim").string()), "not to be touched");
             EXPECT_EQ(Names(Out("sticky")), std::set<std::string>{"report.txt"});
         }},
        {"the caller's own link in a sticky folder",
         [&] {
             fs::create_directories(Out("sticky"));
             fs::permissions(Out("sticky"), fs::perms(01777));
             // The same folder, but the link belongs to the caller and so is followed. Its target
             // does not exist yet: the export has to create out/mine.txt through it.
             fs::create_symlink("../mine.txt", Out("sticky/report.txt"));
             return exportAs("txt", Out("sticky/report.txt"), "-q");
         },
         0, "", [&] { EXPECT_EQ(ReadWholeFile(Out("mine.txt").string()), ref); }},
        {"a name at the file-name limit", [&] { return exportAs("txt", Out(longName), "-q"); }, 0,
         "",
         [&] {
             EXPECT_EQ(ReadWholeFile(Out(longName).string()), ref);
             EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{longName});
         }},
        {"a manifest naming the data file", [&] { return burst("--manifest " + In("master.csv")); },
         1, "(It is the job's input file",
         [&] {
             EXPECT_EQ(ReadWholeFile((dir_ / "in/master.csv").string()),
                       "PROVIDER_ID,PROVIDER_NAME\nP1,Alpha Supplies\nP2,Beta Parts\n");
             // The refusal comes before the burst starts, so neither P1.txt nor P2.txt may be
             // there.
             EXPECT_TRUE(fs::is_empty(dir_ / "out"));
         }},
        {"a manifest named like a file of the burst",
         [&] { return burst("--manifest " + ShellQuote(Out("P2.txt").string())); }, 2,
         "name the manifest apart from the burst's files",
         [&] { EXPECT_TRUE(fs::is_empty(dir_ / "out")); }},
        {"resuming after a manifest line cut short",
         [&] {
             Write("out/m.jsonl", cutLine);
             return burst("--manifest " + ShellQuote(Out("m.jsonl").string()) + " --resume");
         },
         0, "the last line was cut short",
         [&] {
             std::istringstream lines(ReadWholeFile(Out("m.jsonl").string()));
             std::string line;
             std::getline(lines, line);
             // The broken entry has to stay as it was, on a line of its own. New entries appended
             // straight to it would make one unreadable line.
             EXPECT_EQ(line, cutLine);
             int whole = 0;
             while (std::getline(lines, line)) {
                 EXPECT_TRUE(line.starts_with("{\"path\":") && line.ends_with("}")) << line;
                 ++whole;
             }
             // P1 and P2 each get a new entry. The cut line names P1 but does not count as proof
             // that it was finished, so P1 is exported again.
             EXPECT_EQ(whole, 2);
             EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"P1.txt", "P2.txt", "m.jsonl"}));
         }},
        {"a picture inside the input root",
         [&] { return confined(pictureTemplate("inside.xml", "logo.bmp")) + " -q"; }, 0, "",
         [&] { EXPECT_TRUE(fs::exists(Out("r.txt"))); }},
        {"a picture outside the input root",
         [&] { return confined(pictureTemplate("up.xml", "../outside.bmp")); }, 1,
         "<image>: component \"image1\": the picture file \"../outside.bmp\" " + outside,
         [&] { EXPECT_TRUE(fs::is_empty(dir_ / "out")); }},
        {"a missing file outside gives the same words",
         [&] { return confined(pictureTemplate("gone.xml", "/nonexistent/x.bmp")); }, 1,
         "the picture file \"/nonexistent/x.bmp\" " + outside,
         [&] { EXPECT_EQ(Err.find("does not exist"), std::string::npos) << Err; }},
        {"a link inside the input root to a file outside",
         [&] {
             // The loop empties only the out folder, and create_symlink fails on a name that
             // exists, so a link already in the input folder has to go first.
             fs::remove(dir_ / "in/link.bmp");
             // The link's own path lies inside the root and only its target does not, so a check
             // of the path as written would let this through.
             fs::create_symlink(dir_ / "outside.bmp", dir_ / "in/link.bmp");
             return confined(pictureTemplate("link.xml", "link.bmp"));
         },
         1, "the picture file \"link.bmp\" " + outside,
         [&] { EXPECT_TRUE(fs::is_empty(dir_ / "out")); }},
        {"an attachment outside the input root",
         [&] {
             Write("in/attach.xml", "<report>\n<attachment file=\"../outside.bmp\"/>\n"
                                    "<detail height=\"6\"/>\n</report>\n");
             return confined(In("attach.xml"));
         },
         1, "<attachment>: the attachment \"../outside.bmp\" " + outside,
         [&] { EXPECT_TRUE(fs::is_empty(dir_ / "out")); }},
        {"an INI naming data outside the input root",
         [&] {
             // No row creates elsewhere.csv, so the message about the input root has to come ahead
             // of any complaint that the file is missing.
             Write("in/rpttemp.ini", "[rpttemp]\npath=t.xml\ntempfile=../elsewhere.csv\n");
             return "timeout 60 " + repex + " export --input-root " +
                    ShellQuote((dir_ / "in").string()) + " --ini " + In("rpttemp.ini") +
                    " --format txt -o " + ShellQuote(Out("r.txt").string());
         },
         1, "rpttemp.ini: tempfile \"../elsewhere.csv\" " + outside,
         [&] { EXPECT_TRUE(fs::is_empty(dir_ / "out")); }},
    };
    // The files written into the input folder stay from row to row, so the rows use names of their
    // own there. Only the out folder starts empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& entry : fs::directory_iterator(dir_ / "out"))
            fs::remove_all(entry.path());
        std::string command = c.Prepare();
        if (command.empty()) continue;
        EXPECT_EQ(Shell(command), c.Status) << Err;
        EXPECT_NE(Err.find(c.Message), std::string::npos) << Err;
        c.Check();
    }
}

TEST_F(OutputTargets, TiffThroughAPipeIsWholeAndReadable) {
    // The TIFF writes its header's directory offset last: to a stream it
    // goes through a spool file, and the bytes equal the file export's.
    if (!repex::test::HaveTool("tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed";
    const std::string base = repex::test::RepexProgram().string() + " export -q --template " +
                             In("t.xml") + " --data " + In("master.csv") + " --format tif -o ";
    ASSERT_EQ(Shell(base + ShellQuote(Out("file.tif").string())), 0) << Err;
    // The status here is that of cat, not of the export. A failed export shows up in the
    // comparison of the bytes below.
    ASSERT_EQ(Shell(base + "- | cat > " + ShellQuote(Out("piped.tif").string())), 0) << Err;
    EXPECT_EQ(ReadWholeFile(Out("piped.tif").string()), ReadWholeFile(Out("file.tif").string()));
    EXPECT_EQ(Shell("tiffinfo " + ShellQuote(Out("piped.tif").string()) + " >/dev/null"), 0) << Err;
    // Formats that write files of their own cannot go to standard output.
    EXPECT_EQ(Shell(repex::test::RepexProgram().string() + " export -q --template " + In("t.xml") +
                    " --data " + In("master.csv") + " --format bmp -o - >/dev/null"),
              1);
    EXPECT_NE(Err.find("standard output takes only formats that write one file"), std::string::npos)
        << Err;
}

// Starts the command with its output to /dev/null and its stderr to a file.
pid_t Start(const std::vector<std::string>& args, const fs::path& err) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        // execv takes pointers to non-const characters. The pointers lead into args, which the
        // child has as its own copy until execv replaces it.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        FILE* e = std::freopen(err.c_str(), "w", stderr);
        FILE* o = std::freopen("/dev/null", "w", stdout);
        // execv does not search PATH, so the first argument has to be the program's path. If
        // anything fails, _exit ends the child without running the test program's exit handlers or
        // flushing its buffers a second time.
        if (e && o) ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Whether a temporary file with bytes in it is there: the job is under way.
bool HasTemporaryFile(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().string().ends_with(".part") && fs::file_size(entry.path(), ec) > 0 && !ec)
            return true;
    return false;
}

TEST_F(OutputTargets, SignalsRemoveTheTemporaryFileAndKeepTheOldOne) {
    if (!fs::exists(kSampleIni)) GTEST_SKIP() << "the sample report is not there";
    // The statuses follow the shell's rule of 128 plus the signal's number: SIGINT is 2 and gives
    // 130, SIGTERM 15 gives 143, SIGHUP 1 gives 129.
    const struct {
        int Signal;
        int Status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Signal);
        Write("out/big.tif", "earlier export");
        // 64 pages at 300 pixels per inch: seconds of work, stopped early.
        pid_t pid = Start({repex::test::RepexProgram().string(), "export", "--ini",
                           kSampleIni.string(), "--format", "tif", "--option",
                           "graphic.PixelsPerInch=300", "-o", Out("big.tif").string()},
                          dir_ / "stderr");
        // Has to stop the test here: with the -1 of a failed fork, the kill below would signal
        // every process this user may reach.
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!HasTemporaryFile(dir_ / "out") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The wait also ends at the deadline, so the state is asked for again. A signal sent
        // before there is a temporary file would not test its removal.
        ASSERT_TRUE(HasTemporaryFile(dir_ / "out")) << "the export never wrote a page";
        ::kill(pid, c.Signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The command has to catch the signal, clean up and exit by itself. A process killed by
        // the signal has no exit status, and its temporary file would stay.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), c.Status);
        EXPECT_NE(ReadWholeFile((dir_ / "stderr").string()).find("repex: interrupted by "),
                  std::string::npos);
        EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"big.tif"});
        EXPECT_EQ(ReadWholeFile(Out("big.tif").string()), "earlier export");
    }
}

// Every temporary file and folder goes in $TMPDIR, a missing one is named
// in the message, and a stopped export leaves nothing there.
TEST_F(OutputTargets, TemporaryFilesGoInTmpdirAndLeaveNothingBehind) {
    const std::string repex = repex::test::RepexProgram().string();
    // Three ways in which an export needs the temporary folder: bytes waiting for a stream, a
    // scratch folder, and pages waiting for the final file. Each has its own message, and each has
    // to name the folder and $TMPDIR.
    const struct {
        const char* Format;
        const char* Output; // "-": standard output
        const char* Message;
    } cases[] = {
        {"tif", "-",
         "Unable to open file: standard output. (the temporary folder /nonexistent/tmp "
         "($TMPDIR), where the bytes wait: No such file or directory)"},
        {"xlsx", "x.xlsx",
         "no scratch folder can be made in the temporary folder "
         "/nonexistent/tmp ($TMPDIR) (No such file or directory)"},
        {"html", "x.html",
         "File Error: the temporary folder /nonexistent/tmp ($TMPDIR), where "
         "the pages wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        const std::string output =
            std::string(c.Output) == "-" ? "-" : ShellQuote(Out(c.Output).string());
        // The assignment in front of the command holds for that command only. The redirection
        // matters for the "-" row, whose bytes would otherwise go to the test's own output.
        EXPECT_EQ(Shell("TMPDIR=/nonexistent/tmp " + repex + " export --template " + In("t.xml") +
                        " --data " + In("master.csv") + " --format " + c.Format + " -o " + output +
                        " >/dev/null"),
                  1);
        EXPECT_NE(Err.find(c.Message), std::string::npos) << Err;
        EXPECT_EQ(Err.find("internal error"), std::string::npos) << Err;
        EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    }
    // The rows above have run by now. A skip here leaves out only the parts that need the larger
    // report.
    if (!fs::exists(kSampleIni)) GTEST_SKIP() << "the sample report is not there";
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(tmp);
    // A temporary folder that takes no more (a file-size limit, which
    // standard output on /dev/null does not feel) is named as the place that
    // failed, not standard output.
    EXPECT_EQ(Shell("ulimit -f 1 && TMPDIR=" + ShellQuote(tmp.string()) + " " + repex +
                    " export -q --ini " + ShellQuote(kSampleIni.string()) +
                    " --format tif -o - >/dev/null"),
              1);
    EXPECT_NE(Err.find("File Error: standard output (the temporary folder " + tmp.string() +
                       " ($TMPDIR), where the bytes wait: File too large)"),
              std::string::npos)
        << Err;
    EXPECT_TRUE(fs::is_empty(tmp));
    // An XLSX export stopped while its scratch folder is there.
    ::setenv("TMPDIR", tmp.c_str(), 1);
    pid_t pid = Start({repex, "export", "--ini", kSampleIni.string(), "--format", "xlsx", "-o",
                       Out("big.xlsx").string()},
                      dir_ / "stderr");
    ::unsetenv("TMPDIR");
    // Comes after TMPDIR is unset, so that a failure here does not leave the variable behind for
    // later tests. Start has no way to pass an environment, so the child takes over the test's own
    // when it forks.
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The scratch folder appearing in tmp is the sign that the export is under way. An unbroken
    // wait would never end if the command failed early, hence the deadline.
    while (fs::is_empty(tmp) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(fs::is_empty(tmp)) << "the export made no scratch folder";
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // The export may finish before the signal arrives, so a normal end is accepted too. Either way
    // the folder has to be empty afterwards.
    EXPECT_TRUE(WEXITSTATUS(status) == 143 || WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    // The path after << is evaluated only when the check fails, that is, when the folder has an
    // entry. On an empty folder the iterator could not be dereferenced.
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
}

// A job of a file a page keeps only the names of the finished page files
// until it renames them: the peak of 240 BMP pages is that of 40 (each page
// is 0.9 MB; kept, the 200 more would be 180 MB).
TEST_F(OutputTargets, PageFilesKeepMemoryFlat) {
    // A detail 280 high leaves no room for a second one on the page, so the number of records is
    // the number of pages.
    Write("in/pages.xml", "<report>\n<page marginTop=\"5\" marginBottom=\"5\"/>\n"
                          "<detail height=\"280\"><dbText field=\"N\" width=\"60\" "
                          "height=\"5\"/></detail>\n</report>\n");
    // Runs one export of the given number of pages and returns the most memory it held at once, in
    // kilobytes as Linux counts ru_maxrss.
    auto peakKb = [&](int pages) -> long {
        std::string csv = "N\n";
        for (int i = 1; i <= pages; ++i)
            csv += "record " + std::to_string(i) + "\n";
        Write("in/pages.csv", csv);
        // Pages of the run before would upset the count of files below, so the folder is made
        // anew.
        fs::remove_all(Out("p"));
        fs::create_directories(Out("p"));
        pid_t pid =
            Start({repex::test::RepexProgram().string(), "export", "-q", "--template",
                   (dir_ / "in/pages.xml").string(), "--data", (dir_ / "in/pages.csv").string(),
                   "--format", "bmp", "--jobs", "1", "-o", Out("p/page.bmp").string()},
                  dir_ / "stderr");
        int status = 0;
        struct rusage usage {};
        // wait4 gives the usage of this one child. The total over all children would keep the
        // highest peak so far and mix up the two runs.
        EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << ReadWholeFile((dir_ / "stderr").string());
        EXPECT_EQ(Names(Out("p")).size(), size_t(pages));
        return usage.ru_maxrss;
    };
    const long few = peakKb(40), many = peakKb(240);
    // Taking the difference removes what the program needs in any case. The bound is 30720 KB, far
    // above noise and far below the roughly 180 MB that 200 kept pages would add.
    EXPECT_LT(many - few, 30 * 1024) << few << " KB for 40 pages, " << many << " KB for 240";
}

TEST_F(OutputTargets, ConcurrentExportsToOneNameLeaveOneWholeFile) {
    if (!fs::exists(kSampleIni)) GTEST_SKIP() << "the sample report is not there";
    if (!repex::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // The page range is the only thing that differs between the two exports. With the date fixed
    // above, a range gives the same bytes each time, which the comparison with a and b relies on.
    auto args = [&](const std::string& pages, const fs::path& out) {
        return std::vector<std::string>{repex::test::RepexProgram().string(),
                                        "export",
                                        "-q",
                                        "--ini",
                                        kSampleIni.string(),
                                        "--format",
                                        "pdf",
                                        "--option",
                                        "pdf.FastCompression=true",
                                        "--pages",
                                        pages,
                                        "-o",
                                        out.string()};
    };
    auto wait = [](pid_t pid) {
        int status = 0;
        // A failed wait and an end by a signal both give -1, which no caller takes for success.
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // What each run writes on its own.
    const std::string pagesA = "1-3", pagesB = "4-9";
    ASSERT_EQ(wait(Start(args(pagesA, dir_ / "a.pdf"), dir_ / "err-a")), 0);
    ASSERT_EQ(wait(Start(args(pagesB, dir_ / "b.pdf"), dir_ / "err-b")), 0);
    const std::string a = ReadWholeFile((dir_ / "a.pdf").string()),
                      b = ReadWholeFile((dir_ / "b.pdf").string());
    // If both ranges gave the same file, the test could not tell whose bytes had arrived.
    ASSERT_NE(a, b);
    // In the first round the name is free; in the second the file of the first is there and has to
    // be replaced.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Both are started before either is waited for, so that they can overlap. Which one
        // finishes last is left open.
        pid_t first = Start(args(pagesA, Out("same.pdf")), dir_ / "err-a");
        pid_t second = Start(args(pagesB, Out("same.pdf")), dir_ / "err-b");
        EXPECT_EQ(wait(first), 0) << ReadWholeFile((dir_ / "err-a").string());
        EXPECT_EQ(wait(second), 0) << ReadWholeFile((dir_ / "err-b").string());
        const std::string result = ReadWholeFile(Out("same.pdf").string());
        // Either winner is fine, but not a mixture, which would show that both had written into
        // one file.
        EXPECT_TRUE(result == a || result == b) << "the file matches neither run";
        EXPECT_EQ(Shell("qpdf --check " + ShellQuote(Out("same.pdf").string()) + " >/dev/null"), 0)
            << Err;
        // Both runs also have to have cleared away their own temporary files, the one whose result
        // was replaced included.
        EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"same.pdf"});
    }
}

} // namespace
