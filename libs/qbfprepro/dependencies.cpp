// Dependency sets of the instance and their reduction by the strict standard
// dependency scheme.
#include "instance.hpp"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <map>

namespace qbf {

// True when the record of the variable's positive literal holds the universal quantifier. The
// record is read even for an inactive variable.
bool Instance::isUniversal(unsigned int var) const
{
    assert(static_cast<int>(var) < _variables);
    return info(lit(static_cast<int>(var)))._quantor == Universal;
}

bool Instance::isExistential(unsigned int var) const
{
    assert(static_cast<int>(var) < _variables);
    return info(lit(static_cast<int>(var)))._quantor == Existential;
}

// Each pair is stored in both directions, with one universal and one existential, so depends(e, u)
// and depends(u, e) give the same answer. Both variables must be active.
bool Instance::depends(unsigned int var1, unsigned int var2) const
{
    assert(isUniversal(var1) != isUniversal(var2));
    assert(_depend.size() == (unsigned int)_variables);
    assert(var1 < _depend.size());
    assert(var2 < _depend.size());
    assert(_literals[lit(static_cast<int>(var1))]->active());
    assert(_literals[lit(static_cast<int>(var2))]->active());
    return _depend[var1].count(var2) != 0;
}

// Whether var1 may see no more universals than var2. A universal counts as the set holding itself.
// A universal var1 is inside var2's set only when var2 depends on it. An existential var1 is
// inside a universal var2 only when it depends on nothing. Two different universals are never
// nested. For two existentials, {1,3} against {1,3,5} passes the size test, and std::includes then
// answers true.
bool Instance::dependenciesSubset(unsigned int var1, unsigned int var2) const
{
    assert(_literals[lit(static_cast<int>(var1))]->active());
    assert(_literals[lit(static_cast<int>(var2))]->active());
    if (var1 == var2) return true;
    const bool universal1 = isUniversal(var1);
    const bool universal2 = isUniversal(var2);
    if (universal1 && universal2) return false;
    if (universal1) return _depend[var2].count(var1) != 0;
    if (universal2) return _depend[var1].empty();
    const std::set<unsigned>& d1 = _depend[var1];
    const std::set<unsigned>& d2 = _depend[var2];
    if (d1.size() > d2.size()) return false;
    return std::includes(d2.begin(), d2.end(), d1.begin(), d1.end());
}

void Instance::addDependency(unsigned int var1, unsigned int var2)
{
    assert(isUniversal(var1) != isUniversal(var2));
    assert(_depend.size() == static_cast<unsigned int>(_variables));
    assert(var1 < _depend.size());
    assert(var2 < _depend.size());
    // A pair with an inactive variable is ignored without notice, so an insert never names a
    // variable that is inactive at that moment.
    if (!info(lit(static_cast<int>(var1))).active() || !info(lit(static_cast<int>(var2))).active()) return;
    _depend[var1].insert(var2);
    _depend[var2].insert(var1);
}

void Instance::deleteDependency(unsigned int var1, unsigned int var2)
{
    assert(isUniversal(var1) != isUniversal(var2));
    assert(_depend.size() == (unsigned int)_variables);
    assert(var1 < _depend.size());
    assert(var2 < _depend.size());
    // There is no activity check here. Erasing a pair that is absent changes nothing.
    _depend[var1].erase(var2);
    _depend[var2].erase(var1);
}

void Instance::clearDependencyLists(unsigned int var)
{
    assert(_depend.size() == (unsigned int)_variables);
    assert(var < _depend.size());
    // The partners' back entries are erased first, while _depend[var] still lists them, which
    // keeps the two-way storage consistent.
    for (const unsigned w : _depend[var]) _depend[w].erase(var);
    _depend[var].clear();
}

std::set<unsigned> Instance::returnDependencyLists(unsigned int var) const
{
    assert(_depend.size() == (unsigned int)_variables);
    assert(var < _depend.size());
    // Returns a copy, so callers may change the dependency sets while they iterate the result.
    return _depend[var];
}

namespace {

// Breadth-first layers over the clauses: every existential that depends on u
// and occurs in a clause together with a variable already reached, in either
// polarity. The frontier is an ordered set, so layers are visited ascending.
template <typename Seeds, typename Expand>
std::set<int> reachDependent(Seeds seeds, Expand expand)
{
    // result holds every variable met so far. set::insert succeeds only on the first sighting, so
    // each variable enters a frontier once and is expanded once, and the search ends when a layer
    // adds nothing new.
    std::set<int> result;
    std::set<int> frontier;
    seeds([&](int v) {
        if (result.insert(v).second) frontier.insert(v);
    });
    while (!frontier.empty()) {
        std::set<int> next;
        for (const int x : frontier)
            expand(x, [&](int v) {
                if (result.insert(v).second) next.insert(v);
            });
        frontier.swap(next);
    }
    return result;
}

// Reports the variable of every literal that occurs in a clause with l and
// belongs to an existential depending on u: the partners of l's binary
// clauses and the literals of its n-ary clauses.
template <typename Report>
void dependentClauseNeighbours(const Instance& instance, int l, unsigned u, const Report& report)
{
    const auto dependent = [&](int y) {
        return instance.info(y)._quantor == Existential && instance.depends(static_cast<unsigned>(var(y)), u);
    };
    // A binary clause (l | y) is stored as the implication -l -> y, so the partners of l's binary
    // clauses are the implications of negate(l).
    const LiteralInfo& binaries = instance.info(negate(l));
    for (std::uint32_t i = 0; i < binaries._nImplications; ++i)
        if (dependent(binaries._implications[i])) report(var(binaries._implications[i]));
    const LiteralInfo& nary = instance.info(l);
    // When an existential x is expanded, its own variable is reported again from its n-ary
    // clauses. reachDependent ignores it because it is already in the result.
    for (std::uint32_t i = 0; i < nary._nNaryClauses; ++i) {
        const Clause* c = nary._naryClauses[i];
        for (std::uint64_t k = 0; k < c->_size; ++k)
            if (dependent(c->_lits[k])) report(var(c->_lits[k]));
    }
}

// Existentials depending on u reachable from the clauses of the start
// literals through clauses that share such an existential.
std::set<int> reachFrom(const Instance& instance, const std::vector<int>& start, unsigned u)
{
    return reachDependent(
        [&](const auto& report) {
            for (const int l : start) dependentClauseNeighbours(instance, l, u, report);
        },
        [&](int x, const auto& report) {
            dependentClauseNeighbours(instance, lit(x), u, report);
            dependentClauseNeighbours(instance, negate(lit(x)), u, report);
        });
}

} // namespace

std::set<int> Instance::computeStrictStdDependenciesLit(int univ_literal) const
{
    // The search reads the clause structure as it stands, so unit literals must be processed
    // before the call.
    assert(_unit.empty());
    assert(_literals[univ_literal]->active());
    assert(_literals[univ_literal]->_quantor == Universal);
    return reachFrom(*this, {univ_literal}, static_cast<unsigned>(var(univ_literal)));
}

std::set<int> Instance::computeStrictStdDependencies(int variable) const
{
    // An existential survives only when it is reached from both polarities. If u's positive
    // literal reaches e1 and e2 but its negative literal reaches only e2, the result is {e2}.
    const std::set<int> positive = computeStrictStdDependenciesLit(lit(variable));
    const std::set<int> negative = computeStrictStdDependenciesLit(negate(lit(variable)));
    std::set<int> result;
    std::set_intersection(positive.begin(), positive.end(), negative.begin(), negative.end(),
                          std::inserter(result, result.end()));
    return result;
}

std::set<int> Instance::computeStdDependencies(int variable) const
{
    assert(_unit.empty());
    assert(_literals[lit(variable)]->active());
    assert(_literals[lit(variable)]->_quantor == Universal);
    // The universal itself starts the search but is not part of the result.
    return reachFrom(*this, {lit(variable), negate(lit(variable))}, static_cast<unsigned>(variable));
}

bool Instance::reduceDependencies()
{
    if (_variables == 0) return false;
    std::uint64_t count = 0;
    for (int u = 0; u < _variables; ++u) {
        if (!info(lit(u)).active() || !isUniversal(static_cast<unsigned>(u))) continue;
        const std::set<int> S = computeStrictStdDependencies(u);
        // S only holds existentials that already depend on u, so equal sizes mean equal sets and
        // nothing can be removed.
        if (S.size() == _depend[u].size()) continue;
        // The set is copied because deleteDependency erases from _depend[u] inside the loop.
        const std::set<unsigned> current = _depend[u];
        for (const unsigned e : current)
            if (S.count(static_cast<int>(e)) == 0) {
                deleteDependency(static_cast<unsigned>(u), e);
                ++count;
            }
    }
    // count is the number of removed pairs, which is added to the statistic. The return value
    // tells the caller whether anything changed.
    success_reduced_dependencies += count;
    return count > 0;
}

namespace {

// Active variables grouped by _level + 1 (index 0 holds level -1).
std::map<int, std::vector<int>> blocksByLevel(const Instance& instance)
{
    // Keys are _level + 1, so level -1 becomes key 0. std::map keeps the keys ascending.
    std::map<int, std::vector<int>> blocks;
    for (int v = 0; v < instance._variables; ++v) {
        const LiteralInfo& record = instance.info(lit(v));
        if (!record.active()) continue;
        const int level = record._level + 1;
        assert(level >= 0);
        blocks[level].push_back(v);
    }
    return blocks;
}

} // namespace

void Instance::buildDependencyLists()
{
    const std::map<int, std::vector<int>> blocks = blocksByLevel(*this);
    for (const auto& block : blocks) {
        // Existential blocks have even indices from 2 on.
        if (block.first < 2 || block.first % 2 != 0) continue;
        for (const int e : block.second)
            for (const auto& outer : blocks) {
                // Blocks come in ascending key order, so the first key not below the existential's
                // key ends the scan. Odd keys are universal blocks. For example, with keys 1, 2, 3
                // and 4, a variable at key 4 gets the universals of keys 1 and 3, and one at key 2
                // gets only those of key 1.
                if (outer.first >= block.first) break;
                if (outer.first % 2 != 1) continue;
                for (const int u : outer.second) addDependency(static_cast<unsigned>(e), static_cast<unsigned>(u));
            }
    }
}

void Instance::dumpDependencyLists() const
{
    const std::map<int, std::vector<int>> blocks = blocksByLevel(*this);
    for (const auto& block : blocks) {
        // Odd keys print as universal blocks and all other keys, key 0 included, as existential
        // blocks. Variables and their dependencies are printed 1-based.
        std::cout << (block.first % 2 == 1 ? "a " : "e ") << '\n';
        for (const int v : block.second) {
            std::cout << v + 1 << " ( ";
            for (const unsigned w : _depend[v]) std::cout << w + 1 << ' ';
            std::cout << ") " << '\n';
        }
        std::cout << '\n';
    }
    std::cout.flush();
}

void Instance::preprocessDQBF(PreprocessorOptions) { assert(false); }

// Uses the same fixpoint simplification as the plain QBF path.
bool Instance::simplifyDQBF() { return simplifyToFixpoint(); }

} // namespace qbf
