// Unit and pure passes, the QBF prefix and the Skolem replay on small
// formulas whose answers are known by hand.
#include "core/henkinsolver.hpp"
#include "core/skolem.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

void read(Henkinsolver& solver, const std::string& text)
{
    solver.setOption(Henkinsolver::CoreOption::VERBOSE, false);
    std::istringstream in(text);
    solver.readDQBF(in);
    solver.buildAIGFromClauses();
}

TEST(UnitPure, SyntacticPassOnSmallMatrices)
{
    // A single existential literal is pure and unit; the pure step takes it.
    {
        Henkinsolver s;
        read(s, "p cnf 2 1\na 1 0\ne 2 0\n2 0\n");
        s.quantifyAllVarPureSyntactic();
        EXPECT_TRUE(s.getAIG().isOne());
        EXPECT_EQ(s.getNumExistPures(), 1u);
        EXPECT_EQ(s.getNumUnits(), 0u);
        EXPECT_EQ(s.getNumIrrelevant(), 1u);  // the universal never occurs
    }
    // A universal conjunct that also occurs negated: UNSAT at once.
    {
        Henkinsolver s;
        // (The unit comes last: the graph simplifies an AND of x and an OR
        // with NOT x right next to each other.)
        read(s, "p cnf 3 3\na 1 0\ne 2 3 0\n-1 2 0\n3 2 0\n1 0\n");
        EXPECT_TRUE(s.quantifyAllVarPureSyntactic());
        EXPECT_EQ(s.getSolutionStatus(), Henkinsolver::UNSAT);
        EXPECT_TRUE(s.getAIG().isZero());
    }
    // A pure universal is fixed to the value that falsifies its occurrences.
    {
        Henkinsolver s;
        read(s, "p cnf 3 2\na 1 0\ne 2 3 0\n1 2 0\n-2 3 0\n");
        s.quantifyAllVarPureSyntactic();
        EXPECT_EQ(s.getNumAllPures(), 1u);
        EXPECT_TRUE(s.isDeleted(1));
        // 1 := false and the pure 3 := true leave the clause (2).
        EXPECT_TRUE(s.getAIG().equivalent(s.varToEdgeref(2)));
    }
}

TEST(UnitPure, SemanticTestDecidesWhatTheSyntacticOneCannot)
{
    // x2 XOR x2 is irrelevant, but reachable in both polarities.
    Henkinsolver s;
    read(s, "p cnf 3 4\na 1 0\ne 2 3 0\n2 3 0\n-2 3 0\n1 3 0\n-1 3 0\n");
    EXPECT_TRUE(s.checkVarPureSemantic(2));
    EXPECT_TRUE(s.isDeleted(2));
    EXPECT_TRUE(s.checkVarPureSemantic(3));  // now a unit: 3 must be true
    EXPECT_EQ(s.getNumUnits(), 1u);
    EXPECT_TRUE(s.getAIG().isOneSemantic());
}

TEST(QbfPrefix, SortedBySetSizeWithFreeUniversalsInnermost)
{
    Henkinsolver s;
    read(s, "p cnf 7 1\na 1 2 3 0\nd 4 1 2 0\nd 5 0\nd 6 1 0\n4 5 6 0\n");
    // 7 occurs in no line and no clause: a deleted index.
    EXPECT_EQ(s.createQBFPrefix(), (std::vector<unsigned>{5, 1, 6, 2, 4, 3}));
}

TEST(Elimination, NonCycleOrderWithAllUniversalsExpandedIsSatWithoutQuantifying)
{
    for (int order = 0; order <= 2; ++order) {
        Henkinsolver s;
        s.setQuantOrder(static_cast<Henkinsolver::QuantOrder>(order));
        s.setOption(Henkinsolver::CoreOption::UNIT_PURE, false);
        // e3 depends on u1 only, e4 on u2 only: a true DQBF. e3 := u1, e4 := u2.
        read(s, "p cnf 4 4\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 0\n1 -3 0\n-2 4 0\n2 -4 0\n");
        EXPECT_EQ(s.solve(), Henkinsolver::SAT) << order;
        EXPECT_EQ(s.getNumUnivVars(), 0u);
    }
}

TEST(Skolem, ExpansionReplayGivesAnIfThenElseAndDropsTheCopy)
{
    Henkinsolver s;
    s.setOption(Henkinsolver::CoreOption::SKOLEM_ENABLED, true);
    s.setQuantOrder(Henkinsolver::NAIVE);
    // e2 must equal u1.
    read(s, "p cnf 2 2\na 1 0\nd 2 1 0\n-1 2 0\n1 -2 0\n");
    const Henkinsolver::InputPrefix input = s.inputPrefix();
    EXPECT_EQ(s.solve(), Henkinsolver::SAT);
    const std::vector<pravix::EdgeRef> f = s.computeSkolemFunctions(input);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_TRUE(f[0].isOne());
    EXPECT_TRUE(f[2].equivalent(f[1])) << "the Skolem function of 2 is u1";
    EXPECT_EQ(s.getNumSkolemRecords(), 0u);
}

}  // namespace
