// Small CNF toolbox for the solver tests: random formulas, pigeonhole
// formulas, brute-force answers and the cadical binary as an independent
// oracle.
#pragma once

#include "satcore.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace satcore_test {

using Clause = std::vector<satcore::Lit>;
using Cnf = std::vector<Clause>;

// Clauses of `width` distinct variables with random signs.
inline Cnf randomCnf(std::mt19937& rng, int vars, int clauses, int width = 3)
{
    Cnf cnf;
    for (int c = 0; c < clauses; ++c) {
        Clause clause;
        while (static_cast<int>(clause.size()) < width) {
            const int v = static_cast<int>(rng() % static_cast<unsigned>(vars));
            bool fresh = true;
            for (satcore::Lit l : clause)
                fresh = fresh && satcore::litVar(l) != v;
            if (fresh)
                clause.push_back(satcore::mkLit(v, rng() & 1));
        }
        cnf.push_back(clause);
    }
    return cnf;
}

// Pigeons 0..holes into `holes` holes; variable p*holes+h: pigeon p sits in h.
inline Cnf pigeonhole(int holes)
{
    Cnf cnf;
    const auto var = [holes](int p, int h) { return p * holes + h; };
    for (int p = 0; p <= holes; ++p) {
        Clause some;
        for (int h = 0; h < holes; ++h)
            some.push_back(satcore::mkLit(var(p, h)));
        cnf.push_back(some);
    }
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p <= holes; ++p)
            for (int q = p + 1; q <= holes; ++q)
                cnf.push_back({satcore::mkLit(var(p, h), true), satcore::mkLit(var(q, h), true)});
    return cnf;
}

inline int maxVar(const Cnf& cnf)
{
    int vars = 0;
    for (const Clause& c : cnf)
        for (satcore::Lit l : c)
            vars = std::max(vars, satcore::litVar(l) + 1);
    return vars;
}

// Truth of literal l under the assignment whose bit v is variable v.
inline bool litTrue(satcore::Lit l, std::uint32_t bits)
{
    return (((bits >> satcore::litVar(l)) & 1U) != 0) != satcore::litSign(l);
}

// Brute force over all assignments of `vars` (at most 20) variables.
inline bool bruteForceSat(const Cnf& cnf, int vars, const std::vector<satcore::Lit>& assumptions = {})
{
    for (std::uint32_t bits = 0; bits < (1U << vars); ++bits) {
        bool ok = true;
        for (satcore::Lit a : assumptions)
            ok = ok && litTrue(a, bits);
        for (std::size_t c = 0; ok && c < cnf.size(); ++c) {
            bool sat = false;
            for (satcore::Lit l : cnf[c])
                sat = sat || litTrue(l, bits);
            ok = sat;
        }
        if (ok)
            return true;
    }
    return false;
}

// Answer of the cadical binary: 10 satisfiable, 20 unsatisfiable.
inline int cadicalBinary(const Cnf& cnf, int vars)
{
    char path[] = "/tmp/satcore-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    FILE* out = fdopen(fd, "w");
    std::fprintf(out, "p cnf %d %zu\n", vars, cnf.size());
    for (const Clause& c : cnf) {
        for (satcore::Lit l : c)
            std::fprintf(out, "%d ", satcore::litSign(l) ? -(satcore::litVar(l) + 1) : satcore::litVar(l) + 1);
        std::fprintf(out, "0\n");
    }
    std::fclose(out);
    const int status = std::system((std::string("cadical -q -n ") + path + " >/dev/null 2>&1").c_str());
    unlink(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every clause has a literal that the model makes true.
inline bool modelSatisfies(const satcore::IncrementalSolver& solver, const Cnf& cnf)
{
    for (const Clause& c : cnf) {
        bool sat = false;
        for (satcore::Lit l : c)
            sat = sat || solver.modelValueLit(l) == satcore::Value::True;
        if (!sat)
            return false;
    }
    return true;
}

inline void load(satcore::IncrementalSolver& solver, const Cnf& cnf, int vars)
{
    while (solver.nVars() < vars)
        solver.newVar();
    for (const Clause& c : cnf)
        solver.addClause(c);
}

} // namespace satcore_test
