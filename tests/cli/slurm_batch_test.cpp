// docs/batch.md's Slurm job array, run on a single-node Slurm of the
// test's own (tests/cli/slurm_batch.sh): the merged manifests list every
// file once and the files are those of one local run.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/build_paths.h"
#include "support/external_tool.h"

namespace fs = std::filesystem;

TEST(SlurmBatch, TheJobArrayOfTheDocsWritesWhatOneLocalRunWrites) {
    if (!fs::exists(repex::test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    const fs::path source(REPEX_SOURCE_DIR);
    const repex::test::ToolResult r = repex::test::RunTool(
        "timeout 300 bash " +
            repex::test::ShellQuote((source / "tests/cli/slurm_batch.sh").string()) + " " +
            repex::test::ShellQuote(repex::test::RepexProgram().string()) + " " +
            repex::test::ShellQuote(source.string()),
        false);
    if (r.Status == 77) GTEST_SKIP() << r.Output;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("8 shards, 250 files, each listed once and equal to the local run's"),
              std::string::npos)
        << r.Output;
}
