// Blocked clauses of a DQBF. A clause K is blocked by an existential literal
// l of variable v when every resolvent of K on l is tautological through a
// variable that v may see: a universal in v's dependency set, or an
// existential whose dependency set is contained in v's. Hidden and covered
// literal addition enlarge K for the test only.
//
// Detection works on a temporary view in which binary and n-ary clauses are
// alike; it records blocked n-ary clauses through their mark and blocked
// binary clauses in _blockedImplications, which removal then consumes.
#include "instance.hpp"

#include <algorithm>
#include <cassert>
#include <ostream>

namespace qbf {

class ExtendedClause {
public:
    explicit ExtendedClause(Clause* clause)
        : _clause(clause), _literalSet(clause->_lits, clause->_lits + clause->_size), _blocked(clause->_blocked)
    {
        assert(_clause != nullptr);
    }
    ExtendedClause(int lit1, int lit2, bool blocked)
        : _lit1(lit1), _lit2(lit2), _literalSet{lit1, lit2}, _blocked(blocked)
    {
        assert(var(lit1) != var(lit2));
    }

    void setBlocked(bool blocked)
    {
        _blocked = blocked;
        if (_clause != nullptr) _clause->_blocked = blocked;
    }
    bool addLiteral(int l) { return _literalSet.insert(l).second; }

    Clause* _clause = nullptr;
    int _lit1 = 0;
    int _lit2 = 0;
    std::set<int> _literalSet;
    bool _blocked = false;
};

std::ostream& operator<<(std::ostream& out, const ExtendedClause& clause)
{
    out << "(";
    bool first = true;
    for (const int l : clause._literalSet) {
        if (!first) out << " ";
        out << dimacs(l);
        first = false;
    }
    return out << ")";
}

class ExtendedFormula {
public:
    ExtendedFormula(const DependencyTable& depend, LiteralInfo** litinfo)
        : _depend(depend), _occurrences(2 * depend.size()), _litinfo(litinfo)
    {
        assert(litinfo != nullptr);
    }

    void addClause(Clause* clause)
    {
        _clauses.emplace_back(clause);
        index(_clauses.back());
    }
    void addClause(int lit1, int lit2, bool blocked)
    {
        _clauses.emplace_back(lit1, lit2, blocked);
        index(_clauses.back());
    }

    bool isUniversal(int var) const
    {
        assert(0 <= var && static_cast<unsigned int>(var) < _depend.size());
        return _litinfo[lit(var)]->_quantor == Universal;
    }

    // Everything x depends on is available to y.
    bool depends(int x, int y) const
    {
        const bool universalX = isUniversal(x);
        const bool universalY = isUniversal(y);
        if (universalX && universalY) return false;
        if (universalX) return _depend[y].count(static_cast<unsigned>(x)) != 0;
        if (universalY) return _depend[x].empty();
        const std::set<unsigned>& dx = _depend[x];
        const std::set<unsigned>& dy = _depend[y];
        if (dx.size() > dy.size()) return false;
        return std::includes(dy.begin(), dy.end(), dx.begin(), dx.end());
    }

    bool isBlockingLiteral(std::size_t k, int l) const
    {
        const ExtendedClause& K = _clauses[k];
        const int v = var(l);
        if (K._blocked || isUniversal(v)) return false;
        const std::vector<std::uint32_t>& partners = _occurrences[negate(l)];
        for (const std::uint32_t p : partners) {
            const ExtendedClause& P = _clauses[p];
            if (P._blocked) continue;
            if (!harmlessResolvent(K._literalSet, P._literalSet, v)) return false;
        }
        return true;
    }

    // A clause P with exactly one literal m outside K adds the complement of
    // m. Such a P shares all its other literals with K, so only the clauses
    // in the occurrence lists of K's literals (and unit clauses) can qualify;
    // the additions form a closure, so the order of the scan is free.
    void hiddenLiteralAddition(std::size_t k, std::vector<int>& added)
    {
        ExtendedClause& K = _clauses[k];
        _listed.resize(_clauses.size(), false);
        bool grew = true;
        while (grew) {
            grew = false;
            _candidates.assign(_units.begin(), _units.end());
            for (const int y : K._literalSet)
                for (const std::uint32_t p : _occurrences[y])
                    if (!_listed[p]) {
                        _listed[p] = true;
                        _candidates.push_back(p);
                    }
            for (const std::uint32_t p : _candidates) {
                const ExtendedClause& P = _clauses[p];
                if (p == k || P._blocked || P._literalSet.size() > K._literalSet.size() + 1) continue;
                int missing = 0;
                int m = 0;
                for (const int y : P._literalSet)
                    if (K._literalSet.count(y) == 0) {
                        m = y;
                        if (++missing > 1) break;
                    }
                if (missing == 1 && K.addLiteral(negate(m))) {
                    added.push_back(negate(m));
                    grew = true;
                }
            }
            for (const std::uint32_t p : _candidates) _listed[p] = false;
        }
    }

    // Covered literals of l are those that every resolvent of K on l holds,
    // apart from resolvents that are tautologies. They may be added because
    // v can be made true wherever K is false, and that flip satisfies every
    // clause with the complement of l. In a DQBF v sees only its own
    // dependencies: it can tell where K is false only when it sees every
    // literal of K. Otherwise a flip may be needed where K holds through a
    // literal v cannot see, and there the covered literals need not hold.
    void coveredLiteralAddition(std::size_t k, std::vector<int>& added)
    {
        ExtendedClause& K = _clauses[k];
        // Literals inserted behind the current one are visited as well.
        for (auto it = K._literalSet.begin(); it != K._literalSet.end(); it = K._literalSet.upper_bound(*it)) {
            const int l = *it;
            const int v = var(l);
            if (isUniversal(v) || !seesAll(K._literalSet, v)) continue;
            bool defined = false;
            std::set<int> I;
            for (const std::uint32_t p : _occurrences[negate(l)]) {
                const ExtendedClause& P = _clauses[p];
                if (P._blocked || clashesOutside(K._literalSet, P._literalSet, v)) continue;
                std::set<int> visible;
                for (const int y : P._literalSet)
                    if (y != negate(l) && depends(var(y), v)) visible.insert(y);
                if (!defined) {
                    I.swap(visible);
                    defined = true;
                } else {
                    std::set<int> both;
                    std::set_intersection(I.begin(), I.end(), visible.begin(), visible.end(),
                                          std::inserter(both, both.end()));
                    I.swap(both);
                }
            }
            for (const int y : I)
                if (K.addLiteral(y)) added.push_back(y);
        }
    }

    bool markBlockedClauses(bool hla, bool cla)
    {
        bool result = false;
        bool changed = !_clauses.empty();
        std::vector<int> added;
        while (changed) {
            changed = false;
            for (std::size_t k = 0; k < _clauses.size(); ++k) {
                ExtendedClause& K = _clauses[k];
                if (K._blocked) continue;
                added.clear();
                if (hla) hiddenLiteralAddition(k, added);
                if (cla) coveredLiteralAddition(k, added);
                for (const int l : K._literalSet)
                    if (isBlockingLiteral(k, l)) {
                        K.setBlocked(true);
                        ++_blockedByLiteral;
                        changed = result = true;
                        break;
                    }
                for (const int l : added) K._literalSet.erase(l);
            }
        }
        return result;
    }

    std::vector<ExtendedClause> _clauses;
    const DependencyTable& _depend;
    std::vector<std::vector<std::uint32_t>> _occurrences;
    LiteralInfo** _litinfo;
    int _blockedByLiteral = 0;
    std::vector<std::uint32_t> _units;
    std::vector<std::uint32_t> _candidates;
    std::vector<bool> _listed;

private:
    void index(const ExtendedClause& clause)
    {
        const std::uint32_t position = static_cast<std::uint32_t>(_clauses.size() - 1);
        for (const int l : clause._literalSet) {
            assert(static_cast<unsigned int>(l) < _occurrences.size());
            _occurrences[l].push_back(position);
        }
        if (clause._literalSet.size() == 1) _units.push_back(position);
    }

    // The resolvent of K and P on a literal of v is tautological through a
    // variable other than v that v may see.
    bool harmlessResolvent(const std::set<int>& K, const std::set<int>& P, int v) const
    {
        auto k = K.begin();
        auto p = P.begin();
        while (k != K.end() && p != P.end()) {
            if (*k == *p) {
                ++k;
                ++p;
            } else if (var(*k) == var(*p)) {
                if (var(*k) != v && depends(var(*k), v)) return true;
                ++k;
                ++p;
            } else if (*k < *p) {
                ++k;
            } else {
                ++p;
            }
        }
        return false;
    }

    // v sees every variable of the clause but its own.
    bool seesAll(const std::set<int>& K, int v) const
    {
        for (const int y : K)
            if (var(y) != v && !depends(var(y), v)) return false;
        return true;
    }

    // K and P hold a complementary pair of a variable other than v.
    static bool clashesOutside(const std::set<int>& K, const std::set<int>& P, int v)
    {
        auto k = K.begin();
        auto p = P.begin();
        while (k != K.end() && p != P.end()) {
            if (*k != *p && var(*k) == var(*p) && var(*k) != v) return true;
            if (*k < *p)
                ++k;
            else if (*p < *k)
                ++p;
            else {
                ++k;
                ++p;
            }
        }
        return false;
    }
};

void Instance::addBlockedImplication(int blockingLit, int l)
{
    assert(blockingLit != l);
    _blockedImplications.emplace_back(std::min(blockingLit, l), std::max(blockingLit, l));
}

bool Instance::isBlockedImplication(int a, int b) const
{
    const std::pair<int, int> key(std::min(a, b), std::max(a, b));
    return std::find(_blockedImplications.begin(), _blockedImplications.end(), key) != _blockedImplications.end();
}

bool Instance::detectBlockedClauses(bool hla, bool cla)
{
    assert(_unit.empty());
    ExtendedFormula view(_depend, _literals);
    for (Clause* c = _firstClause; c != nullptr; c = c->_next) view.addClause(c);
    for (int k = 0; k < 2 * _variables; ++k) {
        const LiteralInfo& record = info(k);
        for (std::uint32_t i = 0; i < record._nImplications; ++i) {
            const int f = record._implications[i];
            if (var(k) < var(f)) view.addClause(negate(k), f, isBlockedImplication(negate(k), f));
        }
    }
    bool result = view.markBlockedClauses(false, false);
    if (hla || cla) result = view.markBlockedClauses(hla, cla) || result;
    for (const ExtendedClause& clause : view._clauses)
        if (clause._clause == nullptr && clause._blocked && !isBlockedImplication(clause._lit1, clause._lit2))
            addBlockedImplication(clause._lit1, clause._lit2);
    success_detected_blocked_clauses += static_cast<std::uint64_t>(view._blockedByLiteral);
    return result;
}

bool Instance::removeBlockedClauses()
{
    bool result = false;
    for (Clause* c = _firstClause; c != nullptr;) {
        if (!c->isBlocked()) {
            c = c->_next;
            continue;
        }
        removeFromOccurrenceLists(c);
        c = removeClause(c, true);
        ++success_removed_blocked_clauses;
        result = true;
    }
    for (const auto& pair : _blockedImplications) {
        const int pos1 = pair.first;
        const int pos2 = pair.second;
        LiteralInfo& litinfo1 = info(negate(pos1));
        if (!litinfo1.hasImplication(pos2)) continue;
        LiteralInfo& litinfo2 = info(negate(pos2));
        assert(litinfo2.hasImplication(pos1));
        litinfo1.removeImplication(pos2);
        litinfo2.removeImplication(pos1);
        ++success_removed_blocked_clauses;
        result = true;
    }
    _blockedImplications.clear();
    return result;
}

} // namespace qbf
