/*
 * Checks the incremental solver's verdicts against two independent answers: brute force over every
 * assignment for small formulas, and the external cadical binary for larger ones. Each test draws
 * its formulas from a fixed-seed Mersenne Twister, so every run sees the same rounds. Whenever the
 * answer is satisfiable, the model is also checked clause by clause. The last test keeps one
 * solver alive across clause batches and assumption sets, so that state left over from earlier
 * solves shows up as a wrong answer.
 */
#include "cnf_helpers.hpp"

#include <gtest/gtest.h>

using namespace satcore_test;
using satcore::IncrementalSolver;
using satcore::Value;

TEST(RandomCnf, AgreesWithBruteForceAndModelsSatisfyEveryClause)
{
    std::mt19937 rng(1);
    int answers[2] = {0, 0};
    for (int round = 0; round < 300; ++round) {
        // The variable count cycles through 4..14, which stays under brute force's limit of 20.
        // The clause-to-variable ratio below runs from 3.6 to 4.8 in steps of 0.1; for example, 10
        // variables with rng()%13 == 6 give 42 clauses.
        const int vars = 4 + round % 11;
        // Around the 3-SAT threshold, so both answers occur often.
        const int clauses = static_cast<int>(vars * (3.6 + (rng() % 13) * 0.1));
        const Cnf cnf = randomCnf(rng, vars, clauses);
        IncrementalSolver solver;
        load(solver, cnf, vars);
        const Value answer = solver.solve();
        const bool expected = bruteForceSat(cnf, vars);
        ASSERT_EQ(answer, expected ? Value::True : Value::False) << "round " << round;
        // Index 0 counts unsatisfiable rounds and index 1 satisfiable ones, so the checks below
        // require each answer in more than 30 of the 300 rounds.
        ++answers[expected];
        if (expected) {
            ASSERT_EQ(solver.model().size(), static_cast<std::size_t>(vars));
            ASSERT_TRUE(modelSatisfies(solver, cnf)) << "round " << round;
        }
    }
    EXPECT_GT(answers[0], 30);
    EXPECT_GT(answers[1], 30);
}

TEST(RandomCnf, AgreesWithTheCadicalBinaryOnLargerFormulas)
{
    std::mt19937 rng(2);
    for (int round = 0; round < 40; ++round) {
        // The variable count walks 20..60, beyond brute force; round 3, for example, gives 20 + 21
        // = 41 variables.
        const int vars = 20 + (round * 7) % 41;
        // A ratio of 4.26 plus a jitter of -2..2 clauses; 41 variables give 174 ± 2 clauses.
        const int clauses = static_cast<int>(vars * 4.26) + static_cast<int>(rng() % 5) - 2;
        // Mixed widths: a few binary and wide clauses besides the 3-clauses.
        Cnf cnf = randomCnf(rng, vars, clauses);
        const Cnf extra2 = randomCnf(rng, vars, 2, 2);
        const Cnf extra5 = randomCnf(rng, vars, 3, 5);
        cnf.insert(cnf.end(), extra2.begin(), extra2.end());
        cnf.insert(cnf.end(), extra5.begin(), extra5.end());
        // Only exit codes 10 and 20 are verdicts; -1 means the temporary file or the process
        // failed, and that stops the test rather than being read as an answer.
        const int oracle = cadicalBinary(cnf, vars);
        ASSERT_TRUE(oracle == 10 || oracle == 20) << "cadical binary failed: " << oracle;
        IncrementalSolver solver;
        load(solver, cnf, vars);
        const Value answer = solver.solve();
        ASSERT_EQ(answer, oracle == 10 ? Value::True : Value::False) << "round " << round;
        if (answer == Value::True) {
            ASSERT_TRUE(modelSatisfies(solver, cnf));
        }
    }
}

TEST(RandomCnf, IncrementalSolvingUnderAssumptionsAgreesWithBruteForce)
{
    // One solver lives through many solves; clauses arrive in batches and
    // every solve runs under fresh random assumptions.
    std::mt19937 rng(3);
    for (int instance = 0; instance < 20; ++instance) {
        // Between 10 and 14 variables, so every brute-force check stays cheap.
        const int vars = 10 + instance % 5;
        IncrementalSolver solver;
        load(solver, {}, vars);
        Cnf cnf;
        // Batches stop once the clauses alone are refuted, because every later answer would be
        // False anyway.
        for (int batch = 0; batch < 8 && solver.okay(); ++batch) {
            const Cnf more = randomCnf(rng, vars, vars / 2 + 1);
            for (const Clause& c : more) {
                cnf.push_back(c);
                solver.addClause(c);
            }
            for (int probe = 0; probe < 6; ++probe) {
                std::vector<satcore::Lit> assumptions;
                // Zero to three assumptions; they may repeat a variable or contradict each other,
                // and brute force handles both.
                const int count = static_cast<int>(rng() % 4);
                for (int a = 0; a < count; ++a)
                    assumptions.push_back(satcore::mkLit(static_cast<int>(rng() % vars), rng() & 1));
                const bool expected = bruteForceSat(cnf, vars, assumptions);
                ASSERT_EQ(solver.solve(assumptions), expected ? Value::True : Value::False)
                    << instance << " " << batch << " " << probe;
                if (expected) {
                    ASSERT_TRUE(modelSatisfies(solver, cnf));
                    for (satcore::Lit a : assumptions)
                        ASSERT_EQ(solver.modelValueLit(a), Value::True);
                }
            }
            // okay() turns false exactly when the clauses alone are unsatisfiable
            // and a solve or a clause has found that out.
            if (solver.solve() == Value::False) {
                EXPECT_FALSE(solver.okay());
            }
            // The preceding solve() ran without assumptions, so okay() must match the plain
            // satisfiability of all clauses added so far.
            EXPECT_EQ(solver.okay(), bruteForceSat(cnf, vars));
        }
    }
}
