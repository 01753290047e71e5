// The encoding: s support inputs (nodes 0..s-1) and r gates (nodes s..s+r-1).
// Gate g picks exactly one fanin pair (j, k), j < k < s + g, by a selection
// variable per pair, and the complement of each fanin by two polarity
// variables; x[g][t] is its value under minterm t of the support, and the
// last gate, complemented by an output polarity variable, must equal f.
//
// Two symmetry breaks keep the solver from revisiting one circuit in another
// labelling: every gate but the last feeds a later gate, and the fanin pairs
// of consecutive gates increase colexicographically (ordered by larger fanin,
// then smaller). Every circuit has a topological order with that property:
// place, at each step, the available gate with the colexicographically
// smallest fanins.
#include "exact_synthesis.hpp"

#include "satcore.hpp"

#include <set>
#include <string>

namespace rwdbgen {

namespace {

using satcore::Lit;
using satcore::mkLit;

struct Pair {
    int j, k;
    Lit sel;
};

} // namespace

SynthesisOutcome synthesize(FourInputFunction f, int gates, std::size_t maxSolutions, std::int64_t conflictBudget,
                            std::vector<Structure>& solutions) {
    const unsigned support = pravix::npn::supportMask(f);
    std::vector<int> inputs;
    for (int i = 0; i < 4; ++i)
        if (support & (1u << i))
            inputs.push_back(i);
    const int s = static_cast<int>(inputs.size());
    const int minterms = 1 << s;
    auto target = [&](int t) {
        unsigned m = 0;
        for (int n = 0; n < s; ++n)
            if (t & (1 << n))
                m |= 1u << inputs[static_cast<std::size_t>(n)];
        return ((f >> m) & 1u) != 0;
    };

    satcore::IncrementalSolver solver;
    solver.setConflictBudget(conflictBudget);
    std::vector<std::vector<Pair>> pairs(static_cast<std::size_t>(gates));
    std::vector<Lit> pol1(static_cast<std::size_t>(gates)), pol2(static_cast<std::size_t>(gates));
    std::vector<std::vector<Lit>> x(static_cast<std::size_t>(gates));
    for (int g = 0; g < gates; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        for (int k = 1; k < s + g; ++k)
            for (int j = 0; j < k; ++j)
                pairs[gi].push_back({j, k, mkLit(solver.newVar())});
        pol1[gi] = mkLit(solver.newVar());
        pol2[gi] = mkLit(solver.newVar());
        for (int t = 0; t < minterms; ++t)
            x[gi].push_back(mkLit(solver.newVar()));
    }
    const Lit outputNeg = mkLit(solver.newVar());

    std::vector<Lit> clause;
    for (int g = 0; g < gates; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        clause.clear();
        for (const Pair& p : pairs[gi])
            clause.push_back(p.sel);
        solver.addClause(clause);
        for (std::size_t a = 0; a < pairs[gi].size(); ++a)
            for (std::size_t b = a + 1; b < pairs[gi].size(); ++b)
                solver.addClause(satcore::litNeg(pairs[gi][a].sel), satcore::litNeg(pairs[gi][b].sel));
        for (const Pair& p : pairs[gi])
            for (int t = 0; t < minterms; ++t)
                for (int v = 0; v < 16; ++v) {
                    const bool vj = v & 1, vk = v & 2, c1 = v & 4, c2 = v & 8;
                    clause.assign(1, satcore::litNeg(p.sel));
                    // A fanin literal: false exactly when node n has the value val.
                    auto fanin = [&](int n, bool val) {
                        if (n < s)
                            return ((t >> n) & 1) == (val ? 1 : 0) ? 0 : 1; // 1: clause satisfied
                        clause.push_back(x[static_cast<std::size_t>(n - s)][static_cast<std::size_t>(t)] ^ (val ? 1 : 0));
                        return 0;
                    };
                    if (fanin(p.j, vj) || fanin(p.k, vk))
                        continue;
                    clause.push_back(pol1[gi] ^ (c1 ? 1 : 0));
                    clause.push_back(pol2[gi] ^ (c2 ? 1 : 0));
                    const bool out = (vj != c1) && (vk != c2);
                    clause.push_back(x[gi][static_cast<std::size_t>(t)] ^ (out ? 0 : 1));
                    solver.addClause(clause);
                }
    }
    const auto last = static_cast<std::size_t>(gates - 1);
    for (int t = 0; t < minterms; ++t) {
        const Lit xo = x[last][static_cast<std::size_t>(t)];
        // xo XOR outputNeg == target(t)
        if (target(t)) {
            solver.addClause(xo, outputNeg);
            solver.addClause(satcore::litNeg(xo), satcore::litNeg(outputNeg));
        } else {
            solver.addClause(xo, satcore::litNeg(outputNeg));
            solver.addClause(satcore::litNeg(xo), outputNeg);
        }
    }
    for (int g = 0; g + 1 < gates; ++g) {
        clause.clear();
        for (int h = g + 1; h < gates; ++h)
            for (const Pair& p : pairs[static_cast<std::size_t>(h)])
                if (p.j == s + g || p.k == s + g)
                    clause.push_back(p.sel);
        solver.addClause(clause);
        for (const Pair& p : pairs[static_cast<std::size_t>(g)])
            for (const Pair& q : pairs[static_cast<std::size_t>(g + 1)])
                if (q.k < p.k || (q.k == p.k && q.j < p.j))
                    solver.addClause(satcore::litNeg(p.sel), satcore::litNeg(q.sel));
    }

    std::set<std::string> seen;
    bool any = false;
    // Distinct assignments can give one structure; bound the tries.
    for (std::size_t tries = 0; seen.size() < maxSolutions && tries < 8 * maxSolutions + 16; ++tries) {
        const satcore::Value result = solver.solve();
        if (result == satcore::Value::False)
            return any ? SynthesisOutcome::Found : SynthesisOutcome::None;
        if (result == satcore::Value::Undef)
            return any ? SynthesisOutcome::Found : SynthesisOutcome::Unknown;
        any = true;
        auto isTrue = [&](Lit l) { return solver.modelValueLit(l) == satcore::Value::True; };
        auto nodeLiteral = [&](int n, bool neg) {
            const int id = n < s ? inputs[static_cast<std::size_t>(n)] : 4 + (n - s);
            return 2 * id + (neg ? 1 : 0);
        };
        Structure st;
        std::vector<Lit> block;
        for (int g = 0; g < gates; ++g) {
            const auto gi = static_cast<std::size_t>(g);
            for (const Pair& p : pairs[gi])
                if (isTrue(p.sel)) {
                    const bool n1 = isTrue(pol1[gi]), n2 = isTrue(pol2[gi]);
                    st.gates.push_back({nodeLiteral(p.j, n1), nodeLiteral(p.k, n2)});
                    block.push_back(satcore::litNeg(p.sel));
                    block.push_back(n1 ? satcore::litNeg(pol1[gi]) : pol1[gi]);
                    block.push_back(n2 ? satcore::litNeg(pol2[gi]) : pol2[gi]);
                    break;
                }
        }
        st.root = 2 * (4 + gates - 1) + (isTrue(outputNeg) ? 1 : 0);
        if (seen.insert(canonicalKey(st)).second)
            solutions.push_back(st);
        solver.addClause(block);
    }
    return SynthesisOutcome::Found;
}

} // namespace rwdbgen
