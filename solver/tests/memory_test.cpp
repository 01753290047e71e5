// Runs under a small address-space limit: running out of memory is one clean
// error line, and inputs whose size is in one line or one clause need memory
// for the formula only.
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const std::string kOutOfMemory = "[ERROR] Out of memory.\n";

TEST(Memory, TablesThatDoNotFitAreAnError)
{
    TempDir dir;
    // Tables for sixty million variables do not fit into 512 MB.
    const RunResult run = runCorvel({"--quiet", dir.write("f", "e 60000000 0\n")}, "", 512);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, kOutOfMemory);
    EXPECT_EQ(run.out, "");
}

TEST(Memory, SolvingACompetitionFormulaBeyondTheLimitIsAnError)
{
    const std::string bench = benchDir();
    if (bench.empty()) GTEST_SKIP() << "shared benchmark formulas not found";
    // Within seconds this run outgrows 120 MB, inside the interpolating
    // solver (its clause list grows), long before it is decided.
    const RunResult run =
        runCorvel({"--quiet", bench + "/dqbf/randgen/rg_DeQuBlRaGe_28_57_3551281699345080002.dqdimacs"}, "", 120);
    EXPECT_EQ(run.status, 255) << run.out << run.err;
    EXPECT_EQ(run.err, kOutOfMemory);
    EXPECT_EQ(run.out, "");
}

TEST(Memory, QuantificationBeyondTheLimitIsAnError)
{
    const std::string bench = benchDir();
    if (bench.empty()) GTEST_SKIP() << "shared benchmark formulas not found";
    // The graph-based QBF stage of the fast refutation check grows this
    // graph past 200 MB within a few seconds, while it quantifies a block:
    // nodes, their simulation vectors, the tables and the BDD sweeps between
    // the steps may each be the allocation that fails.
    for (const unsigned limit : {200u, 300u}) {
        const RunResult run =
            runCorvel({"--quiet", bench + "/dqbf/ramsey/R_4_5_25_unsat.dqdimacs"}, "", limit);
        EXPECT_EQ(run.status, 255) << limit << " MB: " << run.out << run.err;
        EXPECT_EQ(run.err, kOutOfMemory) << limit << " MB";
    }
}

TEST(Memory, ALineThatCannotBeHeldIsRefusedAtItsStart)
{
    TempDir dir;
    // 1 GB of NUL bytes in one line, as 1024 gzip members of 1 MB each.
    const std::string member = gzipped(std::string(1 << 20, '\0'));
    std::string members;
    for (int i = 0; i < 1024; ++i) members += member;
    const RunResult run = runCorvel({"--quiet", dir.write("nul.dqdimacs.gz", members)}, "", 256);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "[ERROR] Line 1 of the input: unknown line kind '" + std::string(40, '?') + "...'\n");
}

TEST(Memory, LongClausesWithRepeatedLiteralsCostTheirDistinctLiterals)
{
    TempDir dir;
    // One clause of a million literals, scattered over 500 variables, each
    // of which a unit clause falsifies. A graph node per occurrence would
    // need far more than the limit.
    std::string text = "p cnf 501 501\na 1 0\ne";
    for (unsigned v = 2; v <= 501; ++v) text += " " + std::to_string(v);
    text += " 0\n";
    std::uint32_t state = 12345;
    for (int i = 0; i < 1000000; ++i) {
        state = state * 1103515245u + 12345u;
        text += std::to_string(2 + (state >> 8) % 500) + " ";
    }
    text += "0\n";
    for (unsigned v = 2; v <= 501; ++v) text += "-" + std::to_string(v) + " 0\n";
    const RunResult run = runCorvel({"--quiet", dir.write("long.dqdimacs", text)}, "", 150);
    EXPECT_EQ(run.status, 20) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace
