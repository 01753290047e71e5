// The preprocessing bridge: what the solver holds after preprocessing, the
// statistics block, certificates after preprocessing, and the dependency
// schemes' don't-care sets.
#include "core/henkinsolver.hpp"
#include "run_corvel.hpp"

#include <instance.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using PO = Henkinsolver::PreprocessorOption;
using CO = Henkinsolver::CoreOption;

// x3 = AND(u1, u2) and x4 = u1 XOR u2, both used by the clause (x3 | x4 | e5)
// and (-x3 | -e5 | u1): nothing decides it before gate detection.
const std::string kGates = "p cnf 5 9\na 1 2 0\nd 3 1 2 0\nd 4 1 2 0\nd 5 1 2 0\n"
                           "3 -1 -2 0\n-3 1 0\n-3 2 0\n"
                           "-4 1 2 0\n-4 -1 -2 0\n4 -1 2 0\n4 1 -2 0\n"
                           "3 4 5 0\n-3 -5 1 0\n";

// Every test in this file reads its formula through here, from an in-memory stream. The VERBOSE
// core option is switched off only after the read, on the solver that holds the new formula.
void read(Henkinsolver& solver, const std::string& text)
{
    std::istringstream in(text);
    solver.readDQBF(in);
    solver.setOption(CO::VERBOSE, false);
}

// One formula, preprocessed twice. With gate detection on, the AND gate x3 and the XOR gate x4
// absorb every clause into the graph. With it off, the clauses stay and no graph is built.
TEST(Preprocess, GatesBecomeTheGraphOtherwiseClausesStay)
{
    Henkinsolver gates;
    read(gates, kGates);
    // UNKNOWN means preprocessing alone did not decide kGates, which the formula is built for.
    ASSERT_EQ(gates.preprocess(), Henkinsolver::UNKNOWN);
    EXPECT_TRUE(gates.isAIGValid());
    EXPECT_EQ(gates.getNumClauses(), 0u);
    EXPECT_TRUE(gates.isDeleted(3)) << "a gate output leaves the prefix";
    EXPECT_TRUE(gates.consistency_of_prefix_lists());

    Henkinsolver clauses;
    read(clauses, kGates);
    clauses.setOption(PO::GATE_DETECTION, false);
    ASSERT_EQ(clauses.preprocess(), Henkinsolver::UNKNOWN);
    EXPECT_FALSE(clauses.isAIGValid());
    EXPECT_GT(clauses.getNumClauses(), 0u);
}

TEST(Preprocess, HeaderlessInputIsReadBack)
{
    // No header: the tables and the Skolem range come from the variables used.
    Henkinsolver solver;
    read(solver, "a 1 4 2 0\nd 3 2 0\nd 5 1 4 0\nd 6 2 4 0\nd 7 1 0\nd 8 1 2 0\n"
                 "2 3 -5 0\n-5 6 -7 0\n4 5 8 0\n-1 5 7 0\n-3 4 -6 0\n-1 6 -7 0\n1 -3 -5 0\n-4 5 -7 0\n"
                 "2 5 -8 0\n5 6 7 0\n3 5 -8 0\n-1 6 7 0\n-2 3 -8 0\n1 6 -7 0\n");
    solver.setOption(PO::GATE_DETECTION, false);
    ASSERT_EQ(solver.preprocess(), Henkinsolver::UNKNOWN);
    // With no header, the largest variable written in any line, 8, sets the table size.
    EXPECT_EQ(solver.maxIndex(), 8u);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());
    EXPECT_EQ(solver.getSkolemMaxIndex(), 8u);
    EXPECT_GT(solver.getNumClauses(), 0u);
    // The preprocessed clauses still have to lead solve to the verdict the oracle gives for this
    // formula.
    EXPECT_EQ(solver.solve(), Henkinsolver::UNSAT) << "the verdict of the oracle";
}

TEST(Preprocess, VerdictsAndTheStatisticsBlock)
{
    TempDir dir;
    // A clause of universals only.
    const RunResult run = runCorvel({dir.write("f", "p cnf 3 2\na 1 2 0\ne 3 0\n1 2 0\n-1 3 0\n")});
    EXPECT_EQ(run.status, 20);
    const std::string block = "Preprocessor determined unsatisfiability.\n[RURIZU] Eliminated 0 equivalent gates\n";
    EXPECT_NE(run.out.find(block), std::string::npos) << run.out;
    for (const char* line : {"[RURIZU] Success of dependency schemes: \n[RURIZU] Found 0 AND gates and 0 XOR gates.\n",
                             "[RURIZU] Shifted 0 gate outputs.\n\nDQBF problem with "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;

    // kGates through the binary with scheme 1 and option 1: exit status 10 is SAT. The statistics
    // count the gates at x3 and x4 as one AND and one XOR.
    const RunResult gates = runCorvel({"--dependency-scheme", "1", "--dependency-scheme-option", "1",
                                       dir.write("g", kGates)});
    EXPECT_EQ(gates.status, 10);
    EXPECT_NE(gates.out.find("[RURIZU] Success of dependency schemes: Removed 0 dependencies\n"), std::string::npos);
    EXPECT_NE(gates.out.find("[RURIZU] Found 1 AND gates and 1 XOR gates.\n"), std::string::npos) << gates.out;

    // Printed also when quiet, then on standard error.
    const std::string h = dir.write("h", kGates);
    // Scheme 9 is not implemented. With -q the notice goes to standard error, yet the run still
    // goes on and prints SAT first on standard output.
    const RunResult gate = runCorvel({"-q", "--dependency-scheme", "9", "--dependency-scheme-option", "3", h});
    EXPECT_EQ(gate.err, "Not yet implemented\n");
    EXPECT_EQ(gate.out.rfind("SAT\n", 0), 0u) << gate.out;
    const RunResult loud = runCorvel({"--dependency-scheme", "9", "--dependency-scheme-option", "3", h});
    EXPECT_NE(loud.out.find("\nNot yet implemented\n"), std::string::npos) << loud.out;
    EXPECT_EQ(loud.err, "");

    // Blocked clause elimination together with --skolem is refused before solving, with status 255
    // and one error line.
    const RunResult refused = runCorvel({"-q", "--bce", "1", "--skolem", dir.path() + "/s.aig", dir.write("i", kGates)});
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.err, "[ERROR] Blocked clause elimination not (yet) supported during Skolem function computation!\n");
}

// Each formula must come out SAT and write its AIG certificate to s.aig, which dqbf-certcheck must
// accept with status 0. The files f and s.aig are overwritten on every pass.
TEST(Preprocess, CertificatesAfterPreprocessingAreValid)
{
    if (toolsDir().empty()) GTEST_SKIP() << "dqbf-certcheck not found";
    TempDir dir;
    const std::string formulas[] = {
        kGates,
        // e3 is equivalent to u1 and replaced by it; u2 is pure and fixed.
        "p cnf 4 4\na 1 2 0\nd 3 1 0\nd 4 1 2 0\n-1 3 0\n1 -3 0\n3 4 2 0\n-4 -3 1 2 0\n",
        // An equivalence with a pending unit behind it.
        "p cnf 4 5\nd 1 0\nd 2 0\nd 4 0\n-1 2 0\n1 3 0\n-1 -4 0\n-2 4 0\n2 -3 0\n",
        // u2 occurs nowhere: its function is still its own input.
        "p cnf 4 2\na 1 2 0\nd 3 1 0\nd 4 1 0\n-1 3 4 0\n1 -3 -4 0\n",
    };
    for (const std::string& formula : formulas) {
        const std::string file = dir.write("f", formula);
        const std::string cert = dir.path() + "/s.aig";
        const RunResult run = runCorvel({"-q", "--skolem", cert, file});
        ASSERT_EQ(run.status, 10) << formula << run.err;
        EXPECT_EQ(shell(tool("dqbf-certcheck") + " " + file + " " + cert + " > /dev/null 2>&1"), 0) << formula;
    }
}

TEST(DependencySchemes, DontCareSetsHoldWhatTheSchemeChanged)
{
    // (u1 | e3 | e4), (-u1 | -e3 | e4), (u2 | e5), (-u2 | e5): e3 meets u1
    // and not u2; e4 depends on u2 only and meets neither; e5 on nothing.
    auto make = [](SkolemTrail& trail) {
        auto instance = std::make_unique<qbf::Instance>();
        instance->skolem_data_ptr = &trail;
        instance->load({{qbf::Universal, {1, 2}}, {qbf::Existential, {0, 3, 4, 5}}},
                       {{2, 6, 8}, {3, 7, 8}, {4, 10}, {5, 10}});
        instance->_depend.resize(static_cast<std::size_t>(instance->_variables));
        for (const unsigned u : {1u, 2u}) instance->addDependency(3, u);
        instance->addDependency(4, 2);
        return instance;
    };
    // One trail is shared by all four instances through skolem_data_ptr.
    SkolemTrail trail;

    Henkinsolver defaults;
    defaults.setDependencyScheme(Henkinsolver::TRIVIAL);
    defaults.setDependencySchemeOption(Henkinsolver::DO_NOTHING);
    auto untouched = make(trail);
    EXPECT_TRUE(defaults.applyDependencyScheme(untouched)) << "trivial scheme, nothing to do";
    EXPECT_TRUE(defaults.getDontCares().empty());

    Henkinsolver remove;
    remove.setDependencyScheme(Henkinsolver::STANDARD);
    remove.setDependencySchemeOption(Henkinsolver::REMOVE);
    auto removing = make(trail);
    // REMOVE records u2 as a don't-care of e3 and of e4 in the solver. The instance's own
    // dependency sets are left as they were.
    EXPECT_TRUE(remove.applyDependencyScheme(removing));
    EXPECT_EQ(remove.getDontCares().at(3), (std::set<unsigned>{2}));
    EXPECT_EQ(remove.getDontCares().at(4), (std::set<unsigned>{2}));
    EXPECT_EQ(removing->_depend[3], (std::set<unsigned>{1, 2})) << "the instance keeps its sets";

    Henkinsolver add;
    add.setDependencyScheme(Henkinsolver::STANDARD);
    add.setDependencySchemeOption(Henkinsolver::ADD);
    auto adding = make(trail);
    // The return value is not checked here. Only the don't-care sets are compared: none for e4,
    // and u1 for e5.
    add.applyDependencyScheme(adding);
    EXPECT_TRUE(add.getDontCares().at(4).empty()) << "e4 shares a clause with u1";
    EXPECT_EQ(add.getDontCares().at(5), (std::set<unsigned>{1})) << "e5 meets no clause of u1";

    Henkinsolver gate;
    gate.setDependencyScheme(Henkinsolver::GATE);
    gate.setDependencySchemeOption(Henkinsolver::REMOVE);
    auto gated = make(trail);
    // The GATE scheme with REMOVE returns false on this instance.
    EXPECT_FALSE(gate.applyDependencyScheme(gated));
}

}  // namespace
