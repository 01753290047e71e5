// The instance store: construction, adding and removing clauses of each
// size, and the replacement of a variable by an equivalent literal.
#include "instance.hpp"

#include <algorithm>
#include <cassert>
#include <iostream>

namespace qbf {

// Notices go to standard output until _notices is pointed elsewhere.
Instance::Instance() : _notices(&std::cout) {}

Instance::~Instance()
{
    if (_literals != nullptr) {
        // All 2 * _variables literal records are freed, then the clause list. _next is saved
        // before each delete, since the clause is gone afterwards.
        for (int l = 0; l < 2 * _variables; ++l) delete _literals[l];
        delete[] _literals;
    }
    for (Clause* c = _firstClause; c != nullptr;) {
        Clause* next = c->_next;
        delete c;
        c = next;
    }
}

void Instance::addClause(Clause* clause, bool sort)
{
    // The instance takes ownership of the clause. Unit and binary clauses are deleted and kept
    // only as a pending unit or as implications.
    assert(clause != 0);
    assert(clause->size() != 0);
    if (clause->size() == 1)
        addUnit(clause);
    else if (clause->size() == 2)
        addBinary(clause);
    else
        addNary(clause, sort);
}

void Instance::addUnit(Clause* clause)
{
    assert(clause != 0);
    assert(clause->size() == 1);
    const int l = clause->_lits[0];
    delete clause;
    pushUnit(l, false);
}

bool Instance::addBinary(Clause* clause)
{
    assert(clause != 0);
    assert(clause->size() == 2);
    const int a = clause->_lits[0];
    const int b = clause->_lits[1];
    delete clause;
    return addBinary(a, b);
}

bool Instance::addBinary(int a, int b)
{
    // A tautology (a | -a) is dropped and reports false. The clause (a | a) becomes the unit a.
    if (a == negate(b)) return false;
    if (a == b) return pushUnit(b, false);
    // The clause (a | b) is stored as implication b at -a and as implication a at -b.
    LiteralInfo& A = info(negate(a));
    LiteralInfo& B = info(negate(b));
    // A universal literal inner to the existential one can be dropped
    // (universal reduction by levels).
    if (A._quantor == Universal) {
        // Each binary clause with a universal literal bumps _universalChanges, which invalidates
        // the stamps of the SAT constant runs.
        ++_universalChanges;
        if (B._quantor == Universal)
            throw UNSATException(elapsed())
                << "addBinary: both literals of a binary clause are universal -> unsatisfiable";
        // For example, with universal a at level 3 and existential b at level 1, a is dropped and
        // only the unit b remains.
        if (A._level > B._level) return pushUnit(b, false);
    } else if (B._quantor == Universal) {
        ++_universalChanges;
        if (B._level > A._level) return pushUnit(a, false);
    }
    // When A's addImplication reports false, B's record is left unchanged and false is returned.
    if (!A.addImplication(b, true)) return false;
    B.addImplication(a, false);
    return true;
}

void Instance::addNary(Clause* clause, bool sort)
{
    assert(clause != 0);
    assert(clause->size() > 2);
    if (sort) {
        std::sort(clause->_lits, clause->_lits + clause->_size);
    } else {
        // Without sort the caller must pass strictly ascending literals, which also rules out
        // repeated literals.
        for (std::uint64_t i = 1; i < clause->_size; ++i) {
            const int last = clause->_lits[i - 1];
            assert(last < clause->_lits[i]);
            (void)last;
        }
    }
    // Every clause the new one subsumes is removed first. A subsumed clause of equal size is an
    // exact duplicate, and then the new clause is deleted instead of stored.
    if (removeSubsumedFindDuplicate(clause) != nullptr) {
        delete clause;
        return;
    }
    // Appended at the tail of the doubly linked list, then listed in the occurrence array of each
    // of its literals.
    clause->_next = nullptr;
    clause->_prev = _lastClause;
    if (_lastClause != nullptr)
        _lastClause->_next = clause;
    else
        _firstClause = clause;
    _lastClause = clause;
    ++_nClauses;
    for (std::uint64_t i = 0; i < clause->_size; ++i) info(clause->_lits[i]).addNaryClause(clause);
}

Clause* Instance::removeClause(Clause* clause, bool release)
{
    // Only unlinks the clause. Occurrence lists are left as they are, so callers call
    // removeFromOccurrenceLists first or purge by flag. The returned successor lets loops continue
    // past the removed clause.
    Clause* next = clause->_next;
    if (clause->_prev != nullptr)
        clause->_prev->_next = next;
    else
        _firstClause = next;
    if (next != nullptr)
        next->_prev = clause->_prev;
    else
        _lastClause = clause->_prev;
    clause->_next = clause->_prev = nullptr;
    --_nClauses;
    if (release) delete clause;
    return next;
}

void Instance::removeFromOccurrenceLists(Clause* clause)
{
    for (std::uint64_t i = 0; i < clause->_size; ++i) info(clause->_lits[i]).removeNaryClause(clause);
}

void Instance::removeDeadClauses(bool release)
{
    // The loop advances through removeClause's return value, because a released clause cannot be
    // read afterwards.
    for (Clause* c = _firstClause; c != nullptr;) c = c->_dead ? removeClause(c, release) : c->_next;
}

namespace {

// Applies a purge of the literal records to both records of every active variable.
void purgeAll(Instance& instance, void (LiteralInfo::*purge)())
{
    for (int v = 0; v < instance._variables; ++v) {
        if (!instance.info(lit(v)).active()) continue;
        // Both polarities of a variable are expected to be active together, so one check decides
        // for both records.
        assert(instance.info(negate(lit(v))).active());
        (instance.info(lit(v)).*purge)();
        (instance.info(negate(lit(v))).*purge)();
    }
}

} // namespace

void Instance::removeDeadClausesFromAllOccurenceLists() { purgeAll(*this, &LiteralInfo::removeDeadClauses); }

void Instance::removeFlaggedClausesFromAllOccurenceLists() { purgeAll(*this, &LiteralInfo::removeFlaggedClauses); }

LiteralInfo* Instance::minOccurrenceLiteral(const Clause* clause) const
{
    LiteralInfo* best = nullptr;
    for (std::uint64_t i = 0; i < clause->_size; ++i) {
        LiteralInfo* candidate = _literals[clause->_lits[i]];
        // Ties keep the first literal. Any clause subsumed by clause contains all of its literals,
        // so the shortest occurrence list is enough to find them all.
        if (best == nullptr || candidate->_nNaryClauses < best->_nNaryClauses) best = candidate;
    }
    return best;
}

Clause* Instance::removeSubsumedFindDuplicate(Clause* clause)
{
    assert(clause->size() > 2);
    LiteralInfo* L = minOccurrenceLiteral(clause);
    for (std::uint32_t i = 0; i < L->_nNaryClauses;) {
        Clause* d = L->_naryClauses[i];
        if (!clause->subsumes(*d)) {
            ++i;
            continue;
        }
        // Equal size together with subsumption means the same literal set. That clause is returned
        // and nothing further is removed.
        if (d->_size == clause->_size) return d;
        // The removal moves the array's last entry into position i.
        removeFromOccurrenceLists(d);
        removeClause(d, true);
    }
    return nullptr;
}

bool Instance::removeDuplicateClausesOf(const std::vector<int>& variables)
{
    bool removed = false;
    for (const int v : variables) {
        for (const int l : {lit(v), negate(lit(v))}) {
            LiteralInfo& record = info(l);
            for (std::uint32_t j = 0; j < record._nNaryClauses; ++j) {
                for (std::uint32_t k = j + 1; k < record._nNaryClauses; ++k) {
                    // After a duplicate at k is removed, the inner loop stops and the scan
                    // continues with the next j.
                    if (!(*record._naryClauses[j] == *record._naryClauses[k])) continue;
                    Clause* duplicate = record._naryClauses[k];
                    removeFromOccurrenceLists(duplicate);
                    removeClause(duplicate, true);
                    removed = true;
                    break;
                }
            }
        }
    }
    return removed;
}

void Instance::replaceVariable(int l, int repl)
{
    assert(skolem_data_ptr != nullptr);
    // What the positive literal of var(l) equals.
    const int positive_equals = (l & 1) != 0 ? negate(repl) : repl;
    skolem_data_ptr->push_back(std::make_unique<SkolemEquiv>(static_cast<unsigned>(var(l)),
                                                             static_cast<unsigned>(positive_equals)));
    LiteralInfo& litpos = info(l);
    LiteralInfo& litneg = info(negate(l));
    assert(litpos.active());
    assert(litneg.active());
    assert(_literals[repl]->active());
    assert(_literals[negate(repl)]->active());
    // From now on the records of l point to repl and its negation. The variable no longer counts
    // as active.
    litpos._equivalent = _literals[repl];
    litneg._equivalent = _literals[negate(repl)];
    --_nActiveVariables;

    // Binary clauses. The implications are copied first: addBinary may add
    // to the records of repl, never to those of l (which is replaced now).
    for (const int from : {l, negate(l)}) {
        LiteralInfo& record = info(from);
        const int to = from == l ? repl : negate(repl);
        const std::vector<int> implied(record._implications, record._implications + record._nImplications);
        record.clearImplications();
        for (const int t : implied) {
            // The clause (-from | t) becomes (-to | t).
            info(negate(t)).removeImplication(negate(from));
            // The clause (-to | -to) collapses to the unit -to. If t == to, addBinary receives a
            // tautology and drops it.
            if (t == negate(to))
                pushUnit(negate(to), false);
            else
                addBinary(negate(to), t);
        }
    }

    // N-ary clauses.
    for (const int from : {l, negate(l)}) {
        LiteralInfo& record = info(from);
        const int to = from == l ? repl : negate(repl);
        const std::vector<Clause*> clauses(record._naryClauses, record._naryClauses + record._nNaryClauses);
        record.clearNaryClauses(true);
        for (Clause* cls : clauses) {
            // The sign shows how to already occurs in the clause: -1 for -to, 1 for to, 0 for
            // neither.
            const int sign = cls->literalSign(to);
            if (sign == -1) {
                // Holds -to as well: a tautology.
                for (std::uint64_t i = 0; i < cls->_size; ++i)
                    if (cls->_lits[i] != from) info(cls->_lits[i]).removeNaryClause(cls);
                removeClause(cls, true);
            } else if (sign == 1) {
                // from becomes a second copy of to.
                if (cls->size() > 3) {
                    cls->removeLit(from);
                    cls->_status = 0;
                } else {
                    // A three-literal clause holding from and to turns into the binary clause of
                    // to and the third literal.
                    assert(cls->size() == 3);
                    int lit1 = -1;
                    int lit2 = -1;
                    for (std::uint64_t i = 0; i < cls->_size; ++i) {
                        if (cls->_lits[i] == from) continue;
                        if (lit1 == -1)
                            lit1 = cls->_lits[i];
                        else {
                            assert(lit2 == -1);
                            lit2 = cls->_lits[i];
                        }
                    }
                    assert(lit1 != -1 && lit2 != -1);
                    info(lit1).removeNaryClause(cls);
                    info(lit2).removeNaryClause(cls);
                    removeClause(cls, true);
                    addBinary(lit1, lit2);
                }
            } else {
                for (std::uint64_t i = 0; i < cls->_size; ++i)
                    if (cls->_lits[i] == from) cls->_lits[i] = to;
                // After renaming, the literals must be sorted again and the signature recomputed.
                // Subsumption checks and containsLiteral rely on both.
                std::sort(cls->_lits, cls->_lits + cls->_size);
                cls->computeSignature();
                cls->_status = 0;
                info(to).addNaryClause(cls);
            }
        }
    }
}

int Instance::countBinaryClauses() const
{
    // The clause (a | b) is stored at -a and at -b; it is counted at the
    // smaller of the two.
    int count = 0;
    for (int k = 0; k < 2 * _variables; ++k) {
        const LiteralInfo& record = info(k);
        if (!record.active()) continue;
        for (std::uint32_t i = 0; i < record._nImplications; ++i) {
            // For example, (a | b) appears at -a as b and at -b as a. At k = -a the entry counts
            // when -a < -b, and at k = -b when -b < -a, so exactly one copy counts.
            const int other = negate(record._implications[i]);
            if (k < other) ++count;
        }
    }
    return count;
}

void Instance::recountVariables()
{
    _nActiveVariables = 0;
    const auto occurs = [this](int v) {
        const LiteralInfo& p = info(lit(v));
        const LiteralInfo& n = info(negate(lit(v)));
        return p._nImplications + p._nNaryClauses + n._nImplications + n._nNaryClauses > 0;
    };
    for (int v = 0; v < _variables; ++v) {
        if (occurs(v)) {
            ++_nActiveVariables;
        } else {
            // A variable with no occurrences in any clause gets _used cleared on both literals and
            // is not counted.
            info(lit(v))._used = false;
            info(negate(lit(v)))._used = false;
        }
    }
    for (const int u : _unit) {
        const LiteralInfo& p = info(lit(var(u)));
        const LiteralInfo& n = info(negate(lit(var(u))));
        // Each pending unit whose variable lacks occurrences of at least one of these four kinds
        // adds one more to the count.
        if (p._nImplications == 0 || p._nNaryClauses == 0 || n._nImplications == 0 || n._nNaryClauses == 0)
            ++_nActiveVariables;
    }
}

std::pair<Quantor, std::vector<int>> Instance::getLowestLevel() const
{
    const Prefix quant = getQuantifiers();
    assert(quant.size() > 0);
    // The prefix must be non-empty. Consecutive leading blocks with the same quantor are merged
    // into one result.
    std::pair<Quantor, std::vector<int>> result(quant[0].first, {});
    for (const auto& block : quant) {
        if (block.first != quant[0].first) break;
        for (const int l : block.second) result.second.push_back(var(l));
    }
    return result;
}

void Instance::checkConsistency() const
{
    // Checked by assertions: the list holds only clauses of size above two, an inactive record has
    // no occurrences, and each implication has its mirror at the negated target.
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) assert(c->size() > 2);
    for (int v = 0; v < _variables; ++v) {
        for (const int l : {lit(v), negate(lit(v))}) {
            const LiteralInfo& record = info(l);
            if (!record.active()) {
                if (record._nImplications != 0 || record._nNaryClauses != 0) {
                    std::cout << "bad implication/clause counts!" << std::endl;
                    dumpVariable(std::cout, v);
                    assert(false);
                }
                continue;
            }
            for (std::uint32_t i = 0; i < record._nImplications; ++i) {
                const int t = record._implications[i];
                if (!info(negate(t)).hasImplication(negate(l))) {
                    std::cout << "bad implications!" << std::endl;
                    dumpVariable(std::cout, v);
                    assert(false);
                }
            }
        }
    }
}

void Instance::preprocess(PreprocessorOptions) { assert(false); }

bool Instance::simplifyToFixpoint()
{
    bool any = false;
    bool changed = true;
    while (changed) {
        changed = false;
        // Every pass runs in each round even after an earlier pass reported a change. Unit
        // propagation runs between passes, and rounds repeat until one changes nothing.
        changed |= unitPropagation();
        changed |= equivalenceReduction();
        changed |= unitPropagation();
        changed |= forAllReduction();
        changed |= unitPropagation();
        changed |= findMonotone();
        changed |= unitPropagation();
        changed |= findBinaryContradictions();
        changed |= unitPropagation();
        any |= changed;
    }
    return any;
}

bool Instance::isAndDefinition(const Clause* clause, unsigned p) const
{
    const LiteralInfo& output = info(clause->_lits[p]);
    for (std::uint64_t i = 0; i < clause->_size; ++i)
        if (i != p && !output.hasImplication(negate(clause->_lits[i]))) return false;
    return true;
}

GateDefinition Instance::andDefinition(const Clause* clause, unsigned p) const
{
    GateDefinition definition;
    const int o = clause->_lits[p];
    definition.output = var(o);
    definition.type = 0;
    definition.negated = (o & 1) != 0;
    for (std::uint64_t i = 0; i < clause->_size; ++i)
        if (i != p) definition.inputs.push_back(negate(clause->_lits[i]));
    return definition;
}

bool Instance::reduceUniversalLiterals(Clause* clause) const
{
    bool hasUniversal = false;
    for (std::uint64_t i = 0; i < clause->_size && !hasUniversal; ++i)
        hasUniversal = info(clause->_lits[i])._quantor == Universal;
    if (!hasUniversal) return false;
    std::set<unsigned> D;
    for (std::uint64_t i = 0; i < clause->_size; ++i) {
        const int l = clause->_lits[i];
        // D is the union of the dependency sets of the clause's existential literals.
        if (info(l)._quantor == Existential) D.insert(_depend[var(l)].begin(), _depend[var(l)].end());
    }
    std::uint64_t kept = 0;
    for (std::uint64_t i = 0; i < clause->_size; ++i) {
        const int l = clause->_lits[i];
        const LiteralInfo& current_lit = info(l);
        assert(current_lit._index == l);
        // A universal is kept only if some existential of the clause depends on it. For example,
        // in (e | u1 | u2) with e depending on u1 alone, u2 is dropped. Compacting in place keeps
        // the literals sorted.
        if (current_lit._quantor == Existential || D.count(static_cast<unsigned>(var(l))) != 0)
            clause->_lits[kept++] = l;
    }
    if (kept == clause->_size) return false;
    clause->truncateClause(kept);
    return true;
}

} // namespace qbf
