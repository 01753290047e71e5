// Self-subsuming resolution: a literal l leaves a clause H when another
// clause holds -l together with literals that all occur in H, either a
// binary clause (-l | b) with b in H or a shorter n-ary clause. The
// resolvent is H without l, so the matrix stays equivalent whatever the
// quantifier of l. All strengthenings of a call are collected first.
#include "instance.hpp"

#include <cassert>
#include <unordered_map>

namespace qbf {

double& selfSubsumptionBudget()
{
    static double budget = 5.0;
    return budget;
}

// The clause's sorted literal array holds l.
bool containsLiteral(const Clause* clause, int l)
{
    for (std::uint64_t i = 0; i < clause->_size && clause->_lits[i] <= l; ++i)
        if (clause->_lits[i] == l) return true;
    return false;
}

// Every literal of c2 other than -lit occurs in c, lit of c ignored: with
// lit in c and -lit in c2, the resolvent on lit is c without lit.
bool almostSubsumedByNary(const Clause* c, const Clause* c2, int lit)
{
    assert(c->size() > c2->size());
    std::uint64_t j = 0;
    std::uint64_t i = 0;
    while (j < c->_size && i < c2->_size) {
        if (c->_lits[j] == c2->_lits[i]) {
            ++j;
            ++i;
        } else if (c->_lits[j] == lit) {
            ++j;
        } else if (c2->_lits[i] == negate(lit)) {
            ++i;
        } else if (c->_lits[j] >= c2->_lits[i]) {
            return false;
        } else {
            ++j;
        }
    }
    return i == c2->_size;
}

bool Instance::selfSubsumption()
{
    TimeAccount account(time_self_subsumption);
    double& budget = selfSubsumptionBudget();
    if (budget <= 0) return false;
    const double t0 = ostrel::cpuTime();
    const double deadline = t0 + budget;

    // Clauses in the order of their first mark, with the literals to remove.
    std::vector<std::pair<Clause*, std::set<int>>> removals;
    std::unordered_map<const Clause*, std::size_t> position;
    const auto marksOf = [&](const Clause* H) -> const std::set<int>* {
        const auto found = position.find(H);
        return found == position.end() ? nullptr : &removals[found->second].second;
    };
    const auto mark = [&](Clause* H, int l) {
        const auto inserted = position.emplace(H, removals.size());
        if (inserted.second) removals.emplace_back(H, std::set<int>());
        removals[inserted.first->second].second.insert(l);
    };

    bool outOfTime = false;
    for (int v = 0; v < 2 * _variables && !outOfTime; ++v) {
        const LiteralInfo& record = info(v);
        const LiteralInfo& complement = info(negate(v));
        for (std::uint32_t h = 0; h < record._nNaryClauses; ++h) {
            if (ostrel::cpuTime() > deadline) {
                outOfTime = true;
                break;
            }
            Clause* H = record._naryClauses[h];
            const std::set<int>* marked = marksOf(H);
            bool strengthened = false;
            for (std::uint32_t i = 0; i < record._nImplications && !strengthened; ++i) {
                const int b = record._implications[i];
                if (containsLiteral(H, b) && (marked == nullptr || marked->count(b) == 0)) {
                    mark(H, v);
                    strengthened = true;
                }
            }
            if (strengthened || H->size() < 4 || complement._nNaryClauses == 0) continue;
            for (std::uint32_t k = 0; k < complement._nNaryClauses; ++k) {
                const Clause* K = complement._naryClauses[k];
                if (K->size() >= H->size() || !almostSubsumedByNary(H, K, v)) continue;
                bool reasonMarked = false;
                for (std::uint64_t i = 0; i < K->_size && marked != nullptr && !reasonMarked; ++i)
                    reasonMarked = marked->count(K->_lits[i]) != 0;
                if (reasonMarked) continue;
                mark(H, v);
                break;
            }
        }
    }

    std::vector<std::vector<int>> strengthenedClauses;
    strengthenedClauses.reserve(removals.size());
    for (const auto& entry : removals) {
        const Clause* H = entry.first;
        std::vector<int> literals;
        for (std::uint64_t i = 0; i < H->_size; ++i)
            if (entry.second.count(H->_lits[i]) == 0) literals.push_back(H->_lits[i]);
        assert(literals.size() + entry.second.size() == H->size());
        strengthenedClauses.push_back(std::move(literals));
    }
    for (const auto& entry : removals) {
        removeFromOccurrenceLists(entry.first);
        removeClause(entry.first, true);
    }
    for (const std::vector<int>& literals : strengthenedClauses)
        addClause(Clause::createClauseFromNormalizedVector(literals), false);

    budget -= ostrel::cpuTime() - t0;
    success_self_subsumption += strengthenedClauses.size();
    return !strengthenedClauses.empty();
}

} // namespace qbf
