// Simulation classes: nodes with equal simulation vectors. A class is the
// circular ring of its members (`_nEqualSim`/`_pEqualSim`); its representative
// is marked by a self link in `_nEqualSimHash`/`_pEqualSimHash` (null in every
// other member), held in the open-addressing table below, and linked to the
// class of the complementary vector (`_invertedSimClass`, mutual).
#pragma once

#include <cstdint>

namespace pravix {

class Node;
class SimVector;

class SimulationTable {
public:
    SimulationTable();
    ~SimulationTable();
    SimulationTable(const SimulationTable&) = delete;
    SimulationTable& operator=(const SimulationTable&) = delete;

    void insert(Node* n);
    Node* lookup(const SimVector& v) const;
    Node* lookupInverted(const SimVector& v, Node* nonInvertedClass) const;
    Node* getClass(Node* n) const;
    Node* getInvertedClass(Node* n) const;
    void clear();
    void clearAll();
    void rebuild(Node* first, bool keepClasses);
    void garbageCollect();
    std::uint64_t classSize(Node* n) const;
    std::uint64_t maxClassSize() const;
    void checkIntegrity(Node* first) const;

    std::uint64_t entries() const { return _entries; }
    std::uint64_t capacity() const { return _mask + 1; }

private:
    // One representative with the hash of its vector. Probing compares the
    // stored hashes only, so a lookup that finds nothing (the usual case for
    // a new node) reads no node and no vector: just the slots of one or two
    // cache lines.
    struct Slot {
        std::uint64_t hash;
        Node* rep; // null: empty
    };

    // The vector hash is a XOR of products with small primes, whose low
    // bits are weak for structured vectors: the multiplicative mix spreads
    // them, and the top bits choose the slot.
    std::uint64_t home(std::uint64_t hash) const { return (hash * 0x9E3779B97F4A7C15ull) >> _shift; }
    // The representative of the class with hash h and vector v (or of its
    // complement), or the empty slot that ends the probe.
    Slot* find(std::uint64_t h, const SimVector& v, bool inverse) const;
    // Places a representative known to be absent.
    void place(std::uint64_t h, Node* rep);
    void allocate(unsigned bits);
    void grow();

    Slot* _slots = nullptr;
    std::uint64_t _mask = 0;
    unsigned _shift = 64;
    std::uint64_t _entries = 0;
};

} // namespace pravix
