/*
 * Keeps each literal's two record arrays, its implication partners and its n-ary clause pointers.
 * Both grow through append and shrink by moving the last entry into the freed slot, so the order
 * inside a record is not preserved. Removing a single entry expects it to be present, which is
 * asserted. The destructor frees both arrays but not the clauses they point to.
 */
#include "literal_info.hpp"

#include "clause.hpp"

#include <algorithm>
#include <cassert>

namespace qbf {

namespace {

// Appends value to a record array: room for 2 at first, four times as much
// whenever it is full.
template <typename T>
void append(T*& array, std::uint32_t& count, std::uint32_t& capacity, T value)
{
    if (array == nullptr) {
        assert(count == 0);
        assert(capacity == 0);
        array = new T[2];
        capacity = 2;
    } else if (count == capacity) {
        assert(capacity != 0);
        // Capacity grows from 2 to 8, then 32, then 128, so a long record needs few copies.
        T* grown = new T[4 * static_cast<std::size_t>(capacity)];
        std::copy(array, array + count, grown);
        delete[] array;
        array = grown;
        capacity *= 4;
    }
    array[count++] = value;
}

template <typename T>
void removeEntry(T* array, std::uint32_t& count, T value)
{
    T* end = array + count;
    // Only the first match is removed and the last entry fills its slot, so a duplicate entry
    // stays in the record.
    T* found = std::find(array, end, value);
    assert(found != end);
    *found = array[--count];
}

// Drops every clause that matches, moving the last entry into its slot and
// looking at that slot again.
template <typename Predicate>
void removeClausesIf(Clause** array, std::uint32_t& count, Predicate matches)
{
    for (std::uint32_t i = 0; i < count;) {
        if (matches(array[i]))
            array[i] = array[--count];
        else
            ++i;
    }
}

} // namespace

LiteralInfo::~LiteralInfo()
{
    clearImplications();
    clearNaryClauses(true);
}

bool LiteralInfo::hasImplication(int l) const
{
    return std::find(_implications, _implications + _nImplications, l) != _implications + _nImplications;
}

bool LiteralInfo::addImplication(int l, bool unique)
{
    // With unique false the caller may store the same partner twice; the check is a linear scan of
    // the record.
    if (unique && hasImplication(l)) return false;
    append(_implications, _nImplications, _maxImplications, l);
    return true;
}

void LiteralInfo::removeImplication(int l) { removeEntry(_implications, _nImplications, l); }

void LiteralInfo::addNaryClause(Clause* clause) { append(_naryClauses, _nNaryClauses, _maxNaryClauses, clause); }

void LiteralInfo::removeNaryClause(Clause* clause) { removeEntry(_naryClauses, _nNaryClauses, clause); }

void LiteralInfo::removeFlaggedClauses()
{
    removeClausesIf(_naryClauses, _nNaryClauses, [](const Clause* c) { return c->flag(); });
}

void LiteralInfo::removeDeadClauses()
{
    removeClausesIf(_naryClauses, _nNaryClauses, [](const Clause* c) { return c->_dead; });
}

void LiteralInfo::clearImplications()
{
    // Unlike clearNaryClauses(false), this always frees the array, so the next append starts again
    // at capacity 2.
    delete[] _implications;
    _implications = nullptr;
    _nImplications = 0;
    _maxImplications = 0;
}

void LiteralInfo::clearNaryClauses(bool release)
{
    // Without release, the array and its capacity stay for reuse and only the count is reset.
    _nNaryClauses = 0;
    if (release) {
        delete[] _naryClauses;
        _naryClauses = nullptr;
        _maxNaryClauses = 0;
    }
}

bool LiteralInfo::hasNaryClause(const Clause* clause) const
{
    // A clause matches when it is the same pointer or equal by Clause's operator==, so an equal
    // but distinct clause also counts.
    for (std::uint32_t i = 0; i < _nNaryClauses; ++i)
        if (_naryClauses[i] == clause || *_naryClauses[i] == *clause) return true;
    return false;
}

} // namespace qbf
