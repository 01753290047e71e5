// A reference-counted table of two-input AND nodes over four inputs. It holds
// the implementation graphs of the rewriting database, which share their
// subgraphs through its nodes.
//
// An Index is 2 * node id + negation bit. Ids 0..3 are the four inputs, which
// start with one reference each and are never freed; AND nodes have ids from 4
// upward. Insertion does no structural hashing: every insertAnd makes a node,
// and the pair lookup answers with the latest node of a pair. Freed ids are
// handed out again, last freed first.
#pragma once

#include "reduce/npn.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pravix {

class DynamicRewritingTable {
public:
    using Index = std::int32_t;
    using IndexPair = std::pair<Index, Index>;

    DynamicRewritingTable();
    ~DynamicRewritingTable();
    DynamicRewritingTable(const DynamicRewritingTable&) = delete;
    DynamicRewritingTable& operator=(const DynamicRewritingTable&) = delete;

    static bool isInput(Index i) { return i < 8; }
    static bool isNegated(Index i) { return (i & 1) != 0; }
    static Index regularIndex(Index i) { return i & ~1; }
    static Index negateIndex(Index i) { return i ^ 1; }
    static unsigned getInput(Index i);
    static Index lookupInput(unsigned input);

    const IndexPair& getAnd(Index i) const;
    // Number of AND ids ever handed out (ids 4 .. size() + 3).
    std::size_t size() const { return _andMap.size(); }
    int refCount(Index i) const { return _refMap[static_cast<std::size_t>(i / 2)]; }

    void ref(Index i);
    // Frees the node when its last reference goes, and with it every input
    // cone that nothing else holds.
    void deref(Index i);

    Index allocateIndex();
    // A new node with count 0 that references both inputs; the caller takes
    // the reference it keeps.
    Index insertAnd(Index a, Index b);
    Index findAnd(Index a, Index b) const;
    void clear();

    unsigned supportMask(Index i) const;
    std::size_t countNodes(Index i) const;
    FourInputFunction truthTable(Index i) const;
    void printImplementation(Index i) const;

private:
    static IndexPair ordered(Index a, Index b) { return a < b ? IndexPair(a, b) : IndexPair(b, a); }
    void checkRange(Index i) const;

    int _nextIndex;
    std::vector<int> _freeIndexes;
    std::vector<IndexPair> _andMap;
    std::map<IndexPair, Index> _andLookupMap;
    std::vector<int> _refMap;
};

} // namespace pravix
