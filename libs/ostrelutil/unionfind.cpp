/*
 * Implements UnionFind over three parallel arrays of parent, rank and valid flag indexed by
 * identifier, of which only the first _size entries are meaningful. makeSet grows the arrays
 * through reserve and marks skipped identifiers invalid; find compresses paths and unite links
 * roots by rank. Copying copies only the used prefix, and assignment reallocates only when the
 * target's capacity is smaller.
 */
#include "unionfind.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ostrel {

namespace {

// Reallocates one array at a new capacity, keeping its first `used` entries.
template <typename T>
void regrow(T*& array, std::size_t used, std::size_t capacity)
{
    // Entries past used stay uninitialized; isValid never reads them because it checks against
    // _size first.
    T* grown = new T[capacity];
    if (used != 0)
        std::memcpy(grown, array, used * sizeof(T));
    delete[] array;
    array = grown;
}

} // namespace

UnionFind::UnionFind(std::size_t capacity)
    : _capacity(std::max(capacity, minimumCapacity)),
      _parent(new std::size_t[_capacity]),
      _rank(new std::size_t[_capacity]),
      _valid(new bool[_capacity])
{
}

UnionFind::UnionFind(const UnionFind& other)
    : _capacity(other._capacity),
      _size(other._size),
      _parent(new std::size_t[_capacity]),
      _rank(new std::size_t[_capacity]),
      _valid(new bool[_capacity])
{
    std::copy(other._parent, other._parent + _size, _parent);
    std::copy(other._rank, other._rank + _size, _rank);
    std::copy(other._valid, other._valid + _size, _valid);
}

UnionFind& UnionFind::operator=(const UnionFind& other)
{
    if (this == &other)
        return *this;
    // A larger existing capacity is kept, so assignment never shrinks the arrays.
    if (_capacity < other._capacity) {
        delete[] _parent;
        delete[] _rank;
        delete[] _valid;
        _capacity = other._capacity;
        _parent = new std::size_t[_capacity];
        _rank = new std::size_t[_capacity];
        _valid = new bool[_capacity];
    }
    _size = other._size;
    std::copy(other._parent, other._parent + _size, _parent);
    std::copy(other._rank, other._rank + _size, _rank);
    std::copy(other._valid, other._valid + _size, _valid);
    return *this;
}

UnionFind::~UnionFind()
{
    delete[] _parent;
    delete[] _rank;
    delete[] _valid;
}

void UnionFind::makeSet(std::size_t t)
{
    assert(!isValid( t ));
    reserve(t);
    assert(t < _capacity);
    if (t >= _size) {
        // Identifiers between the old size and t become invalid, so makeSet(5) on an empty
        // structure leaves 0 to 4 invalid.
        std::fill(_valid + _size, _valid + t, false);
        _size = t + 1;
    }
    _rank[t] = 0;
    _parent[t] = t;
    _valid[t] = true;
}

void UnionFind::reserve(std::size_t t)
{
    if (t < _capacity)
        return;
    std::size_t capacity = _capacity;
    // Doubles at least once until t fits: capacity 1024 with t = 5000 goes 2048, 4096, 8192.
    do
        capacity *= 2;
    while (capacity <= t);
    regrow(_parent, _size, capacity);
    regrow(_rank, _size, capacity);
    regrow(_valid, _size, capacity);
    _capacity = capacity;
}

// Two passes instead of recursion: the first finds the root, the second
// points every node of the path at it. Chains of any length are safe on the
// stack, and the final forest is the one the recursive form would leave.
std::size_t UnionFind::find(std::size_t t)
{
    std::size_t root = t;
    while (_parent[root] != root)
        root = _parent[root];
    while (_parent[t] != root) {
        const std::size_t next = _parent[t];
        _parent[t] = root;
        t = next;
    }
    return root;
}

std::size_t UnionFind::unite(std::size_t a, std::size_t b)
{
    const std::size_t ra = find(a);
    const std::size_t rb = find(b);
    // The root of lower rank goes below the other, and neither rank changes.
    if (_rank[rb] < _rank[ra]) {
        _parent[rb] = ra;
        return ra;
    }
    if (_rank[ra] < _rank[rb]) {
        _parent[ra] = rb;
        return rb;
    }
    // On equal ranks b's root goes below a's and a's rank rises by one; when both already share a
    // root nothing changes.
    if (ra != rb) {
        _parent[rb] = ra;
        ++_rank[ra];
    }
    return ra;
}

} // namespace ostrel
