// Helpers shared by the BDD tests: truth tables as the independent oracle.
#pragma once

#include "bdd.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace bddtest {

// Entry i is the value under the assignment whose bit v is variable v.
using Table = std::vector<std::uint8_t>;

inline std::vector<bool> assignmentOf(std::size_t index, unsigned numVars) {
    std::vector<bool> a(numVars);
    for (unsigned v = 0; v < numVars; ++v) {
        a[v] = ((index >> v) & 1u) != 0;
    }
    return a;
}

inline Table tableOf(bdd::Manager& m, bdd::Bdd f, unsigned numVars) {
    Table t(std::size_t(1) << numVars);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = m.eval(f, assignmentOf(i, numVars)) ? 1 : 0;
    }
    return t;
}

inline Table randomTable(std::mt19937& rng, unsigned numVars) {
    Table t(std::size_t(1) << numVars);
    // Skewed densities give conjunction-like and disjunction-like functions too.
    const unsigned density = rng() % 5;
    for (auto& bit : t) {
        bit = static_cast<std::uint8_t>((rng() % 4) < density ? 1 : 0);
    }
    return t;
}

// op 0: AND, 1: OR, anything else: XOR, entry by entry.
inline Table combineTables(const Table& a, const Table& b, int op) {
    Table r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        r[i] = op == 0 ? (a[i] & b[i]) : op == 1 ? (a[i] | b[i]) : (a[i] ^ b[i]);
    }
    return r;
}

inline Table quantifyTable(const Table& a, const std::vector<int>& vars, bool existential) {
    Table r = a;
    for (int v : vars) {
        const std::size_t bit = std::size_t(1) << v;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const std::uint8_t x = r[i & ~bit];
            const std::uint8_t y = r[i | bit];
            r[i] = existential ? (x | y) : (x & y);
        }
    }
    return r;
}

// Builds the function of `table` by Shannon expansion on the variables from the
// highest index down; returns it referenced.
inline bdd::Bdd fromTable(bdd::Manager& m, const Table& table, unsigned numVars) {
    std::vector<bdd::Bdd> layer(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        layer[i] = table[i] ? m.one() : m.zero();
    }
    // layer[i] holds the cofactor for the low bits i of the variables still to expand.
    for (unsigned v = numVars; v-- > 0;) {
        const std::size_t half = std::size_t(1) << v;
        std::vector<bdd::Bdd> next(half);
        for (std::size_t i = 0; i < half; ++i) {
            next[i] = m.bddIte(m.ithVar(v), layer[i + half], layer[i]);
            EXPECT_FALSE(next[i].isNull());
            m.ref(next[i]);
        }
        for (bdd::Bdd f : layer) {
            m.deref(f);
        }
        layer.swap(next);
    }
    return layer[0];
}

// The canonical form: then-children regular, children strictly below their
// parent's level, distinct children.
inline void expectCanonical(bdd::Manager& m, bdd::Bdd f) {
    std::vector<bdd::Bdd> stack{f.regular()};
    std::set<std::uint32_t> seen;
    while (!stack.empty()) {
        const bdd::Bdd n = stack.back();
        stack.pop_back();
        if (m.isConstant(n) || !seen.insert(n.bits()).second) {
            continue;
        }
        const bdd::Bdd t = m.thenChild(n);
        const bdd::Bdd e = m.elseChild(n);
        ASSERT_FALSE(t.isComplement());
        ASSERT_NE(t, e);
        const unsigned lvl = m.level(m.varIndex(n));
        for (bdd::Bdd c : {t, e}) {
            if (!m.isConstant(c)) {
                ASSERT_GT(m.level(m.varIndex(c)), lvl);
                stack.push_back(c.regular());
            }
        }
    }
}

// User CPU time of the process in milliseconds, the clock of the time limit.
inline std::uint64_t userMs() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_utime.tv_sec) * 1000u + usage.ru_utime.tv_usec / 1000u;
}

}  // namespace bddtest
