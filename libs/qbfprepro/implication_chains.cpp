// Two techniques on the binary clauses: elimination of existentials that
// occur positively (blocked clauses aside) only in one binary clause
// (x | o), and units from literals that imply their own complement.
#include "instance.hpp"

#include "boolvector.hpp"

#include <cassert>

namespace qbf {

bool Instance::findImplicationChains(int literal)
{
    assert(_unit.empty());
    const int x = literal;
    LiteralInfo& litpos = info(x);
    LiteralInfo& litneg = info(negate(x));
    if (!litpos.active() || !litneg.active() || litpos._quantor != Existential) return false;
    if (litneg._nImplications == 0) return false;
    int otherlit = -1;
    for (std::uint32_t i = 0; i < litneg._nImplications; ++i) {
        const int t = litneg._implications[i];
        if (isBlockedImplication(x, t)) continue;
        if (otherlit != -1) return false;
        otherlit = t;
    }
    if (otherlit == -1) return false;
    for (std::uint32_t i = 0; i < litpos._nNaryClauses; ++i)
        if (!litpos._naryClauses[i]->isBlocked()) return false;
    // x takes the value -otherlit, which must be a function x may compute.
    if (!dependenciesSubset(static_cast<unsigned>(var(otherlit)), static_cast<unsigned>(var(x)))) return false;

    std::vector<Clause*> removal(litpos._naryClauses, litpos._naryClauses + litpos._nNaryClauses);
    for (const Clause* c : removal) assert(c->isBlocked());

    for (std::uint32_t i = 0; i < litneg._nImplications; ++i) {
        const int t = litneg._implications[i];
        assert(t == otherlit || isBlockedImplication(literal, t));
        if (isBlockedImplication(x, t)) ++success_removed_blocked_clauses;
        info(negate(t)).removeImplication(x);
    }
    litneg.clearImplications();

    const std::vector<int> kept(litpos._implications, litpos._implications + litpos._nImplications);
    for (const int t : kept) info(negate(t)).removeImplication(negate(x));
    litpos.clearImplications();
    for (const int t : kept) addBinary(otherlit, t);

    // The clauses with -x, rewritten with otherlit in its place. The old
    // clauses leave before the new ones come in, so that the subsumption test
    // of the adding path never deletes a clause still to be visited here.
    std::vector<std::vector<int>> rewritten;
    for (std::uint32_t i = 0; i < litneg._nNaryClauses; ++i) {
        Clause* K = litneg._naryClauses[i];
        std::vector<int> literals(K->_lits, K->_lits + K->_size);
        for (int& l : literals)
            if (l == negate(x)) l = otherlit;
        rewritten.push_back(std::move(literals));
        removal.push_back(K);
    }
    for (Clause* c : removal) {
        if (c->isBlocked()) ++success_removed_blocked_clauses;
        removeFromOccurrenceLists(c);
        removeClause(c, true);
    }
    for (const std::vector<int>& literals : rewritten) {
        Clause* clause = new Clause(literals);
        if (clause->size() == 0)
            delete clause;
        else
            addClause(clause, true);
    }

    clearDependencyLists(static_cast<unsigned>(var(x)));
    assert(litneg._nImplications == 0);
    assert(litpos._nImplications == 0);
    assert(litneg._nNaryClauses == 0);
    assert(litpos._nNaryClauses == 0);
    --_nActiveVariables;
    return true;
}

bool Instance::findAllImplicationChains()
{
    std::uint64_t count = 0;
    for (int v = 0; v < _variables; ++v) {
        if (findImplicationChains(lit(v)) || findImplicationChains(negate(lit(v)))) ++count;
        // A resolvent can be a unit; every elimination starts without one,
        // so the rest waits for the next propagation.
        if (!_unit.empty()) break;
    }
    success_implication_chains += count;
    return count > 0;
}

bool Instance::transitiveContradictions()
{
    TimeAccount account(time_transitive_contradictions);
    assert(_unit.empty());
    std::vector<int> rows;
    for (int l = 0; l < 2 * _variables; ++l)
        if (info(l).active() && info(l)._nImplications > 0) rows.push_back(l);
    // The closure costs one bit per row and column and up to rows^2
    // word operations per 64 columns; beyond this size it would dominate
    // the whole run, so the technique is left out.
    constexpr std::size_t maxRows = 8192;
    if (rows.empty() || rows.size() > maxRows) return false;

    std::vector<int> column(2 * static_cast<std::size_t>(_variables), -1);
    for (std::size_t i = 0; i < rows.size(); ++i) column[negate(rows[i])] = static_cast<int>(i);
    const std::size_t columns = rows.size();
    std::vector<ostrel::BoolVector> reach(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ostrel::BoolVector& reach_n = reach[i];
        assert(reach_n.uninitialized());
        reach_n.initialize(columns, false);
        const LiteralInfo& record = info(rows[i]);
        for (std::uint32_t k = 0; k < record._nImplications; ++k) {
            const int target = column[record._implications[k]];
            assert(target >= 0);
            reach_n.set(static_cast<std::size_t>(target), true);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int k = column[rows[i]];
        if (k < 0) continue;
        for (std::size_t j = 0; j < rows.size(); ++j)
            if (j != i && reach[j].get(static_cast<std::size_t>(k))) reach[j] |= reach[i];
    }
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int complement = column[negate(rows[i])];
        if (complement >= 0 && reach[i].get(static_cast<std::size_t>(complement))) {
            pushUnit(negate(rows[i]), false);
            ++count;
        }
    }
    success_transitive_contradictions += count;
    return count > 0;
}

} // namespace qbf
