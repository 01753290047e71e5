// Costs of the SAT adapter that matter to its callers:
//   construct  - creating and destroying a solver (the FRAIG pass builds a
//                fresh one after every proof), next to a bare CaDiCaL solver;
//   check      - one FRAIG-style check: new solver, Tseitin clauses of a
//                small random AND graph, one solve under two assumptions;
//   solve      - a solve-heavy DIMACS file, timed inside this process (the
//                run script compares it with the cadical binary).
#include "satcore.hpp"

#include <cadical.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void construct(int rounds)
{
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        CaDiCaL::Solver bare;
    }
    const double bare = secondsSince(start) / rounds * 1e6;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        satcore::IncrementalSolver solver;
    }
    const double ours = secondsSince(start) / rounds * 1e6;
    std::printf("construct+destroy: satcore %.2f us, bare CaDiCaL %.2f us (%d rounds)\n", ours, bare, rounds);
}

void checks(int rounds)
{
    // A random AND graph over 16 inputs with 200 gates; each check asks
    // whether two random gates are equal, as a FRAIG proof attempt would.
    std::mt19937 rng(5);
    const int inputs = 16, gates = 200;
    std::vector<int> left(gates), right(gates);
    for (int g = 0; g < gates; ++g) {
        const int below = inputs + g;
        left[g] = static_cast<int>(2 * (rng() % below) + (rng() & 1));
        right[g] = static_cast<int>(2 * (rng() % below) + (rng() & 1));
    }
    int answers[3] = {0, 0, 0};
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        satcore::IncrementalSolver solver;
        for (int v = 0; v < inputs + gates; ++v)
            solver.newVar();
        for (int g = 0; g < gates; ++g) {
            const satcore::Lit out = satcore::mkLit(inputs + g);
            solver.addClause(satcore::litNeg(out), left[g]);
            solver.addClause(satcore::litNeg(out), right[g]);
            solver.addClause(out, satcore::litNeg(left[g]), satcore::litNeg(right[g]));
        }
        const int a = inputs + static_cast<int>(rng() % gates), b = inputs + static_cast<int>(rng() % gates);
        const satcore::Value result = solver.solve({satcore::mkLit(a), satcore::mkLit(b, true)});
        ++answers[static_cast<int>(result)];
    }
    std::printf("FRAIG-style check (new solver, %d gates, one solve): %.2f us per check "
                "(%d sat, %d unsat, %d rounds)\n",
                gates, secondsSince(start) / rounds * 1e6, answers[0], answers[1], rounds);
}

int solveFile(const char* path)
{
    FILE* in = std::fopen(path, "r");
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    satcore::IncrementalSolver solver;
    std::vector<satcore::Lit> clause;
    char word[64];
    while (std::fscanf(in, "%63s", word) == 1) {
        if (word[0] == 'c' || word[0] == 'p') {
            int c;
            while ((c = std::fgetc(in)) != EOF && c != '\n') {
            }
            continue;
        }
        const int dimacs = std::atoi(word);
        if (dimacs == 0) {
            solver.addClause(clause);
            clause.clear();
            continue;
        }
        const int var = std::abs(dimacs) - 1;
        while (solver.nVars() <= var)
            solver.newVar();
        clause.push_back(satcore::mkLit(var, dimacs < 0));
    }
    std::fclose(in);
    const auto start = Clock::now();
    const satcore::Value result = solver.solve();
    std::printf("satcore solve: %s in %.3f s\n",
                result == satcore::Value::True ? "SAT" : result == satcore::Value::False ? "UNSAT" : "UNKNOWN",
                secondsSince(start));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "solve") == 0)
        return solveFile(argv[2]);
    construct(20000);
    checks(5000);
    return 0;
}
