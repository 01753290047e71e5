// Malformed and missing input files: each ends the program with one
// "[ERROR] " line on standard error and exit status 255, before any verdict
// is printed.
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Each kind of refusal reaches the user the same way; the reasons themselves
// are the format unit's, tested with it.
TEST(MalformedInput, EndsTheRunWithOneErrorLine)
{
    TempDir dir;
    const std::string valid = "p cnf 3 2\na 1 0\nd 2 1 0\ne 3 0\n1 2 0\n-1 3 0\n";  // but not gzip
    const struct {
        const char* name;
        std::string content;
        std::string line;
    } cases[] = {
        {"token.dqdimacs", "e 1 0\n1 x 0\n", "[ERROR] Line 2 of the input: 'x' is not a number"},
        {"plain.dqdimacs.gz", valid, "[ERROR] Reading the input failed after line 1: the data is corrupt or truncated"},
        {"empty.dqdimacs", "", "[ERROR] The input has no header, no quantifier line and no clause: no formula"},
    };
    for (const auto& c : cases) {
        const RunResult run = runCorvel({"--quiet", dir.write(c.name, c.content)});
        EXPECT_EQ(run.status, 255) << c.name;
        EXPECT_EQ(run.err, c.line + "\n");
        EXPECT_EQ(run.out, "") << "no verdict and no totals after an error";
    }
}

TEST(InputFile, MissingFileOrDirectoryCannotBeOpened)
{
    TempDir dir;
    for (const std::string& name : {dir.path() + "/missing.dqdimacs", dir.path(), std::string()}) {
        const RunResult run = runCorvel({"--quiet", "--preprocess", "0", name});
        EXPECT_EQ(run.status, 255) << name;
        EXPECT_EQ(run.err, "[ERROR] Could not open input file '" + name + "'!\n");
    }
}

TEST(InputFile, DevNullHoldsNoFormula)
{
    const RunResult run = runCorvel({"--quiet", "/dev/null"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "[ERROR] The input has no header, no quantifier line and no clause: no formula\n");
    EXPECT_EQ(run.out, "");
}

TEST(InputFile, GzipInputIsReadLikePlainText)
{
    TempDir dir;
    // One clause over two lines: read as two clauses, the lone 0 would be
    // the empty clause, and the verdict UNSAT.
    const std::string text = "p cnf 2 1\na 1 0\ne 2 0\n1 2\n0\n";
    for (const char* name : {"f.dqdimacs.gz", "f.GZ"}) {
        const RunResult run = runCorvel({"--quiet", dir.write(name, gzipped(text))});
        EXPECT_EQ(run.status, 10) << run.err;
        EXPECT_EQ(splitLines(run.out).at(0), "SAT");
    }
}

}  // namespace
