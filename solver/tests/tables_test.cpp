// Variable tables, dependency sets, the chain test and the consistency check.
#include "core/henkinsolver.hpp"
#include "process/memory.hpp"
#include "process/stopwatch.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>

namespace {

using Set = std::set<unsigned>;

TEST(Tables, EmptySolverHasNoVariablesAndIsTriviallyAQBF)
{
    Henkinsolver solver;
    // A solver that has declared nothing reports zero for its index range and every variable
    // count, and its empty tables still pass the consistency check.
    EXPECT_EQ(solver.maxIndex(), 0u);
    EXPECT_EQ(solver.getNumUnivVars(), 0u);
    EXPECT_EQ(solver.getNumExistentials(), 0u);
    EXPECT_EQ(solver.getNumDependencies(), 0u);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());
    // With no existentials there is no pair of dependency sets that could fail to nest, so isQBF
    // holds, and the status read after it is QBF.
    EXPECT_TRUE(solver.isQBF());
    EXPECT_EQ(solver.getSolutionStatus(), Henkinsolver::QBF);
}

TEST(Tables, DeclaringAHighIndexLeavesTheGapDeleted)
{
    Henkinsolver solver;
    // Declaring index 5 first raises maxIndex to 5, and the indices 1 to 4 below it are counted as
    // deleted, neither universal nor existential.
    solver.addVariableE(5, std::vector<unsigned>{});
    EXPECT_EQ(solver.maxIndex(), 5u);
    for (unsigned v = 1; v <= 4; ++v) {
        EXPECT_TRUE(solver.isDeleted(v));
        EXPECT_FALSE(solver.isUniversal(v));
        EXPECT_FALSE(solver.isExistential(v));
    }
    EXPECT_TRUE(solver.isExistential(5));
    EXPECT_EQ(solver.getNumExistentials(), 1u);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());
}

TEST(Tables, DependenciesAreSymmetricAndEraseRemovesBothDirections)
{
    Henkinsolver solver;
    solver.addVariableA(1);
    solver.addVariableA(2);
    // The std::set and std::vector overloads both record the reverse entries. Universal 2
    // therefore lists 3 and 4, and the pairs 1-3, 2-3 and 2-4 give a count of 3.
    solver.addVariableE(3, Set{1, 2});
    solver.addVariableE(4, std::vector<unsigned>{2});
    EXPECT_EQ(solver.getDependencies(1), (Set{3}));
    EXPECT_EQ(solver.getDependencies(2), (Set{3, 4}));
    EXPECT_EQ(solver.getNumDependencies(), 3u);
    // Only 3 depends on both universals, so it is the one fully dependent existential.
    EXPECT_EQ(solver.getFullyDependentExistentials(), (std::vector<unsigned>{3}));

    // Erasing universal 2 removes it from both of its dependents, leaving 3 with {1} and 4 with
    // nothing.
    solver.eraseVar(2);
    EXPECT_FALSE(solver.isUniversal(2));
    EXPECT_TRUE(solver.isDeleted(2));
    EXPECT_EQ(solver.getDependencies(3), (Set{1}));
    EXPECT_TRUE(solver.getDependencies(4).empty());
    EXPECT_EQ(solver.getNumUnivVars(), 1u);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());

    // An erased index may be declared again, here as an existential.
    solver.addVariableE(2, Set{1});
    EXPECT_TRUE(solver.isExistential(2));
    EXPECT_EQ(solver.getDependencies(1), (Set{2, 3}));
}

TEST(Tables, RemoveAndAddDependency)
{
    Henkinsolver solver;
    solver.addVariableA(1);
    solver.addVariableE(2, Set{});
    // Both calls report whether the set changed. Removing a pair that is absent gives false, and
    // adding the same pair a second time gives false.
    EXPECT_FALSE(solver.removeDependency(2, 1));
    EXPECT_TRUE(solver.addDependency(2, 1));
    EXPECT_FALSE(solver.addDependency(2, 1));
    EXPECT_TRUE(solver.hasDependency(2, 1));
    EXPECT_TRUE(solver.removeDependency(2, 1));
    EXPECT_FALSE(solver.hasDependency(2, 1));
    // Removing the pair also empties universal 1's reverse list.
    EXPECT_TRUE(solver.getDependencies(1).empty());
}

TEST(Tables, ClearForgetsTheFormulaButKeepsSettingsAndSkolemRange)
{
    Henkinsolver solver;
    std::istringstream in("p cnf 7 1\na 1 0\ne 2 0\n1 2 0\n");
    // The header announces 7 variables but only 1 and 2 are declared, and the Skolem range follows
    // the header's 7.
    solver.readDQBF(in);
    solver.setQuantOrder(Henkinsolver::NAIVE);
    EXPECT_EQ(solver.getSkolemMaxIndex(), 7u);
    // clear drops the variables, clauses and status. The quantifier order and the Skolem range set
    // before it survive.
    solver.clear();
    EXPECT_EQ(solver.maxIndex(), 0u);
    EXPECT_EQ(solver.getNumClauses(), 0u);
    EXPECT_EQ(solver.getSolutionStatus(), Henkinsolver::UNKNOWN);
    EXPECT_EQ(solver.getSkolemMaxIndex(), 7u);
    EXPECT_EQ(solver.getQuantOrder(), Henkinsolver::NAIVE);
}

TEST(Tables, ConstructorDefaults)
{
    using PO = Henkinsolver::PreprocessorOption;
    using CO = Henkinsolver::CoreOption;
    Henkinsolver solver;
    // These are the defaults straight after construction, so changing any one of them fails this
    // test.
    EXPECT_TRUE(solver.getOption(PO::GATE_DETECTION));
    EXPECT_FALSE(solver.getOption(PO::BLOCKED_CLAUSES));
    EXPECT_TRUE(solver.getOption(PO::MODIFY_DEPENDENCIES));
    EXPECT_FALSE(solver.getOption(PO::UNIVERSAL_EXPANSION));
    EXPECT_TRUE(solver.getOption(CO::VERBOSE));
    EXPECT_FALSE(solver.getOption(CO::SKOLEM_ENABLED));
    EXPECT_TRUE(solver.getOption(CO::APPLY_DEPENDENCY_SCHEME));
    EXPECT_EQ(solver.getElimMethod(), Henkinsolver::VAR_NUM);
    EXPECT_EQ(solver.getQuantOrder(), Henkinsolver::CYCLE_ELIM_EXACT);
    EXPECT_EQ(solver.getDependencyScheme(), Henkinsolver::STANDARD);
    EXPECT_EQ(solver.getDependencySchemeOption(), Henkinsolver::REMOVE);
    EXPECT_EQ(solver.getDepElimScript(), "../tools/dep-elim.py");
}

// Pairwise comparison of all existential sets: the definition of a chain.
bool chainByPairs(const std::vector<Set>& sets)
{
    // Each unordered pair is compared once, and std::includes needs sorted ranges, which std::set
    // gives. For example, {1} and {1,2} pass, while {1,2} and {2,3} include each other neither
    // way, so the result is false.
    for (std::size_t i = 0; i < sets.size(); ++i)
        for (std::size_t j = i + 1; j < sets.size(); ++j) {
            const bool sub = std::includes(sets[j].begin(), sets[j].end(), sets[i].begin(), sets[i].end());
            const bool super = std::includes(sets[i].begin(), sets[i].end(), sets[j].begin(), sets[j].end());
            if (!sub && !super) return false;
        }
    return true;
}

TEST(Tables, ChainTestAgreesWithPairwiseComparison)
{
    std::mt19937 random(12345);
    int chains = 0;
    for (int round = 0; round < 2000; ++round) {
        // There are one to five universals and zero to five existentials. With zero or one
        // existential the sets form a chain trivially.
        const unsigned universals = 1 + random() % 5;
        const unsigned existentials = random() % 6;
        Henkinsolver solver;
        for (unsigned u = 1; u <= universals; ++u) solver.addVariableA(u);
        std::vector<Set> sets;
        for (unsigned e = 0; e < existentials; ++e) {
            Set deps;
            // Half of the sets nested, half arbitrary, so both answers are common.
            if (random() % 2) {
                // A prefix {1..k} with k from 0 to universals, and any two such prefixes nest.
                const unsigned prefix = random() % (universals + 1);
                for (unsigned u = 1; u <= prefix; ++u) deps.insert(u);
            } else {
                for (unsigned u = 1; u <= universals; ++u)
                    if (random() % 2) deps.insert(u);
            }
            sets.push_back(deps);
            // Existential indices start right after the universals, so they never clash with them.
            solver.addVariableE(universals + 1 + e, deps);
        }
        const bool expected = chainByPairs(sets);
        chains += expected ? 1 : 0;
        // The ASSERT ends the test at the first disagreement and names the round, since status
        // checks after a wrong answer would add nothing.
        ASSERT_EQ(solver.isQBF(), expected) << "round " << round;
        EXPECT_EQ(solver.getSolutionStatus(), expected ? Henkinsolver::QBF : Henkinsolver::UNKNOWN);
    }
    // The fixed seed makes this count the same on every run, and the bounds check that neither
    // answer takes over the 2000 rounds.
    EXPECT_GT(chains, 200);
    EXPECT_LT(chains, 1800);
}

TEST(Tables, IncomparableSetsAreNoQBF)
{
    Henkinsolver solver;
    for (unsigned u = 1; u <= 3; ++u) solver.addVariableA(u);
    solver.addVariableE(4, Set{1, 2});
    solver.addVariableE(5, Set{2, 3});
    EXPECT_FALSE(solver.isQBF());
    EXPECT_EQ(solver.getSolutionStatus(), Henkinsolver::UNKNOWN);
}

TEST(Consistency, ErasingKeepsTheTablesConsistent)
{
    Henkinsolver solver;
    // Without a header the prefix alone declares the variables: 3 comes from the e line and 4
    // depends on 2.
    std::istringstream in("a 1 2 0\ne 3 0\nd 4 2 0\n");
    solver.readDQBF(in);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());
    solver.eraseVar(1);
    solver.eraseVar(4);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());
    // With 1 and 4 erased, only 3 is left among universal 2's dependents.
    EXPECT_EQ(solver.getDependencies(2), (Set{3}));
}

TEST(Printers, DependencyList)
{
    Henkinsolver solver;
    std::istringstream in("a 1 0\nd 3 1 0\ne 4 0\n");
    solver.readDQBF(in);
    std::ostringstream captured;
    // Swapping cout's buffer captures the printed text, and the old buffer must be restored before
    // the comparison.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    // With true the gap index 2 is printed as deleted, and with false it is skipped. An empty
    // solver prints one line saying so.
    solver.printDependencyList(true);
    solver.printDependencyList(false);
    Henkinsolver().printDependencyList(true);
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(),
              " - 1(A) -> 3 4 \n - 2 is deleted.\n - 3(E) -> 1 \n - 4(E) -> 1 \n\n"
              " - 1(A) -> 3 4 \n - 3(E) -> 1 \n - 4(E) -> 1 \n\n"
              "The prefix list is empty.\n");
}

// Burns CPU until the clock has moved on by the given seconds: the stretches
// below are long enough that a stopwatch that restarted would read less.
void spin(double seconds)
{
    // A busy loop on the same clock the stopwatch reads, so the time really passes while the watch
    // runs.
    const double until = Stopwatch::now() + seconds;
    while (Stopwatch::now() < until) {
    }
}

TEST(Stopwatch, AccumulatesOverStretchesAndNeverRestarts)
{
    Stopwatch watch;
    EXPECT_EQ(watch.read(), 0.0);
    // Stopping a watch that never started leaves the reading at zero.
    watch.stop();
    EXPECT_EQ(watch.read(), 0.0);

    watch.start();
    spin(0.002);
    const double first = watch.read();
    EXPECT_GT(first, 0.0015);
    watch.start();  // must not move the start of the running stretch
    EXPECT_GE(watch.read(), first);
    spin(0.001);
    EXPECT_GT(watch.read(), first);

    watch.stop();
    const double stopped = watch.read();
    spin(0.001);
    // A stopped watch does not advance while time passes.
    EXPECT_EQ(watch.read(), stopped);
    // A new stretch adds to what the earlier ones measured.
    watch.start();
    spin(0.001);
    // The 0.0005 margin is less than the 0.001 spun, so it allows for clock granularity and still
    // catches a restart.
    EXPECT_GT(watch.read(), stopped + 0.0005);

    watch.reset();
    EXPECT_EQ(watch.read(), 0.0);
}

TEST(Memory, PeakResidentSetIsReadAndUnknownKindsGiveZero)
{
    // Kind 3 must read a positive value in any running process.
    EXPECT_GT(getMemoryUsage(3), 0u);
    // Kind 1 must be at least 1 whenever kind 0 reads nonzero. If kind 0 reads 0, the bound drops
    // to 0 and always holds.
    EXPECT_GE(getMemoryUsage(1), getMemoryUsage(0) > 0 ? 1u : 0u);
    // Kind 4 is outside the known kinds and reads zero.
    EXPECT_EQ(getMemoryUsage(4), 0u);
}

}  // namespace
