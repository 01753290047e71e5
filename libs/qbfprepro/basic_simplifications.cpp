// Cheap techniques of the preprocessing loop: pure literals, universal
// reduction by dependency sets, units from pairs of binary clauses,
// subsumption by binary and by n-ary clauses, resolution of clauses that
// differ in one sign, and removal of duplicate clauses.
#include "instance.hpp"

#include <cassert>
#include <map>

namespace qbf {

// Queues a unit for each active variable whose literals occur with only one sign, and returns
// whether any unit was queued. Occurrences of v count its own n-ary clauses plus the implications
// stored at ¬v, because an implication ¬v → t stands for the binary clause (v ∨ t). A variable
// with no occurrences at all is deactivated and gets no unit.
bool Instance::findMonotone()
{
    TimeAccount account(time_monotone);
    assert(_unit.empty());
    for (int v = 0; v < _variables; ++v) {
        LiteralInfo& litpos = info(lit(v));
        if (!litpos.active()) continue;
        assert(!(litpos._gate));
        LiteralInfo& litneg = info(negate(lit(v)));
        const std::uint32_t positive = litpos._nNaryClauses + litneg._nImplications;
        const std::uint32_t negative = litneg._nNaryClauses + litpos._nImplications;
        if (positive == 0 && negative == 0) {
            litpos._used = false;
            litneg._used = false;
            --_nActiveVariables;
        } else if (negative == 0 || positive == 0) {
            // An existential takes the value its occurrences want, a
            // universal the value that falsifies them.
            const bool universal = litpos._quantor == Universal;
            if (universal) ++_universalChanges;
            // For an existential with positive = 3 and negative = 0, makeTrue = (true != false) =
            // true, so v is set. A universal in the same case gets (true != true) = false, so ¬v
            // is set.
            const bool makeTrue = (positive != 0) != universal;
            pushUnit(makeTrue ? lit(v) : negate(lit(v)), universal);
        }
    }
    // The unit queue was empty on entry, so its size is exactly the number of units this pass
    // queued.
    success_monotone += _unit.size();
    return !_unit.empty();
}

void Instance::addShortenedClauses(std::vector<Clause*>& clauses, bool resetStatus)
{
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        Clause* clause = clauses[i];
        // Clearing the slot first hands the clause to this iteration. The catch then deletes only
        // clauses not yet given to addClause, and deleting a null slot does nothing.
        clauses[i] = nullptr;
        try {
            if (clause->size() == 0) {
                delete clause;
                // The throw passes through the catch below, which frees every clause not yet
                // handed over before rethrowing.
                throw UNSATException(elapsed()) << "empty clause by for all reduction -> unsatisfiable";
            }
            // The literals changed, so the signature used by subsumption and equality tests must
            // be rebuilt before insertion.
            clause->computeSignature();
            if (resetStatus) clause->_status = 0;
            addClause(clause, false);
        } catch (...) {
            for (Clause* rest : clauses) delete rest;
            throw;
        }
    }
}

// Clauses shortened by reduceUniversalLiterals are flagged so that a single pass drops them from
// all occurrence lists. They are then unlinked without deletion and re-added through
// addShortenedClauses with their status reset, so later subsumption and similar-clause passes look
// at them again.
bool Instance::forAllReduction()
{
    TimeAccount account(time_for_all_reduction);
    assert(_unit.empty());
    std::vector<Clause*> reduced;
    for (Clause* clause = _firstClause; clause != nullptr; clause = clause->_next) {
        if (!reduceUniversalLiterals(clause)) continue;
        clause->_flag = true;
        ++_universalChanges;
        reduced.push_back(clause);
    }
    if (reduced.empty()) return false;
    removeFlaggedClausesFromAllOccurenceLists();
    for (Clause* clause : reduced) {
        // The flag is cleared before re-adding, because the other passes read it as a skip mark.
        clause->_flag = false;
        removeClause(clause, false);
    }
    const std::size_t count = reduced.size();
    addShortenedClauses(reduced, true);
    success_for_all_reduction += count;
    return true;
}

// If v → t and ¬v → t both hold, t is true in every case, so t becomes a unit. Only the units that
// pushUnit accepts are counted.
bool Instance::findBinaryContradictions()
{
    TimeAccount account(time_binary_contradictions);
    assert(_unit.empty());
    std::uint64_t count = 0;
    for (int v = 0; v < _variables; ++v) {
        const LiteralInfo& litpos = info(lit(v));
        if (!litpos.active()) continue;
        const LiteralInfo& litneg = info(negate(lit(v)));
        // v -> t and -v -> t: t holds either way.
        for (std::uint32_t i = 0; i < litpos._nImplications; ++i) {
            const int t = litpos._implications[i];
            if (litneg.hasImplication(t) && pushUnit(t, false)) ++count;
        }
    }
    success_binary_contradictions += count;
    return count > 0;
}

// A clause holding literals a and b, with a earlier in the clause, is subsumed by the binary
// clause (a ∨ b). That binary is stored as the implication ¬a → b on ¬a's record. For example,
// clause (x y z) with ¬x → z matches at i = 0, k = 2.
bool Instance::binarySubsumption()
{
    TimeAccount account(time_binary_subsumption);
    assert(_unit.empty());
    std::uint64_t count = 0;
    for (Clause* clause = _firstClause; clause != nullptr;) {
        bool subsumed = false;
        for (std::uint64_t i = 0; i < clause->_size && !subsumed; ++i) {
            const LiteralInfo& implying = info(negate(clause->_lits[i]));
            for (std::uint64_t k = i + 1; k < clause->_size && !subsumed; ++k)
                subsumed = implying.hasImplication(clause->_lits[k]);
        }
        if (subsumed) {
            removeFromOccurrenceLists(clause);
            // removeClause returns the successor, so the walk resumes there without reading _next
            // from the removed clause.
            clause = removeClause(clause, true);
            ++count;
        } else {
            clause = clause->_next;
        }
    }
    success_binary_subsumption += count;
    return count > 0;
}

// Any clause that p subsumes contains every literal of p, so the candidates come only from the
// occurrence list of p's least frequent literal. Subsumed clauses are only marked dead inside the
// loop. They are unlinked after it, so the lists being scanned stay intact.
bool Instance::subsumption()
{
    TimeAccount account(time_subsumption);
    assert(_unit.empty());
    std::uint64_t count = 0;
    for (Clause* p = _firstClause; p != nullptr; p = p->_next) {
        if (p->_dead) continue;
        assert(p->size() > 2);
        const LiteralInfo* L = minOccurrenceLiteral(p);
        for (std::uint32_t i = 0; i < L->_nNaryClauses; ++i) {
            Clause* q = L->_naryClauses[i];
            // A clause trivially subsumes itself, so it is skipped along with dead clauses.
            if (q->_dead || q == p) continue;
            // Both were compared in an earlier round already.
            if ((p->_status & Clause::SUBSUMPTION_DONE) != 0 && (q->_status & Clause::SUBSUMPTION_DONE) != 0)
                continue;
            if (p->subsumes(*q)) {
                q->_dead = true;
                ++count;
            }
        }
    }
    if (count > 0) {
        removeDeadClausesFromAllOccurenceLists();
        removeDeadClauses(true);
    }
    // Only clauses that survive this round are marked. Clauses added later start without the bit
    // and are compared again.
    for (Clause* c = _firstClause; c != nullptr; c = c->_next) c->_status |= Clause::SUBSUMPTION_DONE;
    success_subsumption += count;
    return count > 0;
}

namespace {

// The position at which q differs from r by sign only, looking at the
// positions from first on: -1 when q differs elsewhere or nowhere, or differs
// in more than one position.
int singleSignDifference(const Clause* r, const Clause* q, std::uint64_t first)
{
    // For example, if q equals r everywhere except that q holds the complement of r's literal at
    // index 1, the result is 1. A second difference of any kind gives -1. The caller must ensure q
    // is at least as long as r.
    int diff = -1;
    for (std::uint64_t i = first; i < r->_size; ++i) {
        if (q->_lits[i] == r->_lits[i]) continue;
        if (q->_lits[i] != negate(r->_lits[i]) || diff != -1) return -1;
        diff = static_cast<int>(i);
    }
    return diff;
}

// Reports whether q and r hold the same literal at every index from first to the end of r.
bool agreesFrom(const Clause* r, const Clause* q, std::uint64_t first)
{
    for (std::uint64_t i = first; i < r->_size; ++i)
        if (q->_lits[i] != r->_lits[i]) return false;
    return true;
}

} // namespace

// When r and a partner of the same size differ only in the sign of one literal, their resolvent is
// r without that literal. That resolvent subsumes both clauses, so the partner dies and r shrinks
// in place. A 3-literal r is replaced by a binary clause instead. Flagged partners are excluded
// from further matching, and a failed search is cached in NO_SIMILAR_PARTNER.
bool Instance::findSimilarClauses()
{
    TimeAccount account(time_similar_clauses);
    assert(_unit.empty());
    std::uint64_t binaries = 0;
    std::uint64_t shortened = 0;
    for (Clause* r = _firstClause; r != nullptr; r = r->_next) {
        if ((r->_status & Clause::NO_SIMILAR_PARTNER) != 0 || r->flag()) continue;
        const int m = r->_lits[0];
        Clause* partner = nullptr;
        int diff = -1;
        const LiteralInfo& same = info(m);
        for (std::uint32_t i = 0; i < same._nNaryClauses && partner == nullptr; ++i) {
            Clause* q = same._naryClauses[i];
            if (q->flag() || q->_size != r->_size || q->_lits[0] != m) continue;
            diff = singleSignDifference(r, q, 1);
            // Index 0 cannot differ here because q->_lits[0] == m. A difference at index 0 is
            // searched in the opposite occurrence list below.
            if (diff >= 1) partner = q;
        }
        if (partner == nullptr) {
            const LiteralInfo& opposite = info(negate(m));
            for (std::uint32_t i = 0; i < opposite._nNaryClauses && partner == nullptr; ++i) {
                Clause* q = opposite._naryClauses[i];
                if (q->flag() || q->_size != r->_size || q->_lits[0] != negate(m)) continue;
                if (agreesFrom(r, q, 1)) {
                    partner = q;
                    diff = 0;
                }
            }
        }
        if (partner == nullptr) {
            r->_status |= Clause::NO_SIMILAR_PARTNER;
            continue;
        }
        partner->_flag = true;
        partner->_dead = true;
        assert(diff >= 0 && diff < static_cast<int>(r->size()));
        // For r = (a b c) and a partner (a ¬b c), diff is 1, kept is {a, c}, and the binary (a c)
        // replaces r.
        if (r->size() == 3) {
            r->_dead = true;
            int kept[2];
            int k = 0;
            for (int i = 0; i < 3; ++i)
                if (i != diff) kept[k++] = r->_lits[i];
            addBinary(kept[0], kept[1]);
            ++binaries;
        } else {
            // The occurrence entry must go first, because after removeLitAt the index diff names a
            // different literal.
            info(r->_lits[diff]).removeNaryClause(r);
            r->removeLitAt(static_cast<std::uint64_t>(diff));
            ++shortened;
        }
    }
    removeDeadClausesFromAllOccurenceLists();
    removeDeadClauses(true);
    for (Clause* c = _firstClause; c != nullptr; c = c->_next) c->_flag = false;
    // New binaries and shortened clauses may now subsume other clauses, so the matching passes are
    // rerun.
    if (binaries > 0) binarySubsumption();
    if (shortened > 0) subsumption();
    success_similar_clauses += binaries + shortened;
    return binaries + shortened > 0;
}

// Each visited clause is flagged, and p is compared only with unflagged, not yet visited clauses.
// A clause is therefore removed when an equal copy follows it, so only the last of n equal copies
// survives. The count comes from the change in _nClauses.
void Instance::removeDuplicateClauses()
{
    TimeAccount account(time_remove_duplicates);
    const int before = _nClauses;
    for (Clause* p = _firstClause; p != nullptr;) {
        assert(p->size() > 2);
        p->_flag = true;
        const LiteralInfo* L = minOccurrenceLiteral(p);
        bool duplicate = false;
        for (std::uint32_t i = 0; i < L->_nNaryClauses && !duplicate; ++i) {
            const Clause* q = L->_naryClauses[i];
            duplicate = !q->flag() && q != p && *q == *p;
        }
        if (duplicate) {
            removeFromOccurrenceLists(p);
            p = removeClause(p, true);
        } else {
            p = p->_next;
        }
    }
    for (Clause* c = _firstClause; c != nullptr; c = c->_next) c->_flag = false;
    success_remove_duplicates += static_cast<std::uint64_t>(before - _nClauses);
}

// Active variables are grouped by level in ascending order, and unused ones are deactivated.
// Adjacent levels with the same quantifier are then merged into one block, and blocks are
// renumbered from 0. For example, levels 1 (∃), 3 (∃) and 4 (∀) become blocks 0 and 1.
bool Instance::compressLevels()
{
    TimeAccount account(time_compress_levels);
    assert(_unit.empty());
    std::map<int, std::vector<int>> byLevel;
    for (int v = 0; v < _variables; ++v) {
        LiteralInfo& litpos = info(lit(v));
        if (!litpos.active()) continue;
        LiteralInfo& litneg = info(negate(lit(v)));
        assert(litneg.active());
        if (litpos._nImplications + litpos._nNaryClauses + litneg._nImplications + litneg._nNaryClauses == 0) {
            litpos._used = false;
            litneg._used = false;
            --_nActiveVariables;
            continue;
        }
        byLevel[litpos._level].push_back(v);
    }
    if (byLevel.empty()) throw SATException(elapsed()) << "no variables left -> satisfiable";
    std::vector<std::vector<int>> blocks;
    Quantor previous = Existential;
    for (const auto& level : byLevel) {
        // A level's quantifier is read from its first variable.
        const Quantor kind = info(lit(level.second.front()))._quantor;
        if (blocks.empty() || kind != previous) blocks.emplace_back();
        blocks.back().insert(blocks.back().end(), level.second.begin(), level.second.end());
        previous = kind;
    }
    const int smallest = byLevel.begin()->first;
    const int largest = byLevel.rbegin()->first;
    // When levels 0..largest already form one block each, renumbering would change nothing. For
    // example, alternating levels 0, 1, 2 give 3 blocks.
    if (smallest == 0 && static_cast<int>(blocks.size()) == largest + 1) return false;
    for (std::size_t k = 0; k < blocks.size(); ++k)
        for (const int v : blocks[k]) {
            info(lit(v))._level = static_cast<int>(k);
            info(negate(lit(v)))._level = static_cast<int>(k);
        }
    ++success_compress_levels;
    return true;
}

} // namespace qbf
