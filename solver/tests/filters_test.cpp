// Fast refutation and fast verification: on formulas built for them they
// decide, and on random formulas they never contradict the shared oracle.
// Each runs on the clause form and on the graph form, with the graph-based QBF
// stage and with the in-process back end (--force-external-qbf).
#include "core/henkinsolver.hpp"
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using CO = Henkinsolver::CoreOption;

struct Setting {
    bool graph;     // the matrix as a graph (else as clauses)
    bool external;  // --force-external-qbf
};

const Setting settings[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string describe(const Setting& s)
{
    return std::string(s.graph ? "graph" : "clauses") + (s.external ? ", back end" : ", graph stage");
}

void load(Henkinsolver& solver, const std::string& text, const Setting& setting)
{
    solver.setOption(CO::VERBOSE, false);
    solver.setOption(CO::FORCE_EXTERNAL_QBF, setting.external);
    std::istringstream in(text);
    solver.readDQBF(in);
    if (setting.graph) solver.buildAIGFromClauses();
}

Henkinsolver::SatValue refute(const std::string& text, const Setting& setting, unsigned k)
{
    Henkinsolver solver;
    load(solver, text, setting);
    return solver.fastRefutation(k);
}

Henkinsolver::SatValue verify(const std::string& text, const Setting& setting)
{
    Henkinsolver solver;
    load(solver, text, setting);
    return solver.fastVerification();
}

// x depends on u1 only but must equal u2: false. In the linear prefix x
// (declared before y) comes before u2, so one copy suffices.
const char* const x_misses_u2 = "p cnf 4 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n3 -2 0\n-3 2 0\n";
// The same with y declared first: the prefix places u2 before x, and only
// two copies, which must agree on x when they agree on u1, show it false.
const char* const x_misses_u2_late = "p cnf 4 2\na 1 2 0\nd 3 2 0\nd 4 1 0\n4 -2 0\n-4 2 0\n";
// x(u1 u2) = u2 and y(u2 u3) = u3: true, and still true when x loses u1.
const char* const restricted_is_enough =
    "p cnf 5 4\na 1 2 3 0\nd 4 1 2 0\nd 5 2 3 0\n4 -2 0\n-4 2 0\n5 -3 0\n-5 3 0\n";
// x(u1) = u1 and y(u2) = u2: true, but the chain takes u1 from x.
const char* const needs_both = "p cnf 4 4\na 1 2 0\nd 3 1 0\nd 4 2 0\n3 -1 0\n-3 1 0\n4 -2 0\n-4 2 0\n";

TEST(FastRefutation, DecidesTheFormulasItIsBuiltFor)
{
    for (const Setting& s : settings) {
        EXPECT_EQ(refute(x_misses_u2, s, 1), Henkinsolver::UNSAT) << describe(s);
        EXPECT_EQ(refute(x_misses_u2_late, s, 1), Henkinsolver::UNKNOWN) << describe(s);
        EXPECT_EQ(refute(x_misses_u2_late, s, 2), Henkinsolver::UNSAT) << describe(s);
        EXPECT_EQ(refute(x_misses_u2_late, s, 3), Henkinsolver::UNSAT) << describe(s);
        for (unsigned k = 1; k <= 3; ++k) {
            EXPECT_EQ(refute(restricted_is_enough, s, k), Henkinsolver::UNKNOWN) << describe(s) << " k " << k;
            EXPECT_EQ(refute(needs_both, s, k), Henkinsolver::UNKNOWN) << describe(s) << " k " << k;
        }
    }
}

TEST(FastVerification, DecidesTheFormulasItIsBuiltFor)
{
    for (const Setting& s : settings) {
        EXPECT_EQ(verify(restricted_is_enough, s), Henkinsolver::SAT) << describe(s);
        EXPECT_EQ(verify(needs_both, s), Henkinsolver::UNKNOWN) << describe(s);
        EXPECT_EQ(verify(x_misses_u2, s), Henkinsolver::UNKNOWN) << describe(s);
    }
}

TEST(FastVerification, IsSkippedWithSkolemFunctions)
{
    Henkinsolver solver;
    load(solver, restricted_is_enough, settings[0]);
    solver.setOption(CO::SKOLEM_ENABLED, true);
    EXPECT_EQ(solver.fastVerification(), Henkinsolver::UNKNOWN);
    EXPECT_FALSE(solver.isAIGValid());
}

// A refutation or verification that an oracle contradicts is a wrong
// verdict of the program; both filters must also decide some of the sample.
TEST(Filters, NeverContradictTheOracle)
{
    const std::string tools = toolsDir();
    if (tools.empty()) GTEST_SKIP() << "dqbf-oracle not found";
    TempDir dir;
    const std::string path = dir.path() + "/f.dqdimacs";
    unsigned refuted = 0, verified = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        const std::string shape = seed % 3 == 0 ? "-u 3 -e 4 -c 9 -k 2-3" : "-u 4 -e 4 -c 12 -k 2-3 -d 0.5";
        ASSERT_EQ(shell(tool("dqbf-gen") + " " + shape + " --seed " + std::to_string(seed) + " > " + path), 0);
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        {
            Henkinsolver probe;
            std::istringstream probe_in(text);
            probe.readDQBF(probe_in);
            if (probe.isQBF()) continue;  // the driver never filters a QBF
        }
        const int oracle = shell(tool("dqbf-oracle") + " " + path + " > /dev/null");
        ASSERT_TRUE(oracle == 10 || oracle == 20);
        for (const Setting& s : settings) {
            for (unsigned k = 1; k <= 3; ++k) {
                const auto r = refute(text, s, k);
                if (r == Henkinsolver::UNSAT) ++refuted;
                EXPECT_TRUE(r == Henkinsolver::UNKNOWN || oracle == 20)
                    << "seed " << seed << " " << describe(s) << " k " << k;
            }
            const auto v = verify(text, s);
            if (v == Henkinsolver::SAT) ++verified;
            EXPECT_TRUE(v == Henkinsolver::UNKNOWN || oracle == 10) << "seed " << seed << " " << describe(s);
        }
    }
    EXPECT_GT(refuted, 0u);
    EXPECT_GT(verified, 0u);
}

}  // namespace
