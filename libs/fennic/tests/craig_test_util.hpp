// Shared helpers of the fennic tests: random A/B clause sets over partly
// shared variables, truth tables computed by enumeration, and evaluation of
// an interpolant graph on those tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "simp_solver.hpp"
#include "simple_aig.hpp"

namespace fennic_test {

// Literals as in DIMACS: +(v + 1) or -(v + 1) over problem variables 0..n-1.
using Clause = std::vector<int>;
using Cnf = std::vector<Clause>;

struct Pair {
    int nvars = 0;
    Cnf a;
    Cnf b;
};

inline int litVar(int lit) { return std::abs(lit) - 1; }

// Variables of each side, and those in both.
inline std::set<int> varsOf(const Cnf& cnf) {
    std::set<int> vs;
    for (const Clause& c : cnf)
        for (int l : c) vs.insert(litVar(l));
    return vs;
}

inline std::set<int> sharedVars(const Pair& p) {
    const std::set<int> va = varsOf(p.a), vb = varsOf(p.b);
    std::set<int> shared;
    for (int v : va)
        if (vb.count(v)) shared.insert(v);
    return shared;
}

// Random pair: A over A-local and shared variables, B over B-local and
// shared ones; a clause is a unit with unitPercent percent probability (so
// level-0 work occurs), else of width minWidth to maxWidth.
inline Pair randomPair(std::mt19937& rng, int nA, int nB, int nS, int clausesA, int clausesB, int minWidth,
                       int maxWidth, int unitPercent) {
    Pair p;
    p.nvars = nA + nB + nS;
    auto draw = [&](int nLocal, int localBase, int count, Cnf& out) {
        std::vector<int> pool;
        for (int i = 0; i < nLocal; ++i) pool.push_back(localBase + i);
        for (int i = 0; i < nS; ++i) pool.push_back(nA + nB + i);
        for (int k = 0; k < count; ++k) {
            const int width = static_cast<int>(rng() % 100) < unitPercent
                ? 1 : minWidth + static_cast<int>(rng() % (maxWidth - minWidth + 1));
            Clause c;
            for (int j = 0; j < width; ++j) {
                const int v = pool[rng() % pool.size()];
                c.push_back((rng() & 1) ? v + 1 : -(v + 1));
            }
            out.push_back(c);
        }
    };
    draw(nA, 0, clausesA, p.a);
    draw(nB, nA, clausesB, p.b);
    return p;
}

// Truth tables over n variables, 2^max(n, 6) bits in 64-bit words; bit m is
// the value under the assignment whose variable i is bit i of m.
class Tables {
public:
    explicit Tables(int n) : n_(n), words_(n <= 6 ? 1 : (std::size_t(1) << (n - 6))) {}

    std::size_t words() const { return words_; }
    std::vector<uint64_t> constant(bool value) const { return std::vector<uint64_t>(words_, value ? ~0ull : 0ull); }

    std::vector<uint64_t> variable(int v) const {
        static const uint64_t low[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                        0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
        std::vector<uint64_t> t(words_);
        for (std::size_t w = 0; w < words_; ++w)
            t[w] = v < 6 ? low[v] : (((w >> (v - 6)) & 1) ? ~0ull : 0ull);
        return t;
    }

    std::vector<uint64_t> literal(int lit) const {
        std::vector<uint64_t> t = variable(litVar(lit));
        if (lit < 0)
            for (uint64_t& x : t) x = ~x;
        return t;
    }

    std::vector<uint64_t> cnf(const Cnf& f) const {
        std::vector<uint64_t> all = constant(true);
        for (const Clause& c : f) {
            std::vector<uint64_t> cl = constant(false);
            for (int l : c) {
                const std::vector<uint64_t> t = literal(l);
                for (std::size_t w = 0; w < words_; ++w) cl[w] |= t[w];
            }
            for (std::size_t w = 0; w < words_; ++w) all[w] &= cl[w];
        }
        return all;
    }

    // Table of an interpolant edge; inputs map a graph label to a problem
    // variable through labelToVar (a negative entry marks a label that must
    // not occur).
    std::vector<uint64_t> interpolant(const fennic::SimpleAIG& aig, fennic::SimpleAIGEdge root,
                                      const std::vector<int>& labelToVar, bool* badInput) const {
        *badInput = false;
        const int top = root.getNodeIndex();
        std::vector<std::vector<uint64_t>> val(top + 1);
        val[0] = constant(false);
        for (int i = 1; i <= top; ++i) {
            const auto& node = aig.nodes_[i];
            if (node.second == 0) {
                const int label = node.first;
                if (label < 0 || label >= static_cast<int>(labelToVar.size()) || labelToVar[label] < 0) {
                    *badInput = true;
                    val[i] = constant(false);
                } else {
                    val[i] = variable(labelToVar[label]);
                }
            } else {
                val[i] = constant(true);
                for (int e : {node.first, node.second}) {
                    for (std::size_t w = 0; w < words_; ++w)
                        val[i][w] &= (e & 1) ? ~val[e >> 1][w] : val[e >> 1][w];
                }
            }
        }
        std::vector<uint64_t> r = val[top];
        if (root.isNegated())
            for (uint64_t& x : r) x = ~x;
        return r;
    }

    static bool isZero(const std::vector<uint64_t>& t) {
        for (uint64_t x : t)
            if (x != 0) return false;
        return true;
    }
    static std::vector<uint64_t> andOf(const std::vector<uint64_t>& x, const std::vector<uint64_t>& y,
                                       bool negateY = false) {
        std::vector<uint64_t> r(x.size());
        for (std::size_t w = 0; w < x.size(); ++w) r[w] = x[w] & (negateY ? ~y[w] : y[w]);
        return r;
    }

private:
    int n_;
    std::size_t words_;
};

// Variables that the cone of root mentions, as graph labels.
inline std::set<int> coneLabels(const fennic::SimpleAIG& aig, fennic::SimpleAIGEdge root) {
    std::set<int> labels;
    if (fennic::SimpleAIG::isConstant(root)) return labels;
    std::vector<int> stack{root.getNodeIndex()};
    std::set<int> seen;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        const auto& node = aig.nodes_[n];
        if (node.second == 0) labels.insert(node.first);
        else {
            stack.push_back(node.first >> 1);
            stack.push_back(node.second >> 1);
        }
    }
    return labels;
}

// The pair added the way the front end does it (each side's clauses behind
// its marker, solved under both markers false), except that the units of each
// side go in unguarded after that side's other clauses: they are fixed at
// level 0 while longer clauses still hold their literals, so reasons and
// learnt clauses meet level-0 literals. One more assumption on a problem
// literal, often one already true at level 0, joins A when its variable is
// A-local and B otherwise; `pair` is the pair extended by that unit.
struct GuardedRun {
    fennic::SimpSolver solver;
    Pair pair;
    int first = 2;
    fennic::vec<fennic::Lit> assumptions;

    GuardedRun(const Pair& original, std::mt19937& rng) : pair(original) {
        const fennic::Var aMarker = solver.newVar(), bMarker = solver.newVar();
        for (int v = 0; v < pair.nvars; ++v) solver.newVar();
        addSide(pair.b, bMarker, fennic::B_CLAUSE);
        addSide(pair.a, aMarker, fennic::A_CLAUSE);
        assumptions.push(fennic::mkLit(aMarker, true));
        assumptions.push(fennic::mkLit(bMarker, true));

        std::vector<int> candidates;
        for (fennic::Lit l : solver.trail)
            if (fennic::var(l) >= first) candidates.push_back(fennic::sign(l) ? -(fennic::var(l) - first + 1)
                                                                               : fennic::var(l) - first + 1);
        if (candidates.empty() || (rng() & 1)) {
            std::set<int> used = varsOf(pair.a);
            for (int v : varsOf(pair.b)) used.insert(v);
            candidates.clear();
            for (int v : used) candidates.push_back((rng() & 1) ? v + 1 : -(v + 1));
        }
        if (candidates.empty()) return;
        const int lit = candidates[rng() % candidates.size()];
        assumptions.push(fennic::mkLit(first + litVar(lit), lit < 0));
        const bool aLocal = !varsOf(pair.b).count(litVar(lit));
        (aLocal ? pair.a : pair.b).push_back({lit});
    }

    bool solve() { return solver.solve(assumptions, false, false); }

private:
    void addSide(const Cnf& side, fennic::Var marker, fennic::ClauseType type) {
        fennic::vec<fennic::Lit> lits;
        for (int units = 0; units < 2; ++units) {
            for (const Clause& c : side) {
                if ((c.size() == 1) != (units == 1)) continue;
                lits.clear();
                if (c.size() > 1) lits.push(fennic::mkLit(marker));
                for (int l : c) lits.push(fennic::mkLit(first + litVar(l), l < 0));
                solver.addClause(lits, type, 0, false, false, fennic::SimpleAIGEdge(1));
            }
        }
    }
};

// Checks one interpolant against the pair; labels are problem variable +
// labelOffset.
inline void expectInterpolant(const Pair& p, const fennic::SimpleAIG& aig, fennic::SimpleAIGEdge root,
                       int labelOffset, const std::string& what) {
    ASSERT_TRUE(root.isValid()) << what;
    const std::set<int> shared = sharedVars(p);
    std::vector<int> labelToVar(p.nvars + labelOffset, -1);
    for (int v : shared) labelToVar[v + labelOffset] = v;
    for (int label : coneLabels(aig, root)) {
        ASSERT_TRUE(label >= labelOffset && shared.count(label - labelOffset))
            << what << ": interpolant uses non-shared label " << label;
    }
    Tables t(p.nvars);
    bool bad = false;
    const auto tableA = t.cnf(p.a), tableB = t.cnf(p.b);
    const auto tableI = t.interpolant(aig, root, labelToVar, &bad);
    ASSERT_FALSE(bad) << what;
    EXPECT_TRUE(Tables::isZero(Tables::andOf(tableA, tableI, true))) << what << ": A does not imply I";
    EXPECT_TRUE(Tables::isZero(Tables::andOf(tableI, tableB))) << what << ": I AND B is satisfiable";
}

} // namespace fennic_test
