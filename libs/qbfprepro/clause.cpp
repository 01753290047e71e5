/*
 * Holds a clause as a sorted array of literals together with a 64-bit signature that has one bit
 * per literal modulo 64. Subsumption and equality use the signature to reject most pairs before
 * comparing literals. The vector constructor sorts the literals, drops duplicates, and signals a
 * tautology with size 0. Mutators shift the array in place and recompute the signature. The stream
 * operators print clauses, truth values and quantifiers.
 */
#include "clause.hpp"

#include "exit_codes.hpp"
#include "lbool.hpp"
#include "quantor.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qbf {

namespace {

// The verdict comes before the allocation: a constructor that throws does
// not run the destructor that would free the array.
int* literalArray(const std::vector<int>& literals)
{
    if (literals.empty()) throw UNSATException(-1.0) << "adding empty clause -> unsatisfiable";
    return new int[literals.size()];
}

} // namespace

// For example, input [5, 3, 5] sorts to [3, 5, 5] and keeps [3, 5]. A literal that complements the
// previous kept one sets the size to 0 and returns before the signature is computed.
Clause::Clause(const std::vector<int>& literals) : _lits(literalArray(literals)), _size(literals.size())
{
    std::copy(literals.begin(), literals.end(), _lits);
    std::sort(_lits, _lits + _size);
    std::uint64_t kept = 1;
    for (std::uint64_t i = 1; i < _size; ++i) {
        if (_lits[i] == _lits[kept - 1]) continue;
        if (_lits[i] == negate(_lits[kept - 1])) {
            _size = 0;
            return;
        }
        _lits[kept++] = _lits[i];
    }
    _size = kept;
    computeSignature();
}

// The array is left unfilled. The caller writes the literals and computes the signature, as
// createClauseFromNormalizedVector does.
Clause::Clause(std::uint64_t n) : _lits(new int[n]), _size(n) {}

Clause::Clause(const Clause& other)
    : _lits(new int[other._size]), _size(other._size), _signature(other._signature)
{
    std::copy(other._lits, other._lits + other._size, _lits);
}

Clause& Clause::operator=(const Clause& other)
{
    if (this == &other) return *this;
    // The array is reallocated only when the sizes differ; otherwise it is overwritten in place.
    if (_size != other._size) {
        delete[] _lits;
        _lits = new int[other._size];
    }
    _size = other._size;
    std::copy(other._lits, other._lits + other._size, _lits);
    _signature = other._signature;
    return *this;
}

Clause::~Clause() { delete[] _lits; }

// The vector is copied as is, so it must already be sorted and free of duplicates.
Clause* Clause::createClauseFromNormalizedVector(const std::vector<int>& vec)
{
    assert(!vec.empty());
    Clause* clause = new Clause(static_cast<std::uint64_t>(vec.size()));
    std::copy(vec.begin(), vec.end(), clause->_lits);
    clause->computeSignature();
    return clause;
}

int Clause::operator[](std::uint64_t index) const
{
    assert(index < _size);
    return _lits[index];
}

bool Clause::subsumes(const Clause& d) const
{
    // Every signature bit of this clause must also be set in d, or some literal of this clause is
    // certainly missing from d.
    if (d._size < _size || (_signature & ~d._signature) != 0) return false;
    if (_size == 0) return true;
    if (d._size == 0) return false;
    std::uint64_t i = 0;
    // This is a merge over two sorted arrays. For this = (2 5) and d = (2 3 5 7), 2 matches at j =
    // 0, 3 is passed over, and 5 matches at j = 2, so the result is true.
    for (std::uint64_t j = 0; j < d._size; ++j) {
        if (d._lits[j] == _lits[i]) {
            if (++i == _size) return true;
        } else if (d._lits[j] > _lits[i]) {
            return false;
        }
        // Fewer literals of d left than of this clause still unmatched.
        if (d._size - j - 1 < _size - i) return false;
    }
    return false;
}

bool Clause::operator==(const Clause& other) const
{
    return _size == other._size && _signature == other._signature &&
           std::equal(_lits, _lits + _size, other._lits);
}

bool Clause::sameVariables(const Clause& other) const
{
    if (_size != other._size) return false;
    for (std::uint64_t i = 0; i < _size; ++i)
        if (var(_lits[i]) != var(other._lits[i])) return false;
    return true;
}

int Clause::literalSign(int l) const
{
    for (std::uint64_t i = 0; i < _size; ++i) {
        if (_lits[i] == l) return 1;
        if (_lits[i] == negate(l)) return -1;
    }
    return 0;
}

int Clause::countPositive() const
{
    int count = 0;
    // A literal with its low bit clear counts as positive.
    for (std::uint64_t i = 0; i < _size; ++i) count += (_lits[i] & 1) == 0 ? 1 : 0;
    return count;
}

int Clause::countNegative() const { return static_cast<int>(_size) - countPositive(); }

// Exactly one occurrence of l is expected. The order of the remaining literals is kept.
void Clause::removeLit(int l)
{
    if (_size == 0) return;
    std::uint64_t kept = 0;
    for (std::uint64_t i = 0; i < _size; ++i)
        if (_lits[i] != l) _lits[kept++] = _lits[i];
    const std::uint64_t removedLiterals = _size - kept;
    assert(removedLiterals == 1);
    (void)removedLiterals;
    _size = kept;
    computeSignature();
}

void Clause::removeLitAt(std::uint64_t index)
{
    assert(index < _size);
    // memmove handles the overlapping ranges while shifting the tail left by one.
    std::memmove(_lits + index, _lits + index + 1, (_size - index - 1) * sizeof(int));
    --_size;
    computeSignature();
}

void Clause::truncateClause(std::uint64_t newSize)
{
    assert(newSize <= _size);
    // The signature is left unchanged.
    _size = newSize;
}

void Clause::computeSignature()
{
    _signature = 0;
    // Literal 70 sets bit 6, the same bit as literal 6. Such collisions only weaken the filter.
    for (std::uint64_t i = 0; i < _size; ++i) _signature |= std::uint64_t(1) << (_lits[i] & 63);
}

bool Clause::contains(int l) const
{
    // The literals are sorted, so the scan stops once it passes l.
    for (std::uint64_t i = 0; i < _size && _lits[i] <= l; ++i)
        if (_lits[i] == l) return true;
    return false;
}

bool Clause::isNormalized() const
{
    if (_size == 0) return true;
    // A normalized clause has non-negative, strictly increasing literals.
    if (_lits[0] < 0) return false;
    for (std::uint64_t i = 1; i < _size; ++i)
        if (_lits[i - 1] >= _lits[i]) return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const Clause& clause)
{
    for (std::uint64_t i = 0; i < clause._size; ++i) {
        if (i > 0) out << ' ';
        out << dimacs(clause._lits[i]);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, LBool value)
{
    switch (value) {
    case LFalse: return out << "False";
    case LTrue: return out << "True";
    default: return out << "Unknown";
    }
}

std::ostream& operator<<(std::ostream& out, Quantor quantor)
{
    assert(quantor == Existential || quantor == Universal);
    return out << (quantor == Existential ? "e" : "a");
}

} // namespace qbf
