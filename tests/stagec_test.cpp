// The stage compiler's command line, vorlank-stagec, run as a modder runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/stages.h"

namespace vorlank {
namespace {

using test::PASSING_STAGE;
using test::read_text;

// Runs the tool through the shell and replaces output with what it wrote to stderr; stdout is not
// captured. The result is the raw std::system status, so callers compare it only with zero. The
// tool's path is relative, so the test depends on the working directory.
int run_stagec(const std::string& arguments, std::string& output) {
    const std::string log = "stagec_test.log";
    const int status = std::system(("tools/stagec/vorlank-stagec " + arguments + " 2>" + log).c_str());
    output = read_text(log);
    std::remove(log.c_str());
    return status;
}

TEST(StageCompilerToolTest, BuildRefusesAFailingStageAndNamesTheProblem) {
    const std::string source = "stagec_test.stage", output = "stagec_test.bin";
    std::ofstream(source) << PASSING_STAGE << "enemy 11 300 100\n";
    // A leftover from an earlier run would make the exists check below fail wrongly.
    std::remove(output.c_str());
    std::string log;
    EXPECT_NE(run_stagec("build " + source + " " + output, log), 0);
    EXPECT_EQ(log, "stagec_test.stage:10: event 3 (x 300): enemy type 11 outside 1..10\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    std::ofstream(source) << "sheet 8\n";
    EXPECT_NE(run_stagec("compile " + source + " " + output, log), 0);
    EXPECT_EQ(log, "stagec_test.stage:1: sheet 8 is outside 0..6\n");

    // Bytes that would drive the terminal are shown escaped, not sent to it.
    std::ofstream(source) << "x\x1b[2J\x1b[31mRED\x7f\xff\n";
    // Each control or non-ASCII byte comes back as four characters: 0x1b becomes \x1B, with
    // uppercase digits.
    EXPECT_NE(run_stagec("compile " + source + " " + output, log), 0);
    EXPECT_EQ(log, "stagec_test.stage:1: unknown statement \"x\\x1B[2J\\x1B[31mRED\\x7F\\xFF\"\n");

    std::ofstream(source) << PASSING_STAGE;
    EXPECT_EQ(run_stagec("build " + source + " " + output, log), 0) << log;
    const std::string decompiled = "stagec_test_back.stage";
    // Reads the binary the build above just wrote, so these steps must stay in order.
    EXPECT_EQ(run_stagec("decompile " + output + " " + decompiled, log), 0) << log;
    EXPECT_EQ(run_stagec("check " + decompiled, log), 0) << log;

    // The rules on what players hit fail a build, unless the build lets them warn.
    std::ofstream(source) << PASSING_STAGE << "enemy brute-a 192 200\n";
    EXPECT_NE(run_stagec("build " + source + " " + output, log), 0);
    EXPECT_NE(log.find("stagec_test.stage:10: event 3 (x 192): the brute-a spawns inside"), std::string::npos) << log;
    EXPECT_EQ(run_stagec("build --play-rules-as-warnings " + source + " " + output, log), 0) << log;
    // rfind with position 0 matches only at the start, so the warning must come first.
    EXPECT_EQ(log.rfind("warning: stagec_test.stage:10: event 3 (x 192): the brute-a spawns inside", 0), 0u) << log;
    EXPECT_NE(run_stagec("check " + source, log), 0);

    EXPECT_NE(run_stagec("report " + source + " no-such.stage", log), 0);
    EXPECT_EQ(log, "no-such.stage: cannot be read\n");

    // Truncates the built stage to 5 bytes, the count the message reports.
    std::ofstream(output, std::ios::trunc) << "short";
    EXPECT_NE(run_stagec("decompile " + output + " " + decompiled, log), 0);
    EXPECT_EQ(log, "stagec_test.bin: not a stage file: shorter than a stage (5 of 21624 bytes)\n");
    // EXPECT failures don't end the test, so this cleanup still runs after one.
    for (const std::string& f : {source, output, decompiled}) std::remove(f.c_str());
}

}  // namespace
}  // namespace vorlank
