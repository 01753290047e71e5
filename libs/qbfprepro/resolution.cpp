// Selective resolution: elimination of existential variables that may
// depend on every universal, by replacing all their clauses with the
// resolvents, while the estimated growth stays below a fraction of the
// formula. Resolvents are reduced by universal reduction first.
#include "instance.hpp"

#include <algorithm>
#include <cassert>
#include <climits>

namespace qbf {

namespace {

// Sorted input with equal neighbours merged; a complementary pair empties it.
void normalize(std::vector<int>& lits)
{
    // Input must be sorted, so unique removes every repeat; a complementary neighbour pair makes
    // the clause a tautology, and the emptied vector is then discarded by addOrDeleteClause.
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    for (std::size_t i = 1; i < lits.size(); ++i)
        if (lits[i] == negate(lits[i - 1])) {
            lits.clear();
            return;
        }
}

} // namespace

// c without the pivot p, plus x.
void resolveWithBinary(const Clause* c, int x, int p, std::vector<int>& out)
{
    // Resolvent of c with the binary clause of x and the opposite of p. c's literals are taken as
    // sorted and x goes in at its sorted place: c = (1, 4, 7), p = 4, x = 5 gives (1, 5, 7). If x
    // is already in c, normalize merges the copy.
    out.clear();
    out.reserve(c->_size);
    bool inserted = false;
    for (std::uint64_t i = 0; i < c->_size; ++i) {
        const int l = c->_lits[i];
        if (l == p) continue;
        if (!inserted && l >= x) {
            out.push_back(x);
            inserted = true;
        }
        out.push_back(l);
    }
    if (!inserted) out.push_back(x);
    normalize(out);
}

// c without p merged with d without -p.
void resolveNary(const Clause* c, const Clause* d, int p, std::vector<int>& out)
{
    // Sorted merge of both clauses, skipping p in c and -p in d; on equal literals c goes first
    // and normalize removes the repeat, so the result has at most |c| + |d| - 2 literals.
    out.clear();
    out.reserve(c->_size + d->_size - 2);
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    while (i < c->_size || j < d->_size) {
        if (i < c->_size && c->_lits[i] == p) {
            ++i;
        } else if (j < d->_size && d->_lits[j] == negate(p)) {
            ++j;
        } else if (j == d->_size || (i < c->_size && c->_lits[i] <= d->_lits[j])) {
            out.push_back(c->_lits[i++]);
        } else {
            out.push_back(d->_lits[j++]);
        }
    }
    normalize(out);
}

void Instance::addOrDeleteClause(const std::vector<int>& lits, std::vector<Clause*>& out, bool reduce)
{
    // An empty vector stands for a tautology and adds nothing.
    if (lits.empty()) return;
    Clause* c = new Clause(lits);
    // Universal reduction may remove literals; a clause left empty means unsatisfiable, and the
    // signature is recomputed after any change.
    if (reduce && reduceUniversalLiterals(c)) {
        ++_universalChanges;
        if (c->size() == 0) {
            delete c;
            throw UNSATException(elapsed()) << "empty clause by forall-reduction during resolution -> unsatisfiable";
        }
        c->computeSignature();
    }
    // The resolvent is only collected; it enters the formula later through addClause.
    out.push_back(c);
}

std::vector<int> Instance::resolutionCandidates() const
{
    // Number of universals still in the formula.
    std::size_t universals = 0;
    for (int v = 0; v < _variables; ++v)
        if (info(lit(v)).active() && info(lit(v))._quantor == Universal) ++universals;
    // A set may still hold universals that no longer occur, so its size
    // says nothing: only the active members count.
    std::vector<int> candidates;
    for (int v = 0; v < _variables; ++v) {
        const LiteralInfo& litpos = info(lit(v));
        // A quick size check comes first; then only active members are counted. Example: 3 active
        // universals and _depend {u1, u2, u5} with u5 inactive give 2, so v is not a candidate.
        if (!litpos.active() || litpos._quantor != Existential || _depend[v].size() < universals) continue;
        std::size_t active = 0;
        for (const unsigned u : _depend[v])
            if (info(lit(static_cast<int>(u))).active()) ++active;
        if (active == universals) candidates.push_back(v);
    }
    return candidates;
}

int Instance::computeResolutionCosts(int v)
{
    LiteralInfo& litpos = info(lit(v));
    LiteralInfo& litneg = info(negate(lit(v)));
    // A binary clause (v | y) is stored at the record of -v, so opv, the number of clauses
    // containing v, adds the negative record's implications to the positive record's long clauses;
    // onv mirrors it.
    const std::int64_t opv = std::int64_t(litpos._nNaryClauses) + litneg._nImplications;
    const std::int64_t onv = std::int64_t(litneg._nNaryClauses) + litpos._nImplications;
    // A variable without occurrences is dropped at once and gets cost INT_MAX.
    if (opv + onv == 0 && litpos.active()) {
        litpos._used = false;
        litneg._used = false;
        --_nActiveVariables;
        assert(litpos._quantor == Existential);
        return INT_MAX;
    }
    // spv and snv are the total literal counts of the clauses with v and with -v; a binary clause
    // counts 2.
    std::int64_t spv = 2 * std::int64_t(litneg._nImplications);
    for (std::uint32_t i = 0; i < litpos._nNaryClauses; ++i) spv += static_cast<std::int64_t>(litpos._naryClauses[i]->_size);
    std::int64_t snv = 2 * std::int64_t(litpos._nImplications);
    for (std::uint32_t i = 0; i < litneg._nNaryClauses; ++i) snv += static_cast<std::int64_t>(litneg._naryClauses[i]->_size);
    assert(opv + onv > 0);
    assert(spv >= 2 * opv);
    assert(snv >= 2 * onv);
    // The products can pass the 32-bit range on large formulas: they are
    // formed in 64 bits and the cost saturates.
    const std::int64_t cost = (snv - onv) * opv + (spv - opv) * onv - spv - snv;
    return static_cast<int>(std::max<std::int64_t>(INT_MIN, std::min<std::int64_t>(INT_MAX, cost)));
}

std::vector<int> Instance::countOccurencesInGates() const
{
    std::vector<int> counts(static_cast<std::size_t>(_variables), 0);
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) {
        for (unsigned p = 0; p < c->_size; ++p) {
            const LiteralInfo& litbase = info(c->_lits[p]);
            // Per clause only the first position that passes as an AND definition output counts
            // and break then stops, so each clause adds at most one to each of its variables.
            if (!litbase.active() || litbase._gate || !checkGateInvariants(p, c)) continue;
            assert(litbase._quantor == Existential);
            if (!isAndDefinition(c, p)) continue;
            for (std::uint64_t i = 0; i < c->_size; ++i) ++counts[var(c->_lits[i])];
            break;
        }
    }
    for (int v = 0; v < _variables; ++v) {
        if (!xorCandidate(v)) continue;
        // XOR_NEXT_C1 moves on to the next c1, counting the output and the variables at c1's
        // positions 1 and 2.
        forEachXorDefinition(v, false, [&](Clause* c1, Clause*, Clause*, Clause*) {
            ++counts[v];
            ++counts[var(c1->_lits[1])];
            ++counts[var(c1->_lits[2])];
            return XOR_NEXT_C1;
        });
    }
    return counts;
}

std::vector<std::pair<int, int>> Instance::countOccurencesInGateDefinitions() const
{
    // first counts definitions a variable is the output of, second those it is an input to.
    std::vector<std::pair<int, int>> counts(static_cast<std::size_t>(_variables), {0, 0});
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) {
        for (unsigned p = 0; p < c->_size; ++p) {
            const LiteralInfo& litbase = info(c->_lits[p]);
            if (!litbase.active() || litbase._gate || !checkGateInvariants(p, c) || !isAndDefinition(c, p))
                continue;
            ++counts[var(c->_lits[p])].first;
            // Every literal of the defining clause except the output counts as an input.
            for (std::uint64_t i = 0; i < c->_size; ++i)
                if (i != p) ++counts[var(c->_lits[i])].second;
            break;
        }
    }
    for (int v = 0; v < _variables; ++v) {
        if (!xorCandidate(v)) continue;
        forEachXorDefinition(v, false, [&](Clause* c1, Clause*, Clause*, Clause*) {
            ++counts[v].first;
            ++counts[var(c1->_lits[1])].second;
            ++counts[var(c1->_lits[2])].second;
            return XOR_NEXT_C1;
        });
    }
    return counts;
}

bool Instance::selectiveResolution(bool avoidGates, double costFactor, bool preFilter)
{
    TimeAccount account(time_resolution);
    assert(_unit.empty());
    // Counts are refreshed first, as candidate selection reads activity.
    recountVariables();
    const std::vector<int> candidates = resolutionCandidates();
    // m is the formula's literal count, binaries counting 2, and the growth limit is m times
    // costFactor.
    std::int64_t m = 2 * static_cast<std::int64_t>(countBinaryClauses());
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) m += static_cast<std::int64_t>(c->_size);
    const double limit = static_cast<double>(m) * costFactor;
    // With avoidGates, variables occurring in any AND or XOR definition are excluded; otherwise
    // all counts stay 0.
    const std::vector<int> gateCounts =
        avoidGates ? countOccurencesInGates() : std::vector<int>(static_cast<std::size_t>(_variables), 0);

    std::vector<std::pair<int, int>> ranked;
    for (const int v : candidates) {
        if (gateCounts[v] > 0) continue;
        const LiteralInfo& litpos = info(lit(v));
        assert(litpos._quantor == Existential);
        if (!litpos.active()) continue;
        // This call may itself retire a variable without occurrences; that variable is then
        // inactive and skipped in the loop below.
        const int cost = computeResolutionCosts(v);
        if (preFilter && cost > limit) continue;
        ranked.emplace_back(v, cost);
    }
    // Cheapest first, ties by variable number, so the order does not depend on the candidates'
    // order.
    std::sort(ranked.begin(), ranked.end(), [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });

    std::uint64_t eliminated = 0;
    std::vector<Clause*> resolvents;
    std::vector<int> lits;
    for (const auto& entry : ranked) {
        const int v = entry.first;
        if (!info(lit(v)).active()) continue;
        assert(gateCounts[v] == 0);
        // Costs are recomputed because earlier eliminations changed the occurrences.
        if (computeResolutionCosts(v) > limit) continue;

        LiteralInfo& litpos = info(lit(v));
        LiteralInfo& litneg = info(negate(lit(v)));
        const int pivot = lit(v);
        resolvents.clear();
        try {
            // litpos holds x for each clause (-v | x) and litneg holds y for each (v | y); their
            // resolvent is (x | y), skipped when x and y are complementary and a unit when equal.
            for (std::uint32_t i = 0; i < litpos._nImplications; ++i) {
                const int x = litpos._implications[i];
                for (std::uint32_t j = 0; j < litneg._nImplications; ++j) {
                    const int y = litneg._implications[j];
                    if (x == negate(y)) continue;
                    if (x == y)
                        lits.assign(1, x);
                    else
                        lits = {std::min(x, y), std::max(x, y)};
                    addOrDeleteClause(lits, resolvents, true);
                }
                for (std::uint32_t j = 0; j < litpos._nNaryClauses; ++j) {
                    // (-v | x) against each long clause holding v.
                    resolveWithBinary(litpos._naryClauses[j], x, pivot, lits);
                    addOrDeleteClause(lits, resolvents, true);
                }
            }
            for (std::uint32_t i = 0; i < litneg._nImplications; ++i)
                for (std::uint32_t j = 0; j < litneg._nNaryClauses; ++j) {
                    // (v | y) against each long clause holding -v.
                    resolveWithBinary(litneg._naryClauses[j], litneg._implications[i], negate(pivot), lits);
                    addOrDeleteClause(lits, resolvents, true);
                }
            for (std::uint32_t i = 0; i < litpos._nNaryClauses; ++i)
                for (std::uint32_t j = 0; j < litneg._nNaryClauses; ++j) {
                    resolveNary(litpos._naryClauses[i], litneg._naryClauses[j], pivot, lits);
                    addOrDeleteClause(lits, resolvents, true);
                }
        } catch (...) {
            // If a resolvent reduces to empty, the ones built so far are freed and the formula is
            // left unchanged for v.
            for (Clause* c : resolvents) delete c;
            throw;
        }

        // For each polarity l, the mirror of every binary clause, stored at the complement of its
        // partner, is removed before the record's own list is cleared.
        for (LiteralInfo* record : {&litpos, &litneg}) {
            const int l = record == &litpos ? pivot : negate(pivot);
            for (std::uint32_t i = 0; i < record->_nImplications; ++i)
                info(negate(record->_implications[i])).removeImplication(negate(l));
            record->clearImplications();
            for (std::uint32_t i = 0; i < record->_nNaryClauses; ++i) {
                Clause* c = record->_naryClauses[i];
                // Each long clause is unlinked from the other literals' lists; l's own list is
                // skipped because it is being iterated and is cleared whole afterwards.
                for (std::uint64_t k = 0; k < c->_size; ++k)
                    if (c->_lits[k] != l) info(c->_lits[k]).removeNaryClause(c);
                removeClause(c, true);
            }
            record->clearNaryClauses(true);
        }
        // v leaves the formula together with its dependency lists.
        --_nActiveVariables;
        litpos._used = false;
        litneg._used = false;
        clearDependencyLists(static_cast<unsigned>(v));
        ++eliminated;

        for (std::size_t i = 0; i < resolvents.size(); ++i) {
            Clause* c = resolvents[i];
            // The slot is nulled before the hand-over, so on an exception only clauses not yet
            // added are deleted, since deleting nullptr does nothing.
            resolvents[i] = nullptr;
            try {
                addClause(c, false);
            } catch (...) {
                for (Clause* rest : resolvents) delete rest;
                throw;
            }
        }
        // Units produced by resolvents are propagated before the next variable, so its cost sees
        // the current formula.
        if (!_unit.empty()) unitPropagation();
    }
    recountVariables();
    success_resolution += eliminated;
    // True when at least one variable was eliminated.
    return eliminated > 0;
}

} // namespace qbf
