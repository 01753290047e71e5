// Unit literals: recording them (pushUnit) and propagating them.
#include "instance.hpp"

#include <cassert>
#include <iostream>

namespace qbf {

// Returns true only when l is newly queued. It returns false if l is already true or already
// pending. It throws for a universal unit unless allowed, for a false literal, and when the
// negation is pending. l must not have been replaced by an equivalent literal.
bool Instance::pushUnit(int l, bool allowUniversal)
{
    LiteralInfo& litinfo = info(l);
    assert(litinfo._equivalent == 0);
    const bool universal = litinfo._quantor == Universal;
    if (universal && !allowUniversal) throw UNSATException(elapsed()) << "universal unit literal -> unsatisfiable";
    if (litinfo._value == LTrue) return false;
    if (litinfo._value == LFalse)
        throw UNSATException(elapsed()) << "contradictionary unit literals -> unsatisfiable";
    if (_unit.count(l) != 0) return false;
    if (_unit.count(negate(l)) != 0)
        throw UNSATException(elapsed()) << "contradictionary unit clause in unprocessed unit set -> unsatisfiable";
    // The Skolem record is made when the unit is propagated (see there).
    assert(skolem_data_ptr != nullptr);
    _unit.insert(l);
    return true;
}

// Returns false if nothing is pending. Otherwise it works in rounds. Each inner loop drains the
// queue, assigning values and collecting the clauses that lose a literal. Then the shortened
// clauses are rebuilt, and new units they produce start the next round.
bool Instance::unitPropagation()
{
    TimeAccount account(time_unit_propagation);
    if (_unit.empty()) return false;

    // Counts every unit taken from the queue, including ones already true.
    std::uint64_t taken = 0;
    std::vector<Clause*> shorten;
    std::vector<std::vector<int>> newClauses;
    std::vector<std::pair<int, int>> newBinaries;
    std::vector<int> newUnits;
    while (!_unit.empty()) {
        shorten.clear();
        newClauses.clear();
        newBinaries.clear();
        newUnits.clear();
        while (!_unit.empty()) {
            const int l = *_unit.begin();
            _unit.erase(_unit.begin());
            ++taken;
            clearDependencyLists(static_cast<unsigned>(var(l)));
            LiteralInfo& litpos = info(l);
            LiteralInfo& litneg = info(negate(l));
            const auto assertEmpty = [&]() {
                assert(litpos._nImplications == 0);
                assert(litpos._nNaryClauses == 0);
                assert(litneg._nImplications == 0);
                assert(litneg._nNaryClauses == 0);
            };
            // Already assigned in an earlier round; nothing is left to remove.
            if (litpos._value == LTrue) {
                assert(litneg._value == LFalse);
                continue;
            }
            if (litpos._value == LFalse) {
                assert(litneg._value == LTrue);
                throw UNSATException(elapsed()) << "contradictory units -> unsatisfiable";
            }
            // The replaced literal's occurrences already belong to its replacement, so the lists
            // are empty. _nActiveVariables is not decremented here.
            if (litpos._equivalent != nullptr) {
                // Forwarded to the literal that replaced l.
                pushUnit(litpos._equivalent->_index, false);
                litpos._value = LTrue;
                litneg._value = LFalse;
                assertEmpty();
                continue;
            }
            assert(litneg._value == LUnknown && litneg._equivalent == 0);
            litpos._value = LTrue;
            litneg._value = LFalse;
            --_nActiveVariables;
            // Recorded only now that the variable leaves the formula: while
            // the unit was pending, other variables may have been replaced
            // by it, and their records must be replayed after this one.
            // A universal keeps its own input as Skolem function: the
            // formula left behind holds for both of its values.
            if (litpos._quantor == Existential)
                skolem_data_ptr->push_back(
                    std::make_unique<SkolemUnitPure>(static_cast<unsigned>(var(l)), (l & 1) != 0));
            // The variable is in no clause, so nothing needs removing.
            if (!litpos._used) {
                assert(litneg._used == false);
                assertEmpty();
                continue;
            }
            // Clauses containing l are satisfied. The flag also keeps them out of shorten if they
            // contain -l.
            for (std::uint32_t i = 0; i < litpos._nNaryClauses; ++i) {
                Clause* c = litpos._naryClauses[i];
                if (c->_dead) continue;
                c->_dead = true;
                c->_flag = true;
            }
            litpos.clearNaryClauses(true);
            for (std::uint32_t i = 0; i < litneg._nNaryClauses; ++i) {
                Clause* c = litneg._naryClauses[i];
                // The flag stops a clause from being queued twice. For example, (a or b or c) with
                // units -a and -b in one round is shortened once.
                if (c->_dead || c->_flag) continue;
                c->_flag = true;
                shorten.push_back(c);
            }
            litneg.clearNaryClauses(true);
            // For l -> t, the clause (-l or t) now forces t, and its mirror -t -> -l is dropped.
            // For -l -> t, the clause (l or t) is satisfied, and only the mirror is dropped.
            for (std::uint32_t i = 0; i < litpos._nImplications; ++i) {
                const int t = litpos._implications[i];
                pushUnit(t, false);
                info(negate(t)).removeImplication(negate(l));
            }
            litpos.clearImplications();
            for (std::uint32_t i = 0; i < litneg._nImplications; ++i) {
                const int t = litneg._implications[i];
                info(negate(t)).removeImplication(l);
            }
            litneg.clearImplications();
        }

        std::vector<int> newLiterals;
        // A later unit of the same round may have satisfied the clause already; such clauses are
        // skipped. A true literal here would mean the clause should already be dead.
        for (Clause* c : shorten) {
            if (c->_dead) continue;
            newLiterals.clear();
            for (std::uint64_t i = 0; i < c->_size; ++i) {
                const int l = c->_lits[i];
                const LBool value = info(l)._value;
                if (value == LUnknown) {
                    newLiterals.push_back(l);
                } else if (value == LTrue) {
                    std::cout << "clause " << *c << '\n' << "literal " << dimacs(l) << " is unit!" << std::endl;
                    assert(value != LTrue);
                }
            }
            assert(newLiterals.size() < c->size());
            assert(c->flag());
            c->_dead = true;
            // The size of the remainder decides its form. For example, (a or b or c or d) with
            // units -a and -b becomes the binary (c, d). With -a alone it becomes a three-literal
            // clause, and with -a, -b and -c it becomes the unit d.
            if (newLiterals.empty())
                throw UNSATException(elapsed()) << "empty clause generated by unit propagation -> unsatisfiable";
            if (newLiterals.size() == 1)
                newUnits.push_back(newLiterals[0]);
            else if (newLiterals.size() == 2)
                newBinaries.emplace_back(newLiterals[0], newLiterals[1]);
            else
                newClauses.push_back(newLiterals);
        }
        // The dead originals leave the occurrence lists and are freed before their replacements
        // are added.
        removeDeadClausesFromAllOccurenceLists();
        removeDeadClauses(true);
        for (const std::vector<int>& literals : newClauses)
            addClause(Clause::createClauseFromNormalizedVector(literals), true);
        for (const auto& binary : newBinaries) addBinary(binary.first, binary.second);
        // These units feed the next round. pushUnit throws if one contradicts a value or a pending
        // unit.
        for (const int u : newUnits) pushUnit(u, false);
    }
    success_unit_propagation += taken;
    return true;
}

} // namespace qbf
