// Disjoint sets over dense identifiers 0, 1, 2, ... with union by rank and
// path compression.
//
// Identifiers need not be made in order: makeSet(t) on a fresh structure
// leaves 0..t-1 invalid until they are made themselves. find() and unite()
// are only defined on identifiers that have been made.
#pragma once

#include <cstddef>

namespace ostrel {

class UnionFind {
public:
    explicit UnionFind(std::size_t capacity);
    UnionFind(const UnionFind& other);
    UnionFind& operator=(const UnionFind& other);
    ~UnionFind();

    bool isValid(std::size_t t) const { return t < _size && _valid[t]; }
    void makeSet(std::size_t t);
    // Grows the arrays so that t fits.
    void reserve(std::size_t t);
    std::size_t find(std::size_t t);
    // Joins the sets of a and b and returns the joined set's root; on equal
    // ranks a's root stays the root.
    std::size_t unite(std::size_t a, std::size_t b);

    std::size_t capacity() const { return _capacity; }

private:
    // Small uses never grow.
    static constexpr std::size_t minimumCapacity = 1024;

    std::size_t _capacity;
    std::size_t _size = 0;
    std::size_t* _parent;
    std::size_t* _rank;
    bool* _valid;
};

} // namespace ostrel
