/*
 * Keeps nodes grouped by equal simulation vector in a chained hash table whose buckets are indexed
 * by the vector's hash modulo a prime capacity. Each bucket holds a ring of class representatives.
 * Each representative heads the ring of its class members, and representatives of complementary
 * vectors point at each other. insert either splices a node into an existing class or opens a new
 * class and pairs it with its complement. _entries counts classes, not nodes, and drives growth,
 * while clearAll, rebuild, garbageCollect and resize re-file whole classes and keep every member's
 * class links consistent.
 */
#include "SimulationTable.hpp"

#include "Node.hpp"
#include "PrimeSizes.hpp"
#include "SimVector.hpp"

#include <cassert>
#include <vector>

namespace pravix {

// The value-initialised array starts every bucket empty; the table begins at the first prime size
// and grows only through resize.
SimulationTable::SimulationTable() : _buckets(new Node*[PrimeSizes[0]]()), _capacity(PrimeSizes[0]) {}

// Every class must be gone before destruction; only the bucket array is owned here, and the nodes
// are not freed.
SimulationTable::~SimulationTable() {
    assert(_entries == 0);
    delete[] _buckets;
}

namespace {
// The representatives of one bucket, in ring order from its head.
void collectRepresentatives(Node* head, std::vector<Node*>& reps) {
    // head must be non-null; the vector is reset so that callers can reuse one buffer across
    // buckets.
    reps.clear();
    Node* r = head;
    do {
        reps.push_back(r);
        r = r->_nEqualSimHash;
    } while (r != head);
}
} // namespace

// An empty bucket gets n as a one-element ring; otherwise n is spliced in right after the head, so
// the head stays put: ring H, A becomes H, n, A.
void SimulationTable::linkRepresentative(Node* n, std::uint64_t b) {
    Node* head = _buckets[b];
    if (head == nullptr) {
        _buckets[b] = n;
        n->_nEqualSimHash = n;
        n->_pEqualSimHash = n;
    } else {
        n->_nEqualSimHash = head->_nEqualSimHash;
        n->_pEqualSimHash = head;
        head->_nEqualSimHash->_pEqualSimHash = n;
        head->_nEqualSimHash = n;
    }
}

void SimulationTable::insert(Node* n) {
    // Every link is reset so values left from an earlier table state are never read; a member that
    // joins an existing class keeps its bucket and complement links null, which is what marks it
    // as a non-representative.
    n->_nEqualSim = n->_pEqualSim = n->_nEqualSimHash = n->_pEqualSimHash = n->_invertedSimClass = nullptr;
    // Growth is checked before hashing, so b and ib use the capacity the node will live under; for
    // a capacity of 100, the insert that finds 76 classes grows it (76 > 75).
    if (double(_entries) > 0.75 * double(_capacity))
        resize(static_cast<std::uint64_t>(_sizeIndex) + 1);
    const SimVector& v = *n->_sim;
    const std::uint64_t b = v.hash() % _capacity;
    // A new class also looks up its complement: both bucket loads are
    // started together so that their cache misses overlap.
    const std::uint64_t ib = v.inverseHash() % _capacity;
    __builtin_prefetch(&_buckets[ib]);
    // Equal vectors always share a bucket, so scanning one ring suffices; a match splices n in
    // right after that representative and returns without changing _entries.
    if (Node* head = _buckets[b]) {
        Node* r = head;
        do {
            if (*r->_sim == v) {
                n->_nEqualSim = r->_nEqualSim;
                n->_pEqualSim = r;
                r->_nEqualSim->_pEqualSim = n;
                r->_nEqualSim = n;
                return;
            }
            r = r->_nEqualSimHash;
        } while (r != head);
    }
    // No class matched, so n becomes the representative of a new one-member class.
    ++_entries;
    n->_nEqualSim = n->_pEqualSim = n;
    linkRepresentative(n, b);
    // The complement pairing is mutual and one-to-one: a class already paired with inv would have
    // vector v, and n would then have joined it above.
    Node* inv = findInverse(v, ib);
    n->_invertedSimClass = inv;
    if (inv != nullptr) {
        assert(inv->_invertedSimClass == 0);
        inv->_invertedSimClass = n;
    }
}

// Only representatives are compared; returns the one whose vector equals v, or null.
Node* SimulationTable::lookup(const SimVector& v) const {
    Node* head = _buckets[v.hash() % _capacity];
    if (head == nullptr)
        return nullptr;
    Node* r = head;
    do {
        if (*r->_sim == v)
            return r;
        r = r->_nEqualSimHash;
    } while (r != head);
    return nullptr;
}

// When the caller already holds the representative for v, its cached complement link answers
// without hashing; otherwise the bucket of v's inverse hash is scanned.
Node* SimulationTable::lookupInverted(const SimVector& v, Node* nonInvertedClass) const {
    if (nonInvertedClass != nullptr) {
        assert(nonInvertedClass->_nEqualSimHash != 0);
        return nonInvertedClass->_invertedSimClass;
    }
    return findInverse(v, v.inverseHash() % _capacity);
}

// Linear scan of one bucket ring; null for an empty bucket or when no representative there is the
// complement of v.
Node* SimulationTable::findInverse(const SimVector& v, std::uint64_t bucket) const {
    Node* head = _buckets[bucket];
    if (head == nullptr)
        return nullptr;
    Node* r = head;
    do {
        if (r->_sim->isInverse(v))
            return r;
        r = r->_nEqualSimHash;
    } while (r != head);
    return nullptr;
}

// The representative is the only member with a non-null bucket link, so the walk around the member
// ring stops at it; cost grows with class size.
Node* SimulationTable::getClass(Node* n) const {
    assert(n->_nEqualSim != 0 && n->_pEqualSim != 0);
    Node* m = n;
    do {
        if (m->_nEqualSimHash != nullptr) {
            assert(m->_pEqualSimHash != 0);
            return m;
        }
        m = m->_nEqualSim;
    } while (m != n);
    assert(false && "class without representative");
    return nullptr;
}

Node* SimulationTable::getInvertedClass(Node* n) const { return getClass(n)->_invertedSimClass; }

// Only the buckets and the class count are reset; node links are left as they are until insert
// overwrites them, while clearAll also resets the nodes.
void SimulationTable::clear() {
    for (std::uint64_t b = 0; b < _capacity; ++b)
        _buckets[b] = nullptr;
    _entries = 0;
}

// Dissolves every class but leaves each member's _nEqualSim on its former representative, which
// points at itself; rebuild with keepClasses reads exactly this state.
void SimulationTable::clearAll() {
    for (std::uint64_t b = 0; b < _capacity; ++b) {
        Node* head = _buckets[b];
        if (head == nullptr)
            continue;
        // Collect the representatives first: unlinking destroys the ring.
        Node* r = head;
        do {
            // Read before the inner loop nulls r's bucket link.
            Node* nextRep = r->_nEqualSimHash;
            Node* m = r;
            do {
                // Saved first because the member's next link is overwritten with r below.
                Node* next = m->_nEqualSim;
                m->_pEqualSim = m->_pEqualSimHash = m->_nEqualSimHash = m->_invertedSimClass = nullptr;
                m->_nEqualSim = r;
                m = next;
            } while (m != r);
            r = nextRep;
        } while (r != head);
    }
    clear();
}

// Without keepClasses every listed node is inserted afresh. With it, nodes must be in the state
// clearAll leaves: former representatives are reinserted first, then each former member rejoins
// its remembered class directly if its vector still matches, or is inserted afresh otherwise.
void SimulationTable::rebuild(Node* first, bool keepClasses) {
    if (!keepClasses) {
        for (Node* n = first; n != nullptr; n = n->_nextNode)
            insert(n);
        return;
    }
    for (Node* n = first; n != nullptr; n = n->_nextNode) {
        assert(n->_nEqualSim != 0);
        assert(n->_pEqualSim == 0);
        if (n->_nEqualSim == n) {
            n->_nEqualSim = nullptr;
            insert(n);
            // insert always sets _pEqualSim, so the second pass skips these nodes.
            assert(n->_pEqualSim != 0);
        }
    }
    for (Node* n = first; n != nullptr; n = n->_nextNode) {
        if (n->_pEqualSim != nullptr)
            continue;
        Node* remembered = n->_nEqualSim;
        assert(remembered->_nEqualSim != 0);
        assert(remembered->_pEqualSim != 0);
        n->_nEqualSim = nullptr;
        // The remembered node may have joined another class in the first pass, so the current
        // representative comes from getClass.
        Node* cls = getClass(remembered);
        if (*n->_sim == *cls->_sim) {
            n->_nEqualSim = remembered->_nEqualSim;
            n->_pEqualSim = remembered;
            remembered->_nEqualSim->_pEqualSim = n;
            remembered->_nEqualSim = n;
            n->_invertedSimClass = nullptr;
        } else {
            insert(n);
        }
    }
}

// Drops nodes with zero reference count from every class, bucket by bucket. The first surviving
// member becomes the representative and is relinked into the same bucket, which holds because
// members share the vector and so the hash. The complement pairing moves to it, or is cleared on
// the partner when none survive; either processing order of two partners leaves the links mutual.
void SimulationTable::garbageCollect() {
    std::vector<Node*> reps;
    std::vector<Node*> members;
    std::uint64_t classes = 0;
    for (std::uint64_t b = 0; b < _capacity; ++b) {
        Node* head = _buckets[b];
        if (head == nullptr)
            continue;
        collectRepresentatives(head, reps);
        // The bucket is emptied before its surviving classes are relinked one by one.
        _buckets[b] = nullptr;
        for (Node* rep : reps) {
            members.clear();
            Node* m = rep;
            do {
                members.push_back(m);
                m = m->_nEqualSim;
            } while (m != rep);
            Node* inverted = rep->_invertedSimClass;
            rep->_invertedSimClass = nullptr;
            Node* newRep = nullptr;
            for (Node* n : members) {
                assert(n == rep || n->_invertedSimClass == nullptr);
                n->_nEqualSimHash = n->_pEqualSimHash = nullptr;
                if (n->_refCount == 0) {
                    n->_nEqualSim = n->_pEqualSim = nullptr;
                } else if (newRep == nullptr) {
                    newRep = n;
                    n->_nEqualSim = n->_pEqualSim = n;
                } else {
                    n->_nEqualSim = newRep->_nEqualSim;
                    n->_pEqualSim = newRep;
                    newRep->_nEqualSim->_pEqualSim = n;
                    newRep->_nEqualSim = n;
                }
            }
            if (newRep != nullptr) {
                linkRepresentative(newRep, b);
                ++classes;
                newRep->_invertedSimClass = inverted;
                if (inverted != nullptr)
                    inverted->_invertedSimClass = newRep;
            } else if (inverted != nullptr) {
                inverted->_invertedSimClass = nullptr;
            }
        }
    }
    // _entries is recounted from the classes that kept a member.
    _entries = classes;
}

// Requests beyond index 27 are ignored, so growth stops there. Only representatives are rehashed,
// and members travel with their class ring; the new array is installed first because
// linkRepresentative writes into _buckets.
void SimulationTable::resize(std::uint64_t k) {
    if (k > 27)
        return;
    const std::uint64_t newCapacity = PrimeSizes[k];
    Node** nb = new Node*[newCapacity]();
    Node** old = _buckets;
    const std::uint64_t oldCapacity = _capacity;
    _buckets = nb;
    _capacity = newCapacity;
    _sizeIndex = static_cast<int>(k);
    std::vector<Node*> reps;
    for (std::uint64_t b = 0; b < oldCapacity; ++b) {
        Node* head = old[b];
        if (head == nullptr)
            continue;
        collectRepresentatives(head, reps);
        for (Node* rep : reps)
            linkRepresentative(rep, rep->_sim->hash() % _capacity);
    }
    delete[] old;
}

// Length of n's member ring; n may be any member, and the result is at least one.
std::uint64_t SimulationTable::classSize(Node* n) const {
    std::uint64_t c = 0;
    Node* m = n;
    do {
        ++c;
        m = m->_nEqualSim;
    } while (m != n);
    return c;
}

// Largest ring length over all representatives, or zero for an empty table.
std::uint64_t SimulationTable::maxClassSize() const {
    std::uint64_t best = 0;
    for (std::uint64_t b = 0; b < _capacity; ++b) {
        Node* head = _buckets[b];
        if (head == nullptr)
            continue;
        Node* r = head;
        do {
            const std::uint64_t c = classSize(r);
            if (c > best)
                best = c;
            r = r->_nEqualSimHash;
        } while (r != head);
    }
    return best;
}

// Checks, through asserts only, that each bucket head hashes to its bucket and that complement
// links are mutual. It also checks that non-representatives carry no bucket or complement link and
// share their representative's vector, that _entries matches, and that lookup and getClass agree
// for every node with a vector.
void SimulationTable::checkIntegrity(Node* first) const {
    std::uint64_t simClassesFound = 0;
    for (std::uint64_t i = 0; i < _capacity; ++i) {
        Node* head = _buckets[i];
        if (head == nullptr)
            continue;
        assert((head->_sim->hash() % _capacity) == i);
        Node* simclass = head;
        do {
            ++simClassesFound;
            if (simclass->_invertedSimClass != nullptr)
                assert(simclass->_invertedSimClass->_invertedSimClass == simclass);
            for (Node* n = simclass->_nEqualSim; n != simclass; n = n->_nEqualSim) {
                assert(n->_nEqualSimHash == 0);
                assert(n->_pEqualSimHash == 0);
                assert(n->_invertedSimClass == 0);
                assert(*n->_sim == *simclass->_sim);
            }
            simclass = simclass->_nEqualSimHash;
        } while (simclass != head);
    }
    assert(_entries == simClassesFound);
    (void)simClassesFound;
    for (Node* n = first; n != nullptr; n = n->_nextNode) {
        if (n->_sim == nullptr)
            continue;
        Node* lookupResult = lookup(*n->_sim);
        assert(lookupResult != 0);
        Node* getclassResult = getClass(n);
        assert(lookupResult == getclassResult);
        (void)lookupResult;
        (void)getclassResult;
    }
}

} // namespace pravix
