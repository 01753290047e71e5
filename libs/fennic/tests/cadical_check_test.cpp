// Larger random pairs (too many variables for enumeration), each answer and
// interpolant checked with the cadical binary: A AND B unsatisfiable exactly
// when the solver says so, A AND NOT I and I AND B both unsatisfiable, and I
// over shared variables only.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "craig_test_util.hpp"
#include "minisat_craig.hpp"

using namespace fennic_test;

namespace {

// Runs cadical on the clauses; true when it answers unsatisfiable.
bool cadicalUnsat(const Cnf& cnf, int nvars) {
    // The clauses are written as DIMACS to a unique temporary file. By the usual SAT solver
    // convention, cadical exits 10 on satisfiable and 20 on unsatisfiable. Any other exit fails
    // the expectation and then counts as satisfiable.
    char path[] = "/tmp/fennic_cadical_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::fprintf(f, "p cnf %d %zu\n", nvars, cnf.size());
    for (const Clause& c : cnf) {
        for (int l : c) std::fprintf(f, "%d ", l);
        std::fprintf(f, "0\n");
    }
    std::fclose(f);
    // cadical's output is discarded, since only its exit status matters.
    const std::string cmd = std::string("cadical -q ") + path + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    unlink(path);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code == 10 || code == 20) << "cadical exit " << code;
    return code == 20;
}

// Tseitin clauses of the interpolant cone over fresh variables above
// nvars; returns the DIMACS literal of the root and the new variable count.
int encodeInterpolant(const fennic::SimpleAIG& aig, fennic::SimpleAIGEdge root, int labelOffset, int nvars,
                      Cnf& out, int* totalVars) {
    // Node 0 maps to a fresh variable that a unit clause forces false, so constant edges encode
    // through it. Each node stays on the stack until both of its children have variables, giving a
    // depth-first traversal without recursion.
    std::map<int, int> nodeVar;
    int next = nvars;
    const int falseVar = ++next;
    out.push_back({-falseVar});
    nodeVar[0] = falseVar;
    std::vector<int> stack{root.getNodeIndex()};
    while (!stack.empty()) {
        const int n = stack.back();
        if (nodeVar.count(n)) { stack.pop_back(); continue; }
        const auto& node = aig.nodes_[n];
        // An input node's label minus labelOffset gives the 0-based variable of the pair, and
        // adding 1 gives its DIMACS variable.
        if (node.second == 0) {
            nodeVar[n] = node.first - labelOffset + 1;
            stack.pop_back();
            continue;
        }
        const int a = node.first >> 1, b = node.second >> 1;
        if (!nodeVar.count(a)) { stack.push_back(a); continue; }
        if (!nodeVar.count(b)) { stack.push_back(b); continue; }
        const int la = (node.first & 1) ? -nodeVar[a] : nodeVar[a];
        const int lb = (node.second & 1) ? -nodeVar[b] : nodeVar[b];
        // The three clauses make t equivalent to la AND lb. Example: with nvars 10, an AND of
        // inputs 3 and NOT 5 gets false variable 11 and t = 12. Its clauses are {-12, 3}, {-12,
        // -5} and {12, -3, 5}.
        const int t = ++next;
        nodeVar[n] = t;
        out.push_back({-t, la});
        out.push_back({-t, lb});
        out.push_back({t, -la, -lb});
        stack.pop_back();
    }
    *totalVars = next;
    const int r = nodeVar[root.getNodeIndex()];
    return root.isNegated() ? -r : r;
}

struct Size {
    int nA, nB, nS, clausesA, clausesB, rounds;
};

// The interpolant must be valid, must read only shared variables, must be implied by A and must
// contradict B. Each CNF receives its own encoding, which starts numbering again just above
// p.nvars.
void expectValidInterpolant(const Pair& p, const fennic::SimpleAIG& aig, fennic::SimpleAIGEdge root, int first,
                            const std::string& what) {
    ASSERT_TRUE(root.isValid()) << what;
    const std::set<int> shared = sharedVars(p);
    for (int label : coneLabels(aig, root))
        ASSERT_TRUE(shared.count(label - first)) << what << ": non-shared input " << label;
    Cnf aNotI = p.a, iAndB = p.b;
    int vars = 0;
    const int r1 = encodeInterpolant(aig, root, first, p.nvars, aNotI, &vars);
    aNotI.push_back({-r1});
    EXPECT_TRUE(cadicalUnsat(aNotI, vars)) << what << ": A does not imply I";
    const int r2 = encodeInterpolant(aig, root, first, p.nvars, iAndB, &vars);
    iAndB.push_back({r2});
    EXPECT_TRUE(cadicalUnsat(iAndB, vars)) << what << ": I AND B satisfiable";
}

Cnf conjunction(const Pair& p) {
    Cnf both = p.a;
    both.insert(both.end(), p.b.begin(), p.b.end());
    return both;
}

} // namespace

TEST(CadicalCheck, LargerPairsHaveValidInterpolants) {
    const Size sizes[] = {{20, 20, 20, 130, 130, 16}, {30, 30, 25, 185, 185, 10}, {45, 45, 30, 250, 250, 6}};
    int unsatSeen = 0;
    for (const Size& size : sizes) {
        // Each size restarts from the same seed, so every run draws the same sequence of pairs.
        std::mt19937 rng(777);
        for (int round = 0; round < size.rounds; ++round) {
            const Pair p = randomPair(rng, size.nA, size.nB, size.nS, size.clausesA, size.clausesB, 3, 3, 0);
            fennic::MinisatCraig craig;
            // Solver variable first + k stands for pair variable k. This relies on newVar
            // returning consecutive indices.
            const int first = craig.newVar();
            for (int v = 1; v < p.nvars; ++v) craig.newVar();
            auto lits = [&](const Clause& c) {
                std::vector<fennic::Lit> ls;
                for (int l : c) ls.push_back(fennic::mkLit(first + litVar(l), l < 0));
                return ls;
            };
            for (const Clause& c : p.b) craig.addBClause(lits(c));
            for (const Clause& c : p.a) craig.addAClause(lits(c));
            const bool sat = craig.solve();
            const std::string what = "round " + std::to_string(round);
            // The solver's answer must match cadical's answer on A AND B before any interpolant is
            // checked.
            ASSERT_EQ(!sat, cadicalUnsat(conjunction(p), p.nvars)) << what;
            if (sat) continue;
            ++unsatSeen;
            expectValidInterpolant(p, craig.solver->m_, craig.solver->final_interpolant_, first, what);
        }
    }
    // This requires more than five unsatisfiable rounds, so that the interpolant checks actually
    // ran.
    EXPECT_GT(unsatSeen, 5);
}

TEST(CadicalCheck, GuardedPairsWithLevelZeroUnits) {
    const Size sizes[] = {{20, 20, 20, 130, 130, 20}, {30, 30, 25, 185, 185, 12}};
    int unsatSeen = 0;
    for (const Size& size : sizes) {
        std::mt19937 rng(4242);
        for (int round = 0; round < size.rounds; ++round) {
            const Pair original = randomPair(rng, size.nA, size.nB, size.nS, size.clausesA, size.clausesB, 3, 3, 6);
            GuardedRun run(original, rng);
            const bool sat = run.solve();
            const std::string what = "guarded round " + std::to_string(round);
            // The comparison uses run.pair, the problem the guarded run actually solved, rather
            // than the original pair.
            ASSERT_EQ(!sat, cadicalUnsat(conjunction(run.pair), run.pair.nvars)) << what;
            if (sat) continue;
            ++unsatSeen;
            expectValidInterpolant(run.pair, run.solver.m_, run.solver.final_interpolant_, run.first, what);
        }
    }
    EXPECT_GT(unsatSeen, 5);
}
