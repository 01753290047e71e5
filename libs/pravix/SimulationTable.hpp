// Simulation classes: nodes with equal simulation vectors. A class is the
// circular ring of its members (`_nEqualSim`/`_pEqualSim`); its representative
// is also linked into a bucket ring (`_nEqualSimHash`/`_pEqualSimHash`) and to
// the class of the complementary vector (`_invertedSimClass`, mutual).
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
    void resize(std::uint64_t k);
    std::uint64_t classSize(Node* n) const;
    std::uint64_t maxClassSize() const;
    void checkIntegrity(Node* first) const;

    std::uint64_t entries() const { return _entries; }
    std::uint64_t capacity() const { return _capacity; }

private:
    // The representative of the class complementary to v in the given bucket.
    Node* findInverse(const SimVector& v, std::uint64_t bucket) const;
    // Links a representative into the ring of bucket b.
    void linkRepresentative(Node* n, std::uint64_t b);

    Node** _buckets;
    std::uint64_t _capacity;
    std::uint64_t _entries = 0;
    int _sizeIndex = 0;
};

} // namespace pravix
