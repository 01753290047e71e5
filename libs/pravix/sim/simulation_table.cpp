/*
 * Keeps one slot per class of nodes with equal vectors, holding its representative and vector hash
 * in a linear-probing table, while the members form rings through links stored in their vectors.
 * insert splices a node into its class's ring or files it as a new representative paired with the
 * class of its complement. After vectors change, clearAll tears the classes down and rebuild
 * refiles them; garbageCollect drops dead members. Slots are never emptied singly, so each removal
 * clears the table and places the survivors again.
 */
#include "sim/simulation_table.hpp"

#include "core/node.hpp"
#include "sim/sim_vector.hpp"

#include <cassert>
#include <vector>

namespace pravix {

namespace {
constexpr unsigned InitialBits = 6;

// The hash links only mark a representative: they point to the node itself.
inline void markRepresentative(Node* n) { n->_sim->_nEqualSimHash = n->_sim->_pEqualSimHash = n; }
} // namespace

SimulationTable::SimulationTable() { allocate(InitialBits); }

// The entry count must be zero here, so the owner empties the table first.
SimulationTable::~SimulationTable() {
    assert(_entries == 0);
    delete[] _slots;
}

// With bits 6: mask 63, and shift 58 makes the top 6 bits of the mixed hash the home slot. The
// previous array is freed by grow, not here.
void SimulationTable::allocate(unsigned bits) {
    _slots = new Slot[std::uint64_t(1) << bits]();
    _mask = (std::uint64_t(1) << bits) - 1;
    _shift = 64 - bits;
}

// A representative's vector is read only on a stored-hash match. The probe ends because grow keeps
// at least half the slots empty.
SimulationTable::Slot* SimulationTable::find(std::uint64_t h, const SimVector& v, bool inverse) const {
    for (std::uint64_t i = home(h);; i = (i + 1) & _mask) {
        Slot* s = &_slots[i];
        if (s->rep == nullptr)
            return s;
        if (s->hash == h && (inverse ? s->rep->_sim->isInverse(v) : *s->rep->_sim == v))
            return s;
    }
}

void SimulationTable::place(std::uint64_t h, Node* rep) {
    std::uint64_t i = home(h);
    while (_slots[i].rep != nullptr)
        i = (i + 1) & _mask;
    _slots[i] = {h, rep};
}

// Linear probing stays short below half load; the table only grows, since
// no single class is ever removed (garbage collection refiles the survivors).
void SimulationTable::grow() {
    // Example: with 64 slots, 31 entries stay; at 32 the table doubles to 128 before the 33rd goes
    // in.
    if (2 * (_entries + 1) <= _mask + 1)
        return;
    Slot* old = _slots;
    const std::uint64_t oldCount = _mask + 1;
    // 65 - _shift is the current bit count plus one; the stored hashes move the entries without
    // reading any vector.
    allocate(65 - _shift);
    for (std::uint64_t i = 0; i < oldCount; ++i)
        if (old[i].rep != nullptr)
            place(old[i].hash, old[i].rep);
    delete[] old;
}

void SimulationTable::insert(Node* n) {
    n->_sim->_nEqualSim = n->_sim->_pEqualSim = n->_sim->_nEqualSimHash = n->_sim->_pEqualSimHash = n->_sim->_invertedSimClass = nullptr;
    // Growth must precede find because it replaces the array that `s` would point into.
    grow();
    const SimVector& v = *n->_sim;
    const std::uint64_t h = v.hash();
    // A new class also looks up its complement: both slot loads are started
    // together so that their cache misses overlap.
    const std::uint64_t ih = v.inverseHash();
    __builtin_prefetch(&_slots[home(ih)]);
    Slot* s = find(h, v, false);
    // Spliced in right after the representative, n keeps null hash and pair links like every
    // non-representative.
    if (Node* r = s->rep) {
        n->_sim->_nEqualSim = r->_sim->_nEqualSim;
        n->_sim->_pEqualSim = r;
        r->_sim->_nEqualSim->_sim->_pEqualSim = n;
        r->_sim->_nEqualSim = n;
        return;
    }
    ++_entries;
    *s = {h, n};
    n->_sim->_nEqualSim = n->_sim->_pEqualSim = n;
    markRepresentative(n);
    // The complement class found, if any, must have no partner yet; the two then link to each
    // other.
    Node* inv = find(ih, v, true)->rep;
    n->_sim->_invertedSimClass = inv;
    if (inv != nullptr) {
        assert(inv->_sim->_invertedSimClass == 0);
        inv->_sim->_invertedSimClass = n;
    }
}

Node* SimulationTable::lookup(const SimVector& v) const { return find(v.hash(), v, false)->rep; }

// A caller that already holds v's own class gets its stored pair link with no probe.
Node* SimulationTable::lookupInverted(const SimVector& v, Node* nonInvertedClass) const {
    if (nonInvertedClass != nullptr) {
        assert(nonInvertedClass->_sim->_nEqualSimHash != 0);
        return nonInvertedClass->_sim->_invertedSimClass;
    }
    return find(v.inverseHash(), v, true)->rep;
}

// Walks the ring to its one member with hash links set; the cost grows with the class size.
Node* SimulationTable::getClass(Node* n) const {
    assert(n->_sim->_nEqualSim != 0 && n->_sim->_pEqualSim != 0);
    Node* m = n;
    do {
        if (m->_sim->_nEqualSimHash != nullptr) {
            assert(m->_sim->_pEqualSimHash != 0);
            return m;
        }
        m = m->_sim->_nEqualSim;
    } while (m != n);
    assert(false && "class without representative");
    return nullptr;
}

Node* SimulationTable::getInvertedClass(Node* n) const { return getClass(n)->_sim->_invertedSimClass; }

// Nodes keep their links: callers either refile every node through insert, which resets them, or
// use clearAll.
void SimulationTable::clear() {
    for (std::uint64_t i = 0; i <= _mask; ++i)
        _slots[i] = Slot{0, nullptr};
    _entries = 0;
}

// Each member keeps only `_nEqualSim`, set to the old representative, which rebuild with
// keepClasses reads; `next` is taken first since that field is overwritten.
void SimulationTable::clearAll() {
    for (std::uint64_t i = 0; i <= _mask; ++i) {
        Node* r = _slots[i].rep;
        if (r == nullptr)
            continue;
        Node* m = r;
        do {
            Node* next = m->_sim->_nEqualSim;
            m->_sim->_pEqualSim = m->_sim->_pEqualSimHash = m->_sim->_nEqualSimHash = m->_sim->_invertedSimClass = nullptr;
            m->_sim->_nEqualSim = r;
            m = next;
        } while (m != r);
    }
    clear();
}

void SimulationTable::rebuild(Node* first, bool keepClasses) {
    // Nodes without a vector (dead ones made while creation was off) have
    // no class.
    if (!keepClasses) {
        for (Node* n = first; n != nullptr; n = n->_nextNode)
            if (n->_sim != nullptr)
                insert(n);
        return;
    }
    // First pass: each old representative is refiled, either as a new class or into an equal one.
    for (Node* n = first; n != nullptr; n = n->_nextNode) {
        if (n->_sim == nullptr)
            continue;
        assert(n->_sim->_nEqualSim != 0);
        assert(n->_sim->_pEqualSim == 0);
        if (n->_sim->_nEqualSim == n) {
            n->_sim->_nEqualSim = nullptr;
            insert(n);
            assert(n->_sim->_pEqualSim != 0);
        }
    }
    // Second pass: a member whose vector equals the current representative of its old
    // representative's class is spliced after that old representative without a probe; the others
    // are inserted. Example: old class {r, a, b} where only b changed: r is refiled, a spliced, b
    // inserted.
    for (Node* n = first; n != nullptr; n = n->_nextNode) {
        if (n->_sim == nullptr || n->_sim->_pEqualSim != nullptr)
            continue;
        Node* remembered = n->_sim->_nEqualSim;
        assert(remembered->_sim->_nEqualSim != 0);
        assert(remembered->_sim->_pEqualSim != 0);
        n->_sim->_nEqualSim = nullptr;
        Node* cls = getClass(remembered);
        if (*n->_sim == *cls->_sim) {
            n->_sim->_nEqualSim = remembered->_sim->_nEqualSim;
            n->_sim->_pEqualSim = remembered;
            remembered->_sim->_nEqualSim->_sim->_pEqualSim = n;
            remembered->_sim->_nEqualSim = n;
            n->_sim->_invertedSimClass = nullptr;
        } else {
            insert(n);
        }
    }
}

void SimulationTable::garbageCollect() {
    // Each class keeps its live members in ring order, the first of them
    // becoming the representative; the survivors are refiled afterwards,
    // since emptied slots would break the probe sequences of others.
    std::vector<Slot> survivors;
    std::vector<Node*> members;
    for (std::uint64_t i = 0; i <= _mask; ++i) {
        Node* rep = _slots[i].rep;
        if (rep == nullptr)
            continue;
        members.clear();
        Node* m = rep;
        do {
            members.push_back(m);
            m = m->_sim->_nEqualSim;
        } while (m != rep);
        // The old representative may die or stop being the first live member, so its pair link is
        // moved to the survivor below.
        Node* inverted = rep->_sim->_invertedSimClass;
        rep->_sim->_invertedSimClass = nullptr;
        Node* newRep = nullptr;
        for (Node* n : members) {
            assert(n == rep || n->_sim->_invertedSimClass == nullptr);
            n->_sim->_nEqualSimHash = n->_sim->_pEqualSimHash = nullptr;
            if (n->_refCount == 0) {
                n->_sim->_nEqualSim = n->_sim->_pEqualSim = nullptr;
            } else if (newRep == nullptr) {
                newRep = n;
                n->_sim->_nEqualSim = n->_sim->_pEqualSim = n;
            } else {
                n->_sim->_nEqualSim = newRep->_sim->_nEqualSim;
                n->_sim->_pEqualSim = newRep;
                newRep->_sim->_nEqualSim->_sim->_pEqualSim = n;
                newRep->_sim->_nEqualSim = n;
            }
        }
        // Of two paired classes, the later one reads the earlier one's outcome: its new
        // representative, or null if it emptied. Members share one vector, so the slot's hash
        // still fits newRep.
        if (newRep != nullptr) {
            markRepresentative(newRep);
            survivors.push_back({_slots[i].hash, newRep});
            newRep->_sim->_invertedSimClass = inverted;
            if (inverted != nullptr)
                inverted->_sim->_invertedSimClass = newRep;
        } else if (inverted != nullptr) {
            inverted->_sim->_invertedSimClass = nullptr;
        }
    }
    clear();
    for (const Slot& s : survivors)
        place(s.hash, s.rep);
    _entries = survivors.size();
}

std::uint64_t SimulationTable::classSize(Node* n) const {
    std::uint64_t c = 0;
    Node* m = n;
    do {
        ++c;
        m = m->_sim->_nEqualSim;
    } while (m != n);
    return c;
}

std::uint64_t SimulationTable::maxClassSize() const {
    std::uint64_t best = 0;
    for (std::uint64_t i = 0; i <= _mask; ++i) {
        if (_slots[i].rep == nullptr)
            continue;
        const std::uint64_t c = classSize(_slots[i].rep);
        if (c > best)
            best = c;
    }
    return best;
}

// Checks only through assertions: slot hashes, self marks and mutual pair links;
// non-representatives with no hash or pair links and vectors equal to the representative's; the
// entry count; and that lookup and getClass agree for every node with a vector.
void SimulationTable::checkIntegrity(Node* first) const {
    std::uint64_t simClassesFound = 0;
    for (std::uint64_t i = 0; i <= _mask; ++i) {
        Node* simclass = _slots[i].rep;
        if (simclass == nullptr)
            continue;
        ++simClassesFound;
        assert(_slots[i].hash == simclass->_sim->hash());
        assert(simclass->_sim->_nEqualSimHash == simclass && simclass->_sim->_pEqualSimHash == simclass);
        assert(lookup(*simclass->_sim) == simclass);
        if (simclass->_sim->_invertedSimClass != nullptr)
            assert(simclass->_sim->_invertedSimClass->_sim->_invertedSimClass == simclass);
        for (Node* n = simclass->_sim->_nEqualSim; n != simclass; n = n->_sim->_nEqualSim) {
            assert(n->_sim->_nEqualSimHash == 0);
            assert(n->_sim->_pEqualSimHash == 0);
            assert(n->_sim->_invertedSimClass == 0);
            assert(*n->_sim == *simclass->_sim);
        }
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
