// A map from node to value whose membership is mirrored in flag bit FLAG of
// the key node, so "has this node a result yet" is one bit test. Entries are
// recycled through a free list and never move, so a looked-up reference stays
// valid across later insertions. CLEARFLAG bits are cleared with the key.
#pragma once

#include "core/edge.hpp"
#include "core/node.hpp"
#include "core/prime_sizes.hpp"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pravix {

// The node references a cached value holds, handed over to the caller when a
// key node dies (its release walk releases them).
inline int detachValueNodes(InternalEdgeRef& v, Node** out) {
    Node* n = v.detach();
    if (n == nullptr)
        return 0;
    out[0] = n;
    return 1;
}
inline int detachValueNodes(std::pair<InternalEdgeRef, InternalEdgeRef>& v, Node** out) {
    int k = 0;
    if (Node* n = v.first.detach())
        out[k++] = n;
    if (Node* n = v.second.detach())
        out[k++] = n;
    return k;
}

template <class VALUE, std::uint32_t FLAG, std::uint32_t CLEARFLAG> class NodeHashMap {
public:
    struct Entry {
        Node* key = nullptr;
        VALUE value{};
        Entry* next = nullptr;
    };

    NodeHashMap() : _bucketCount(PrimeSizes[0]), _buckets(new Entry*[PrimeSizes[0]]()) {}
    ~NodeHashMap() {
        assert(_entries == 0);
        delete[] _buckets;
        for (Entry* e : _freeEntries)
            delete e;
    }
    NodeHashMap(const NodeHashMap&) = delete;
    NodeHashMap& operator=(const NodeHashMap&) = delete;

    VALUE& lookup(Node* key) const {
        assert(key != 0);
        assert(key->flag<FLAG>());
        Entry* e = _buckets[bucketOf(key)];
        assert(e != 0);
        for (; e != nullptr; e = e->next)
            if (e->key == key)
                return e->value;
        assert(false && "NEVER_GET_HERE");
        std::abort();
    }

    void insert(Node* key, const VALUE& value) {
        assert(key != 0);
        grow();
        if (key->flag<FLAG>()) {
            lookup(key) = value;
            return;
        }
        ++_entries;
        Entry* e;
        if (_freeEntries.empty()) {
            e = new Entry;
        } else {
            e = _freeEntries.back();
            _freeEntries.pop_back();
        }
        e->key = key;
        e->value = value;
        Entry*& head = _buckets[bucketOf(key)];
        e->next = head;
        head = e;
        key->setFlags(FLAG);
    }

    void remove(Node* key) {
        Entry* e = unlink(key);
        e->value = VALUE{};
        _freeEntries.push_back(e);
    }

    // Removal for a dying key: the value's node references are moved into
    // `out` (at most two) instead of being released, so that the caller's
    // iterative release walk releases them without nesting.
    int removeOnDeath(Node* key, Node** out) {
        Entry* e = unlink(key);
        const int k = detachValueNodes(e->value, out);
        _freeEntries.push_back(e);
        return k;
    }

    void clear() {
        // Flags first: releasing a value may kill a node that is itself a key,
        // and its death must then find no entry to remove.
        for (std::uint64_t b = 0; b < _bucketCount; ++b)
            for (Entry* e = _buckets[b]; e != nullptr; e = e->next)
                e->key->clearFlags(FLAG | CLEARFLAG);
        for (std::uint64_t b = 0; b < _bucketCount; ++b) {
            Entry* e = _buckets[b];
            _buckets[b] = nullptr;
            while (e != nullptr) {
                Entry* next = e->next;
                e->value = VALUE{};
                _freeEntries.push_back(e);
                e = next;
            }
        }
        _entries = 0;
    }

    std::uint64_t entries() const { return _entries; }

private:
    std::uint64_t bucketOf(Node* key) const {
        return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) / 4) % _bucketCount;
    }

    Entry* unlink(Node* key) {
        assert(key->flag<FLAG>());
        Entry** link = &_buckets[bucketOf(key)];
        while (*link != nullptr && (*link)->key != key)
            link = &(*link)->next;
        if (*link == nullptr) {
            assert(false && "NEVER_GET_HERE");
            std::abort();
        }
        Entry* e = *link;
        *link = e->next;
        --_entries;
        key->clearFlags(FLAG | CLEARFLAG);
        return e;
    }

    void grow() {
        if (!(double(_entries) > 0.75 * double(_bucketCount)) || _primeIndex + 1 > 27)
            return;
        ++_primeIndex;
        const std::uint64_t newCount = PrimeSizes[_primeIndex];
        Entry** nb = new Entry*[newCount]();
        for (std::uint64_t b = 0; b < _bucketCount; ++b) {
            Entry* e = _buckets[b];
            while (e != nullptr) {
                Entry* next = e->next;
                const std::uint64_t nbk = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e->key)) / 4) % newCount;
                e->next = nb[nbk];
                nb[nbk] = e;
                e = next;
            }
        }
        delete[] _buckets;
        _buckets = nb;
        _bucketCount = newCount;
    }

    int _primeIndex = 0;
    std::uint64_t _bucketCount;
    Entry** _buckets;
    std::uint64_t _entries = 0;
    std::vector<Entry*> _freeEntries;
};

} // namespace pravix
